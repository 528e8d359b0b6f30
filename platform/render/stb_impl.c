// The browser build compiles stb's implementations here, from Debian's stb headers; the desktop
// build links Debian's libstb, which holds them already. Pictures are read by stb_decode.c in both.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>
