// The launch floor: the least a program must do to show a first frame as the game does — SDL's video,
// a 1280 x 720 window (hidden with --hidden, as the headless renderer's is), an OpenGL 3.3 core
// context, one cleared frame swapped and finished — then it ends at once, as the benchmark ends the
// game at its first frame.
#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    bool hidden = argc > 1 && std::strcmp(argv[1], "--hidden") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                     SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN));
    if (!w) return 1;
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) return 1;
    glViewport(0, 0, 1280, 720);
    glClearColor(0.9f, 0.6f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    glFinish();
    _exit(0);
}
