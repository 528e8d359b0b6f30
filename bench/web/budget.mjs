// The browser build's budget, each figure against its reference in the same run (tools/web/budget.sh):
//  - the download: what the page fetches, compressed as the server sends it (gzip), goal <= 15 MB;
//  - navigation to the first main-menu frame in headless Chromium, against an empty emscripten page;
//  - the frame while walking in the largest house (House 3), drawn at 1280x720: the time between the
//    page's presented frames (requestAnimationFrame timestamps, median and p99 of a 4 s walk, median
//    of 3 walks) against the desktop's rendered frame walking the same path (wall time per frame).
//    House 3 is reached as a job: its email's store keys written, the email opened and accepted
//    with presses, the same console lines in both.
// Prints a Markdown table.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { spawn } from "node:child_process";
import { start, root, www, run, openGame, waitFor, uiPoint, touches } from "../../tests/web/harness.mjs";

const benchWww = path.join(path.dirname(www), "bench-www");
const desktop = path.join(root, "build/app/tidyholm/tidyholm");
const runs = Number(process.env.TH_BUDGET_RUNS || 5);
// How long one wait may take: a pinned two-core run draws SwiftShader's frames several times slower.
const patience = Number(process.env.TH_BUDGET_PATIENCE_MS || 60000);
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

// Into House 3 as a job: emails 0-2 stored (email n opens the n-th job house, House n+1), the list
// opened and email 2 accepted.
const intoHouse3 = [
  "wait 0.5",
  "store-set Tutorial int 1",
  ...[0, 1, 2].flatMap((n) => [`store-set "Email Sprite Index${n}" int 3`, `store-set "Email House Index${n}" int ${n}`,
                                `store-set "Email Body${n}" string "Oskar Dahl/Job ${n + 1}/A house to clean."`]),
  'press "/Canvas/Main Menu/Buttons/Play"', "wait 1.5",
  'press "/Canvas/Top Panel/Tab Button"', "wait 0.3",
  'press "/Canvas/Tab Screen/Email Button"', "wait 0.3",
  'press "/Canvas/Emails/List/Viewport/Content/#2/Open"', "wait 0.3",
  'press "/Canvas/Opened Email/Continue"', "wait 2",
];
const inHouse3 = ['expect /Canvas/Loading hidden', 'expect-field type:rayCastSript rayCastSript HouseName "House 3"'];
// The walk: from the start pose a thumb holds the stick (centre 190,180 from the bottom left at
// 1280x720) 70 px forward; 30 frames to get going, then the measured 240 frames (4 s).
const walkFrames = 240;
function frameScript() {
  return [...intoHouse3, ...inHouse3, "touch down 5 190 180", "touch move 5 190 250", "frames 30",
          `frames ${walkFrames}`, "touch up 5 190 250", "quit", ""].join("\n");
}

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
  fs.writeFileSync(none, fs.readFileSync(scriptFile, "utf8").replace(`frames ${walkFrames}`, "frames 0"));
  const full = [], empty = [];
  for (let i = 0; i < 3; ++i) {
    full.push(await desktopRun(scriptFile));
    empty.push(await desktopRun(none));
  }
  return (median(full) - median(empty)) / walkFrames;
}

// One walk in the browser: a fresh page, into House 3 by console lines, then a real thumb (CDP
// touches) on the stick, and the page's requestAnimationFrame timestamps over 4 s of walking.
async function browserWalk(browser, base) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
  try {
    const page = await openGame(context, base);
    await waitFor(page, 'expect "/Canvas/Main Menu" shown', patience);
    for (const line of intoHouse3) {
      const out = await run(page, line);
      if (out) throw new Error(`${line}: ${out}`);
    }
    for (const line of inHouse3) await waitFor(page, line, patience);
    const before = await run(page, "print tag:Player");
    const stick = await uiPoint(page, "/Canvas/Joystick Panel/Joystick");
    const t = await touches(page);
    await t.down(5, stick);
    await t.move(5, { x: stick.x, y: stick.y - 70 });
    await page.waitForTimeout(500);
    await page.evaluate(() => {
      window.benchFrames = [];
      const tick = (ts) => { if (window.benchFrames) { window.benchFrames.push(ts); requestAnimationFrame(tick); } };
      requestAnimationFrame(tick);
    });
    await page.waitForTimeout(walkFrames * 1000 / 60);
    const stamps = await page.evaluate(() => { const v = window.benchFrames; window.benchFrames = null; return v; });
    const after = await run(page, "print tag:Player");
    await t.up(5);
    const gaps = stamps.slice(1).map((ts, i) => ts - stamps[i]).sort((a, b) => a - b);
    const pos = (l) => l.match(/ pos=\(([^)]*)\)/)[1].split(",").map(Number);
    const [x0, , z0] = pos(before), [x1, , z1] = pos(after);
    return { median: gaps[Math.floor(gaps.length / 2)], p99: gaps[Math.min(gaps.length - 1, Math.floor(gaps.length * 0.99))],
             frames: gaps.length, walked: Math.hypot(x1 - x0, z1 - z0) };
  } finally {
    await context.close();
  }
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
        await page.waitForFunction(() => window.tidyholm && window.tidyholm.firstFrame, null, { timeout: 2 * patience });
        await page.waitForFunction(() => Module.ccall("th_web_console", "string", ["string"], ['expect "/Canvas/Main Menu" shown']) === "",
                                   null, { timeout: patience / 2, polling: "raf" });
        into.push(await page.evaluate(() => performance.now()));
      } else {
        await page.waitForFunction(() => window.tidyholm.firstFrame, null, { timeout: patience });
        into.push(await page.evaluate(() => window.tidyholm.firstFrameMs));
      }
      await context.close();
    }
  }

  console.log(`| navigation to the first main-menu frame, headless Chromium, median of ${runs} | ${median(menu).toFixed(0)} ms | an empty emscripten page's first frame: ${median(empty).toFixed(0)} ms |`);

  // The walking frame in House 3: the browser's presented frames and the desktop's rendered frame,
  // taken alternately.
  const scriptFile = path.join(scriptDir, "walk.script");
  fs.writeFileSync(scriptFile, frameScript());
  const walks = [], desk = [];
  for (let i = 0; i < 3; ++i) {
    walks.push(await browserWalk(h.browser, h.base));
    desk.push(await desktopFrame(scriptFile));
  }
  for (const w of walks) console.error(`browser walk: ${w.frames} frames, median ${w.median.toFixed(1)} ms, p99 ${w.p99.toFixed(1)} ms, walked ${w.walked.toFixed(2)} m`);
  console.error(`desktop: ${desk.map((d) => d.toFixed(1)).join(", ")} ms`);
  const bMed = median(walks.map((w) => w.median)), bP99 = median(walks.map((w) => w.p99));
  console.log(`| frame walking in House 3 at 1280x720, between presented frames (requestAnimationFrame), median of 3 walks of 4 s | median ${bMed.toFixed(1)} ms, p99 ${bP99.toFixed(1)} ms (SwiftShader) | the desktop's rendered frame, same path, wall: ${median(desk).toFixed(1)} ms (llvmpipe) |`);
} finally {
  await h.close();
}
