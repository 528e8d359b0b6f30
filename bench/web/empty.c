// The reference for the browser budget: an emscripten program that does nothing but tell its page
// when its first animation frame has run, built with the game's link settings for the page.
#include <emscripten.h>

static void frame(void) {
    EM_ASM({
        if (Module.thFirstFrame) Module.thFirstFrame();
    });
    emscripten_cancel_main_loop();
}

int main(void) {
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
