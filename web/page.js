// Starts Tidyholm in the page: the loading bar, the WebGL 2 check, saves on IndexedDB (copied there
// after every commit and when the tab is hidden), sound from the first touch on, the back gesture as
// the game's back key, and the share sheet.
//
// URL parameters (for the automation console and tests):
//   ?script=URL   runs that console script as `tidyholm --headless --script` does; its output lines
//                 are in window.tidyholm.output and its exit status in window.tidyholm.exitStatus
//   &seed=N       the run's seed (default 1);  &render=1  draws the script's frames too
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  const state = {
    phase: "loading",  // loading, running, closed, failed, no-webgl2
    firstFrame: false,
    committed: 0,      // the last commit the game has made
    savedCommit: 0,    // the last commit that has reached IndexedDB
    persisted: null,   // whether the browser keeps our storage under pressure
    audio: "waiting",  // waiting for the first touch, then running
    output: [],        // the console's lines
    outputMs: [],      // when each was printed (ms from the start of the navigation)
    log: [],           // the game's log lines
    exitStatus: null,
    shared: [],
  };
  window.tidyholm = state;

  const $ = (id) => document.getElementById(id);
  const show = (id) => {
    for (const s of document.querySelectorAll(".screen")) s.classList.toggle("hidden", s.id !== id);
  };
  const fail = (text) => {
    state.phase = "failed";
    $("failed-text").textContent = text;
    show("failed");
  };
  $("retry").onclick = $("again").onclick = () => location.reload();

  if (!document.createElement("canvas").getContext("webgl2")) {
    state.phase = "no-webgl2";
    show("no-webgl");
    return;
  }

  const canvas = $("canvas");
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  // No page scrolling or pinch zoom on touch; the canvas gets every finger.
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });
  document.addEventListener("gesturestart", (e) => e.preventDefault());

  const script = params.get("script");
  const seed = String(parseInt(params.get("seed") || "1", 10) || 1);
  const args = ["--data-dir", "/save", "--seed", seed,
                "--size", `${Math.max(64, innerWidth)}x${Math.max(64, innerHeight)}`];
  if (script) {
    args.push("--headless", "--script", "/run.script");
    if (params.get("render") === "1") args.push("--render");
  }

  // Saves: the data folder is IndexedDB-backed. The game reports each commit; the page copies the
  // folder to IndexedDB, one copy at a time, and only then counts the commit as saved.
  let wanted = 0, copying = false;
  function copyToStorage() {
    if (copying || wanted <= state.savedCommit) return;
    copying = true;
    const target = wanted;
    FS.syncfs(false, (err) => {
      copying = false;
      if (err) {
        state.log.push("save: cannot write to the browser's storage: " + err);
        return;  // tried again at the next commit
      }
      state.savedCommit = Math.max(state.savedCommit, target);
      window.dispatchEvent(new CustomEvent("tidyholm-saved", { detail: state.savedCommit }));
      copyToStorage();
    });
  }
  function flush() {
    if (state.phase === "running" && Module._th_web_flush) Module._th_web_flush();
  }
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") flush(); });
  window.addEventListener("pagehide", flush);
  if (navigator.storage && navigator.storage.persist)
    navigator.storage.persist().then((granted) => { state.persisted = granted; }, () => {});

  // Browsers start sound only after a touch: SDL's audio context is resumed on the first one and the
  // game plays muted until then.
  function startAudio() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return;
    if (ctx.state === "suspended") ctx.resume();
    if (ctx.state !== "suspended") {
      state.audio = ctx.state;
      for (const t of ["touchend", "pointerup", "keydown"]) document.removeEventListener(t, startAudio, true);
    }
  }
  for (const t of ["touchend", "pointerup", "keydown"]) document.addEventListener(t, startAudio, true);

  // The back gesture (or the browser's back button) is the game's back key: a guard entry in the
  // history takes it and is put back each time.
  function guardBack() {
    history.pushState({ tidyholm: true }, "");
    window.addEventListener("popstate", () => {
      if (state.phase !== "running") return;
      Module._th_web_back();
      history.pushState({ tidyholm: true }, "");
    });
  }

  // The safe area as CSS gives it (env(safe-area-inset-*) on a probe element), in CSS pixels.
  const probe = document.createElement("div");
  probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(probe);
  function safeArea() {
    const s = getComputedStyle(probe);
    return [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map((v) => parseFloat(v) || 0);
  }
  const screenChanged = () => { if (state.phase === "running" && Module._th_web_screen_changed) Module._th_web_screen_changed(); };
  window.addEventListener("resize", screenChanged);
  if (screen.orientation) screen.orientation.addEventListener("change", screenChanged);

  function share(name, bytes, subject, text) {
    const file = new File([bytes], name, { type: "image/png" });
    state.shared.push(name);
    if (navigator.canShare && navigator.canShare({ files: [file] })) {
      navigator.share({ files: [file], title: subject, text }).catch(() => {});
      return;
    }
    const a = document.createElement("a");
    a.href = URL.createObjectURL(file);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 30000);
  }

  const Module = (window.Module = {
    canvas,
    arguments: args,
    print: (line) => {
      state.output.push(line);
      state.outputMs.push(performance.now());
      console.log(line);
    },
    printErr: (line) => { state.log.push(line); console.warn(line); },
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) $("bar").style.width = `${Math.round((100 * m[1]) / m[2])}%`;
      if (text) $("loading-text").textContent = text.replace(/\(.*\)/, "").trim() || "Loading…";
    },
    preRun: [() => {
      FS.mkdir("/save");
      FS.mount(IDBFS, {}, "/save");
      Module.addRunDependency("saves");
      FS.syncfs(true, (err) => {
        if (err) state.log.push("save: cannot read the browser's storage: " + err);
        if (scriptText !== null) FS.writeFile("/run.script", scriptText);
        Module.removeRunDependency("saves");
      });
    }],
    onRuntimeInitialized: () => {
      state.phase = "running";
      $("bar").style.width = "100%";
      if (script) show(null);
    },
    onAbort: (what) => fail("The game stopped: " + what),
    thFirstFrame: () => {
      state.firstFrameMs = performance.now();  // from the start of the navigation
      state.firstFrame = true;
      show(null);
      guardBack();
    },
    thSaveCommitted: (n) => {
      state.committed = wanted = Math.max(wanted, n);
      copyToStorage();
    },
    thQuit: () => { state.phase = "closed"; show("closed"); },
    // A console script has ended: its saves go to IndexedDB before the run counts as finished.
    thExit: (status) => {
      FS.syncfs(false, (err) => {
        if (err) state.log.push("save: cannot write to the browser's storage: " + err);
        state.exitStatus = status;
      });
    },
    thShare: share,
    thSafeArea: safeArea,
  });

  let scriptText = null;
  function start() {
    const s = document.createElement("script");
    s.src = "tidyholm.js";
    s.onerror = () => fail("The game's files could not be loaded. Check the connection and try again.");
    document.body.appendChild(s);
  }
  if (script) {
    fetch(script)
      .then((r) => { if (!r.ok) throw new Error(`${script}: ${r.status}`); return r.text(); })
      .then((text) => { scriptText = text; start(); })
      .catch((e) => fail("Cannot read the script: " + e.message));
  } else {
    start();
  }
})();
