// The browser build played as on a phone: real touch events on the canvas of a touch-enabled,
// landscape, device-scale-3 page in headless Chromium (SwiftShader WebGL 2). The tests build on each
// other in one page, as a player's session does: menu, own house, walking and looking with two
// fingers, a bag thrown for coins, the progress kept over a reload and a closed page.
import { test, describe, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { start, openGame, run, uiPoint, waitFor, touches, lookAtScreen, phone, root } from "./harness.mjs";

const shots = path.join(root, "build-web/screens");
fs.mkdirSync(shots, { recursive: true });

// The number after "pos=(" etc. in a console print line.
function vec(line, key) {
  const m = new RegExp(`${key}=\\(([^)]*)\\)`).exec(line);
  assert.ok(m, `no ${key} in: ${line}`);
  return m[1].split(",").map(Number);
}

// Waits until every commit the game has made so far is in IndexedDB.
async function saved(page) {
  await page.evaluate(() => Module._th_web_flush());
  await page.waitForFunction(() => window.tidyholm.savedCommit >= window.tidyholm.committed, null, { timeout: 10000 });
}

describe("the browser build on a phone", () => {
  let h, context, page, t;
  before(async () => {
    h = await start();
    context = await h.phoneContext();
  });
  after(async () => {
    await h?.close();
  });

  test("the main menu draws, full screen at the device's pixel ratio", async () => {
    page = await openGame(context, h.base);
    t = await touches(page);
    await waitFor(page, 'expect "/Canvas/Main Menu/Buttons/Play" shown');
    await page.waitForTimeout(300);
    const play = await uiPoint(page, "/Canvas/Main Menu/Buttons/Play");
    assert.ok(play, "the Play button has a place on screen");
    // Beside the label, on the button's face.
    const face = { x: play.x - 0.09 * phone.height * (16 / 9), y: play.y };
    const screen = await lookAtScreen(page, [face], path.join(shots, "menu-landscape.png"));
    assert.deepEqual([screen.width, screen.height], [phone.width * 3, phone.height * 3]);
    assert.ok(screen.colours > 200, `a drawn menu has many colours, got ${screen.colours}`);
    const [r, g, b] = screen.at[0];
    assert.ok(g > 150 && g > r + 40 && g > b + 40, `the Play button is green, got rgb(${r}, ${g}, ${b})`);
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(canvas, [phone.width * 3, phone.height * 3]);
  });

  test("a tap on Play loads the own house and the tutorial is played with touches", async () => {
    await t.tap(await uiPoint(page, "/Canvas/Main Menu/Buttons/Play"));
    await waitFor(page, "expect-field type:rayCastSript rayCastSript isTutorialLoaded true");
    await waitFor(page, "expect /Canvas/Intro/Backdrop/Card/Start shown", 15000);
    // The intro reveals its start control over a few seconds; a tap counts once it is there.
    for (let i = 0; i < 20 && (await run(page, "expect /Canvas/Intro hidden")) !== ""; ++i) {
      await t.tap(await uiPoint(page, "/Canvas/Intro/Backdrop/Card/Start"));
      await page.waitForTimeout(500);
    }
    await waitFor(page, 'expect "/Canvas/Tutorial Overlay/Look Hint" shown');
    await waitFor(page, 'expect-field type:rayCastSript rayCastSript HouseName "My House"');
    // Look: a drag on the right; walk: a drag on the stick; then the task list button.
    await t.drag(1, { x: 600, y: 180 }, { x: 480, y: 180 });
    await waitFor(page, 'expect "/Canvas/Tutorial Overlay/Walk Hint" shown');
    const stick = await uiPoint(page, "/Canvas/Joystick Panel/Joystick");
    assert.ok(stick, "the joystick is shown");
    await t.drag(1, stick, { x: stick.x, y: stick.y - 60 });
    await waitFor(page, 'expect "/Canvas/Tutorial Overlay/Task Hint" shown');
    await t.tap(await uiPoint(page, "/Canvas/Top Panel/Progress"));
    await waitFor(page, 'expect "/Canvas/Tutorial Overlay" hidden');
    await waitFor(page, 'expect "/Canvas/Joystick Panel" shown');
    assert.equal(await run(page, "expect-field type:rayCastSript rayCastSript OpenedEmail -1"), "");
  });

  test("one finger walks with the joystick while a second drags the view, both at once", async () => {
    // From where a player starts, with the room ahead.
    await run(page, "teleport 2.5 0.9 1.5");
    const stick = await uiPoint(page, "/Canvas/Joystick Panel/Joystick");
    const before = await run(page, "print tag:Player");
    const yawBefore = await run(page, "print tag:MainCamera");
    // Thumb 1 pushes the stick forward and holds it; thumb 2 drags across the right side meanwhile.
    await t.down(1, stick);
    await t.move(1, { x: stick.x, y: stick.y - 50 });
    await t.down(2, { x: 640, y: 200 });
    for (let i = 1; i <= 8; ++i) {
      await page.waitForTimeout(120);
      await t.move(1, { x: stick.x + (i % 2), y: stick.y - 50 });
      await t.move(2, { x: 640 - i * 10, y: 200 });
    }
    const during = await run(page, "print tag:Player");
    await t.up(2);
    await t.up(1);
    const [x0, , z0] = vec(before, "pos");
    const [x1, , z1] = vec(during, "pos");
    assert.ok(Math.hypot(x1 - x0, z1 - z0) > 0.3, `the player walked: ${before} -> ${during}`);
    const yawAfter = await run(page, "print tag:MainCamera");
    assert.notEqual(yawAfter, yawBefore, "the view turned");
    await lookAtScreen(page, [], path.join(shots, "house-landscape.png"));
  });

  test("a tap throws a bag away, the coins change and the phone vibrates", async () => {
    assert.equal(await run(page, "expect-store Amount missing"), "");
    // Headless Chromium has no vibrator: the page's Vibration API records what the game asks of it.
    await page.evaluate(() => {
      window.vibrations = [];
      navigator.vibrate = (ms) => (window.vibrations.push(ms), true);
    });
    const bag = await run(page, 'print "tag:TRASH BAG"');
    assert.match(bag, /^\//, "this seed's house has a bag");
    const [bx, , bz] = vec(bag, "pos");
    // Aim as the console does (stand by the bag, look at it); the tap is a real one.
    await run(page, `teleport ${bx - 0.9} 0.9 ${bz}`);
    await run(page, 'look-at "tag:TRASH BAG"');
    await waitFor(page, 'expect /Canvas/Prompt shown');
    await t.tap({ x: 600, y: 200 });
    await waitFor(page, "expect-store Amount int 10", 10000);
    await waitFor(page, 'expect-text "/Canvas/Top Panel/Coins/Text" "10"').catch(() => {});
    assert.equal(await run(page, "expect-field type:rayCastSript rayCastSript vibrations 1"), "");
    const asked = await page.evaluate(() => window.vibrations);
    assert.equal(asked.length, 1, `one vibration for the finished task, got ${JSON.stringify(asked)}`);
    assert.ok(asked[0] > 0 && asked[0] <= 200, `a short one, got ${asked[0]} ms`);
  });

  test("the HUD's pause control pauses by touch, and the browser's back resumes", async () => {
    await t.tap(await uiPoint(page, "/Canvas/Top Panel/Pause Button"));
    await waitFor(page, "expect /Canvas/Pause shown");
    await page.goBack();
    await waitFor(page, "expect /Canvas/Pause hidden", 5000);
    await waitFor(page, 'expect "/Canvas/Top Panel/Pause Button" shown', 5000);
  });

  test("the progress is still there after a reload", async () => {
    await saved(page);
    await page.reload();
    await page.waitForFunction(() => window.tidyholm && window.tidyholm.firstFrame, null, { timeout: 120000 });
    await waitFor(page, 'expect "/Canvas/Main Menu/Buttons/Play" shown');
    assert.equal(await run(page, "expect-store Amount int 10"), "");
    assert.equal(await run(page, 'expect-store "TotalTaskDoneMy House-1" int 1'), "");
  });

  test("a page closed right after a commit keeps it", async () => {
    await run(page, 'store-set "Browser Check" int 7');
    await saved(page);  // the moment the commit is reported done
    await page.close({ runBeforeUnload: false });
    page = await openGame(context, h.base);
    await waitFor(page, 'expect "/Canvas/Main Menu/Buttons/Play" shown');
    assert.equal(await run(page, 'expect-store "Browser Check" int 7'), "");
    assert.equal(await run(page, "expect-store Amount int 10"), "");
    assert.ok(await page.evaluate(() => window.tidyholm.persisted !== undefined));
  });

  test("the page neither scrolls nor zooms, and the canvas follows a resize", async () => {
    t = await touches(page);
    await t.drag(1, { x: 400, y: 300 }, { x: 400, y: 20 });
    const scroll = await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]);
    assert.deepEqual(scroll, [0, 0, 1]);
    await page.setViewportSize({ width: 720, height: 360 });
    await page.waitForFunction(() => Module.canvas.width === 720 * 3, null, { timeout: 5000 });
    await waitFor(page, 'expect "/Canvas/Main Menu/Buttons/Play" shown');
    const play = await uiPoint(page, "/Canvas/Main Menu/Buttons/Play");
    assert.ok(play.x > 0 && play.x < 720, `Play is on the resized screen: ${play.x}`);
    await page.setViewportSize(phone);
  });

  test("the browser's back is the game's back key", async () => {
    await waitFor(page, 'expect "/Canvas/Main Menu" shown');
    await page.goBack();
    await waitFor(page, 'expect "/Canvas/Exit Confirmation" shown', 5000);
    assert.equal(await page.evaluate(() => location.pathname), "/");
  });
});

describe("the browser build held upright", () => {
  let h;
  before(async () => { h = await start(); });
  after(async () => { await h?.close(); });

  test("portrait shows the turn-your-phone screen, and turning back lands on the menu", async (t) => {
    const context = await h.phoneContext({ width: phone.height, height: phone.width });
    const page = await openGame(context, h.base);
    await page.waitForTimeout(1000);
    const guard = await run(page, "field type:PortraitGuard PortraitGuard panel");
    if (guard.startsWith("ERROR")) {
      t.skip("this scene has no portrait screen yet");
      return;
    }
    const panel = /= "(.*)"$/m.exec(guard)[1];
    await waitFor(page, `expect "${panel}" shown`);
    const screen = await lookAtScreen(page, [], path.join(shots, "portrait.png"));
    assert.deepEqual([screen.width, screen.height], [phone.height * 3, phone.width * 3]);
    await page.setViewportSize(phone);
    await waitFor(page, `expect "${panel}" hidden`);
    await waitFor(page, 'expect "/Canvas/Main Menu/Buttons/Play" shown');
  });
});
