// The browser build's budget, each figure against its reference in the same run (tools/web/budget.sh):
//  - the download: what the page fetches, compressed as the server sends it (gzip), goal <= 15 MB;
//  - navigation to the first main-menu frame in headless Chromium, against an empty emscripten page;
//  - a frame while walking in the job house (the full playthrough's first job, reached by its own
//    script), drawn at 1280x720: the browser's against the desktop's rendered frame, the same script.
// Prints a Markdown table.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { spawn } from "node:child_process";
import { start, root, www, run } from "../../tests/web/harness.mjs";

const benchWww = path.join(path.dirname(www), "bench-www");
const desktop = path.join(root, "build/app/tidyholm/tidyholm");
const runs = Number(process.env.TH_BUDGET_RUNS || 5);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function download() {
  const files = ["index.html", "page.js", "page.css", "manifest.webmanifest", "tidyholm.js", "tidyholm.wasm", "tidyholm.data"];
  let raw = 0, gz = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(www, f));
    raw += bytes.length;
    gz += zlib.gzipSync(bytes, { level: 6 }).length;  // what tools/web/serve.mjs sends
  }
  const wasm = zlib.gzipSync(fs.readFileSync(path.join(www, "tidyholm.wasm")), { level: 6 }).length;
  const data = zlib.gzipSync(fs.readFileSync(path.join(www, "tidyholm.data")), { level: 6 }).length;
  return { raw, gz, wasm, data };
}

// The script for the frame figure: the full playthrough up to the job house, then a thumb holds the
// stick forward for 240 frames between two marker lines.
function frameScript() {
  const lines = fs.readFileSync(path.join(root, "tests/scripts/playthrough.script"), "utf8").split("\n");
  const upTo = lines.findIndex((l) => l.includes('HouseName "House 1"'));
  return [...lines.slice(0, upTo + 1), "touch down 5 190 180", "touch move 5 190 250", "frames 30",
          "store bench-start", "frames 240", "store bench-end", "touch up 5 190 250", "quit", ""].join("\n");
}
const markerMs = (lines, times) => {
  const a = lines.findIndex((l) => l.startsWith("bench-start")), b = lines.findIndex((l) => l.startsWith("bench-end"));
  if (a < 0 || b < 0) throw new Error("the frame script did not reach its markers:\n" + lines.slice(-5).join("\n"));
  return (times[b] - times[a]) / 240;
};

function desktopFrame(scriptFile) {
  return new Promise((resolve, reject) => {
    const p = spawn(desktop, ["--headless", "--render", "--seed", "218", "--data-dir", fs.mkdtempSync("/tmp/th-budget-"),
                              "--script", scriptFile],
                    { env: { ...process.env, SDL_AUDIODRIVER: "dummy", SDL_VIDEODRIVER: "offscreen" } });
    const lines = [], times = [];
    let buf = "";
    p.stdout.on("data", (d) => {
      const now = performance.now();
      buf += d;
      let i;
      while ((i = buf.indexOf("\n")) >= 0) { lines.push(buf.slice(0, i)); times.push(now); buf = buf.slice(i + 1); }
    });
    p.on("error", reject);
    p.on("close", () => { try { resolve(markerMs(lines, times)); } catch (e) { reject(e); } });
  });
}

const scriptDir = fs.mkdtempSync("/tmp/th-budget-");
const h = await start({ "/bench/": benchWww, "/budget/": scriptDir });
try {
  const size = download();

  // Navigation to the first frame: the game's menu and the empty page, alternately, fresh profiles.
  const emptyBase = h.base + "bench/";
  const menu = [], empty = [];
  for (let i = 0; i < runs; ++i) {
    for (const [url, into, menuWanted] of [[h.base, menu, true], [emptyBase + "empty.html", empty, false]]) {
      const context = await h.browser.newContext({ viewport: { width: 1280, height: 720 } });
      const page = await context.newPage();
      await page.goto(url);
      if (menuWanted) {
        // The first frame is the start scene's; the menu follows 0.2 s later, polled each frame.
        await page.waitForFunction(() => window.tidyholm && window.tidyholm.firstFrame, null, { timeout: 120000 });
        await page.waitForFunction(() => Module.ccall("th_web_console", "string", ["string"], ['expect "/Canvas/Main Menu" shown']) === "",
                                   null, { timeout: 30000, polling: "raf" });
        into.push(await page.evaluate(() => performance.now()));
      } else {
        await page.waitForFunction(() => window.tidyholm.firstFrame, null, { timeout: 60000 });
        into.push(await page.evaluate(() => window.tidyholm.firstFrameMs));
      }
      await context.close();
    }
  }

  // The walking frame, browser and desktop, the same script.
  const scriptFile = path.join(scriptDir, "walk.script");
  fs.writeFileSync(scriptFile, frameScript());
  const context = await h.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(`${h.base}?script=/budget/walk.script&seed=218&render=1`);
  await page.waitForFunction(() => window.tidyholm && window.tidyholm.exitStatus !== null, null, { timeout: 600000 });
  const { output, outputMs } = await page.evaluate(() => ({ output: tidyholm.output, outputMs: tidyholm.outputMs }));
  const browserFrame = markerMs(output, outputMs);
  const desktopFrames = [];
  for (let i = 0; i < 3; ++i) desktopFrames.push(await desktopFrame(scriptFile));

  const mb = (n) => (n / 1e6).toFixed(1) + " MB";
  console.log("| measure | browser | reference |");
  console.log("|---|---|---|");
  console.log(`| download of the page, gzip as served (goal <= 15 MB) | ${mb(size.gz)} (wasm ${mb(size.wasm)}, data ${mb(size.data)}) | uncompressed: ${mb(size.raw)} |`);
  console.log(`| navigation to the first main-menu frame, headless Chromium, median of ${runs} | ${median(menu).toFixed(0)} ms | an empty emscripten page's first frame: ${median(empty).toFixed(0)} ms |`);
  console.log(`| frame walking in the job house (House 1) at 1280x720, rendered, mean of 240 | ${browserFrame.toFixed(1)} ms (Chromium, SwiftShader WebGL 2) | the desktop build, same script: ${median(desktopFrames).toFixed(1)} ms (Mesa llvmpipe) |`);
} finally {
  await h.close();
}
