#pragma once
// OpenGL for the renderer: epoxy's loader on the desktop, emscripten's WebGL 2 (GLES 3.0) in the
// browser. Code keeps to the GLES 3.0 subset, so both serve.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
