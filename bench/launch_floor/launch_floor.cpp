// The launch floor: the least a program must do to show a first frame as the game does — SDL's video,
// a 1280 x 720 window (hidden with --hidden, as the headless renderer's is), an OpenGL 3.3 core
// context, one cleared frame swapped and finished — then it ends at once, as the benchmark ends the
// game at its first frame.
//
// With --draw the frame also shows what any menu of pictures and text costs on a software
// rasterizer, which compiles a shader for each kind of texture a draw samples: one trivial textured
// program drawing one quad from an RGBA picture and one from a one-channel glyph atlas.
#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
    vUv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";
const char* const kFragment = R"(#version 330 core
uniform sampler2D uTex;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv); }
)";

GLuint stage(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

GLuint picture(GLenum format, int w, int h) {
    const int channels = format == GL_RED ? 1 : 4;
    std::vector<unsigned char> texels(std::size_t(w) * std::size_t(h) * std::size_t(channels), 200);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, w, h, 0, format, GL_UNSIGNED_BYTE,
                 texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return t;
}

void drawPictures() {
    GLuint program = glCreateProgram();
    glAttachShader(program, stage(GL_VERTEX_SHADER, kVertex));
    glAttachShader(program, stage(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(program);
    glUseProgram(program);
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The sizes of the game's first picture and glyph atlas (no side a power of two, as the game
    // uploads UI pictures; the atlas is square).
    picture(GL_RGBA, 257, 113);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    picture(GL_RED, 1024, 1024);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

}  // namespace

int main(int argc, char** argv) {
    bool hidden = false, draw = false;
    for (int i = 1; i < argc; ++i) {
        hidden = hidden || std::strcmp(argv[i], "--hidden") == 0;
        draw = draw || std::strcmp(argv[i], "--draw") == 0;
    }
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
    if (draw) drawPictures();
    SDL_GL_SwapWindow(w);
    glFinish();
    _exit(0);
}
