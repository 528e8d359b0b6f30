// The automation console in the browser build: every tests/scripts/*.script runs in the page (given
// by URL, as `tidyholm --headless --script` runs it on the desktop, in a fresh browser profile as its
// fresh data folder), with the same seed; it must exit 0 and, where NAME.expected exists, print the
// same output byte for byte. NAME.after.script runs next in the same profile (a relaunch). The same
// game, proven: only the front end differs.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { start, root } from "./harness.mjs";

const dir = path.join(root, "tests/scripts");
// A script that ends the app with `crash` (SIGKILL, as a phone kills an app) is for the desktop's
// processes: a browser tab is not killed that way.
const kills = (f) => /^crash[ \t]*$/m.test(fs.readFileSync(path.join(dir, f), "utf8"));
const scripts = fs.readdirSync(dir)
  .filter((f) => f.endsWith(".script") && !f.endsWith(".after.script") && !kills(f))
  .sort();

function seedOf(file, fallback) {
  const first = fs.readFileSync(file, "utf8").split("\n", 1)[0];
  const m = /^#\s*seed:\s*(\d+)\s*$/.exec(first);
  return m ? Number(m[1]) : fallback;
}

let h;
before(async () => { h = await start(); });
after(async () => { await h?.close(); });

async function runInPage(context, name, seed) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${h.base}?script=/scripts/${encodeURIComponent(name)}&seed=${seed}`);
  await page.waitForFunction(() => window.tidyholm && (window.tidyholm.exitStatus !== null || window.tidyholm.phase === "failed"),
                             null, { timeout: 300000, polling: 200 });
  const result = await page.evaluate(() => ({ status: window.tidyholm.exitStatus, output: window.tidyholm.output }));
  await page.close();
  assert.deepEqual(errors, [], `${name}: page errors`);
  return { status: result.status, text: result.output.map((l) => l + "\n").join("") };
}

for (const script of scripts) {
  const base = script.replace(/\.script$/, "");
  test(`script ${base} gives the desktop's output in the browser`, async () => {
    const context = await h.browser.newContext({ viewport: { width: 1280, height: 720 } });
    try {
      let seed = 1;
      for (const part of ["", ".after"]) {
        const file = path.join(dir, `${base}${part}.script`);
        if (!fs.existsSync(file)) continue;
        seed = seedOf(file, seed);
        const { status, text } = await runInPage(context, `${base}${part}.script`, seed);
        assert.equal(status, 0, `${base}${part}.script exited with ${status}:\n${text}`);
        const expected = path.join(dir, `${base}${part}.expected`);
        if (fs.existsSync(expected)) assert.equal(text, fs.readFileSync(expected, "utf8"));
      }
    } finally {
      await context.close();
    }
  });
}
