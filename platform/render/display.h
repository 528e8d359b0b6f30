#pragma once
// The window and its OpenGL context (3.3 core, or GLES 3.0 when core is refused). Without an X server
// SDL's offscreen video driver serves the same context; `offscreenTarget` renders into a framebuffer
// object of a chosen size instead of the window, for headless captures at an exact size.
// One Display at a time; the Renderer must be destroyed before its Display.
#include <glm/vec2.hpp>
#include <memory>
#include <string>

struct SDL_Window;

namespace th {

enum class GlApi { Auto, Core, Es };

struct DisplayOptions {
    std::string title = "Tidyholm";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;           // create the window without showing it
    bool offscreenTarget = false;  // draw into an FBO of width x height instead of the window
    GlApi api = GlApi::Auto;       // TH_GL=core or TH_GL=es in the environment overrides Auto
};

class Display {
public:
    // Null (with a log line) when no window or context could be made.
    static std::unique_ptr<Display> create(const DisplayOptions& options = {});
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    void swap();
    // Pixels of the render target (the window's drawable, or the FBO).
    glm::ivec2 drawableSize() const;
    // Window size in the units SDL reports pointer positions in.
    glm::ivec2 windowSize() const;
    // Resizes the window, or re-creates the FBO at the new size.
    void resize(int width, int height);
    // Binds the render target for drawing; the Renderer calls this at the start of each frame.
    void bindTarget() const;
    unsigned framebuffer() const { return fbo_; }  // 0: the window
    bool isGles() const { return gles_; }
    bool offscreen() const { return fbo_ != 0; }
    SDL_Window* window() const { return window_; }
    const std::string& glVersion() const { return version_; }
    // Refreshes a second of the screen the window is on (60 when the system does not say).
    int refreshRate() const;

private:
    Display() = default;
    bool makeTarget(int width, int height);
    void dropTarget();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    glm::ivec2 fboSize_{0, 0};
    std::string version_;
};

}  // namespace th
