// The browser build's budget, each figure against its reference in the same run (tools/web/budget.sh):
//  - the download: what the page fetches, compressed as the server sends it (gzip), goal <= 15 MB;
//  - navigation to the first main-menu frame in headless Chromium, against an empty emscripten page;
//  - a frame while walking in the own house (reached by the menus script's tutorial), drawn at
//    1280x720: the browser's against the desktop's rendered frame, the same script. (The largest
//    house is reached only at the end of the full playthrough, which drawn by SwiftShader frame by
//    frame takes longer than a budget run should.)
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

// The script for the frame figure: the menus script up to the end of the tutorial in the own house,
// then a thumb holds the stick forward for 240 frames between two marker lines.
function frameScript() {
  const lines = fs.readFileSync(path.join(root, "tests/scripts/menus.script"), "utf8").split("\n");
  const upTo = lines.findIndex((l) => l.includes("isTutorialCompleted true"));
  return [...lines.slice(0, upTo + 1), "touch down 5 190 180", "touch move 5 190 250", "frames 30",
          "store bench-start", "frames 240", "store bench-end", "touch up 5 190 250", "quit", ""].join("\n");
}
const markerMs = (lines, times) => {
  const a = lines.findIndex((l) => l.startsWith("bench-start")), b = lines.findIndex((l) => l.startsWith("bench-end"));
  if (a < 0 || b < 0) throw new Error("the frame script did not reach its markers:\n" + lines.slice(-5).join("\n"));
  return (times[b] - times[a]) / 240;
};

// The desktop's stdout reaches a pipe in blocks, so its frame is timed by two whole runs: the same
// script with the 240 walking frames and with none.
function desktopRun(scriptFile) {
  return new Promise((resolve, reject) => {
    const t0 = performance.now();
    const p = spawn(desktop, ["--headless", "--render", "--seed", "1", "--data-dir", fs.mkdtempSync("/tmp/th-budget-"),
                              "--script", scriptFile],
                    { env: { ...process.env, SDL_AUDIODRIVER: "dummy", SDL_VIDEODRIVER: "offscreen" }, stdio: "ignore" });
    p.on("error", reject);
    p.on("close", (code) => (code === 0 ? resolve(performance.now() - t0) : reject(new Error(`desktop run exited ${code}`))));
  });
}
async function desktopFrame(scriptFile) {
  const none = scriptFile.replace(/\.script$/, "-0.script");
  fs.writeFileSync(none, fs.readFileSync(scriptFile, "utf8").replace("frames 240", "frames 0"));
  const full = [], empty = [];
  for (let i = 0; i < 3; ++i) {
    full.push(await desktopRun(scriptFile));
    empty.push(await desktopRun(none));
  }
  return (median(full) - median(empty)) / 240;
}

const scriptDir = fs.mkdtempSync("/tmp/th-budget-");
const h = await start({ "/bench/": benchWww, "/budget/": scriptDir });
try {
  const size = download();
  const mb = (n) => (n / 1e6).toFixed(1) + " MB";
  console.log("| measure | browser | reference |");
  console.log("|---|---|---|");
  console.log(`| download of the page, gzip as served (goal <= 15 MB) | ${mb(size.gz)} (wasm ${mb(size.wasm)}, data ${mb(size.data)}) | uncompressed: ${mb(size.raw)} |`);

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

  console.log(`| navigation to the first main-menu frame, headless Chromium, median of ${runs} | ${median(menu).toFixed(0)} ms | an empty emscripten page's first frame: ${median(empty).toFixed(0)} ms |`);

  // The walking frame, browser and desktop, the same script.
  const scriptFile = path.join(scriptDir, "walk.script");
  fs.writeFileSync(scriptFile, frameScript());
  const context = await h.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(`${h.base}?script=/budget/walk.script&seed=1&render=1`);
  await page.waitForFunction(() => window.tidyholm && window.tidyholm.exitStatus !== null, null, { timeout: 600000 });
  const { output, outputMs } = await page.evaluate(() => ({ output: tidyholm.output, outputMs: tidyholm.outputMs }));
  const browserFrame = markerMs(output, outputMs);
  const desktopMs = await desktopFrame(scriptFile);

  console.log(`| frame walking in the own house at 1280x720, rendered, mean of 240 frames | ${browserFrame.toFixed(1)} ms on the page's thread (SwiftShader draws in Chromium's GPU process beside it) | the desktop build, same script, wall: ${desktopMs.toFixed(1)} ms (Mesa llvmpipe, drawing included) |`);
} finally {
  await h.close();
}
