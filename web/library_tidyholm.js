// Emscripten library functions that SDL's browser back end calls from its inline JavaScript (the
// audio context resumed on a user gesture, callbacks through the function table); they are linked in
// by depending on them here.
mergeInto(LibraryManager.library, {
  th_web_link_sdl_helpers__deps: ["$autoResumeAudioContext", "$dynCall"],
  th_web_link_sdl_helpers: function () {},
});
