// Shared by the browser tests: the build served on 127.0.0.1, Debian's Chromium headless with
// SwiftShader's WebGL 2, phone contexts (touch, landscape, device scale factor 3), and a few
// helpers that speak to the page (web/page.js) and to the game's console hooks.
import { chromium } from "playwright-core";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startServer } from "../../tools/web/serve.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const www = process.env.TH_WEB_WWW || path.join(root, "build-web/www");

// A phone held in landscape: 20:9, as most current phones.
export const phone = { width: 800, height: 360 };

// extra: more folders to serve, by URL prefix ("/bench/": DIR).
export async function start(extra = {}) {
  const server = await startServer({ root: www, port: 0, extra: { "/scripts/": path.join(root, "tests/scripts"), ...extra } });
  const browser = await chromium.launch({
    executablePath: process.env.TH_CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--ignore-gpu-blocklist",
           "--autoplay-policy=user-gesture-required"],
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    base,
    browser,
    async phoneContext(viewport = phone) {
      return browser.newContext({ viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    },
    async close() {
      await browser.close();
      await new Promise((r) => server.close(r));
    },
  };
}

// Opens the game in a new page of the context and waits for its first frame.
export async function openGame(context, base, query = "") {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(base + query);
  await page.waitForFunction(() => window.tidyholm && (window.tidyholm.firstFrame || window.tidyholm.phase === "failed"),
                             null, { timeout: 120000 });
  const phase = await page.evaluate(() => window.tidyholm.phase);
  if (phase !== "running") throw new Error(`the game did not start (${phase}): ${errors.join("; ")}`);
  return page;
}

// One console line against the running game; gives its output ("" when an expectation holds).
export function run(page, line) {
  return page.evaluate((l) => Module.ccall("th_web_console", "string", ["string"], [l]), line);
}

// A UI object's centre in CSS pixels from the top left, or null when it is not shown.
export async function uiPoint(page, selector) {
  const s = await page.evaluate((sel) => Module.ccall("th_web_ui_point", "string", ["string"], [sel]), selector);
  if (!s) return null;
  const [x, y] = s.split(" ").map(Number);
  return { x, y };
}

// Waits until the console's expectation holds (it prints nothing when it does).
export async function waitFor(page, expectation, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  let last = "";
  while (Date.now() < until) {
    last = await run(page, expectation);
    if (last === "") return;
    await page.waitForTimeout(100);
  }
  throw new Error(`still not: ${expectation}\n${last}`);
}

// Real touches with any number of fingers, through the browser's input pipeline (CDP), so the page
// gets touchstart / touchmove / touchend events with one touch point per finger.
export async function touches(page) {
  const cdp = await page.context().newCDPSession(page);
  const down = new Map();
  const send = (type) =>
    cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: [...down.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 })),
    });
  return {
    async down(id, p) { down.set(id, p); await send("touchStart"); },
    async move(id, p) { down.set(id, p); await send("touchMove"); },
    async up(id) {
      const p = down.get(id);
      down.delete(id);
      // touchEnd lists the fingers still down; CDP ends the ones left out.
      await cdp.send("Input.dispatchTouchEvent", {
        type: "touchEnd",
        touchPoints: [...down.entries()].map(([i, q]) => ({ x: q.x, y: q.y, id: i })),
      });
      return p;
    },
    async tap(p) { await this.down(9, p); await page.waitForTimeout(60); await this.up(9); },
    async drag(id, from, to, ms = 300, steps = 10) {
      await this.down(id, from);
      for (let i = 1; i <= steps; ++i) {
        await page.waitForTimeout(ms / steps);
        await this.move(id, { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps });
      }
      await this.up(id);
    },
  };
}

// A screenshot of the page, looked at in the page itself: how many different colours it has (a
// blank or one-colour frame has a handful) and the colours at the given CSS-pixel points.
export async function lookAtScreen(page, points = [], file = undefined) {
  const png = await page.screenshot(file ? { path: file } : {});
  return page.evaluate(async ({ b64, points }) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 4 * 97) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    const scale = img.width / innerWidth;
    const at = points.map(({ x, y }) => {
      const i = 4 * (Math.round(y * scale) * img.width + Math.round(x * scale));
      return [d[i], d[i + 1], d[i + 2]];
    });
    return { width: img.width, height: img.height, colours: colours.size, at };
  }, { b64: png.toString("base64"), points });
}
