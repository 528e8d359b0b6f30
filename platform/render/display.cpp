/*
 * Opens an SDL window with an OpenGL 3.3 core or GLES 3.0 context and, on request, an offscreen
 * framebuffer that stands in for the window's. Creation starts SDL video, tries the allowed
 * context kinds in turn, makes the context current and only then builds the target. From there on
 * a nonzero fbo_ is the switch: sizes, swapping, resizing and binding follow the target instead of
 * the window. Destruction undoes this in reverse order, because the GL objects need their context
 * current to be deleted.
 */
#include "platform/render/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/render/gl.h"

#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/core/log.h"

namespace th {
namespace {

// A request made in code wins; TH_GL is read only for Auto, and an unknown value there warns and
// stays Auto.
GlApi apiFromEnvironment(GlApi requested) {
    if (requested != GlApi::Auto) return requested;
    const char* v = std::getenv("TH_GL");
    if (!v) return GlApi::Auto;
    if (std::strcmp(v, "core") == 0) return GlApi::Core;
    if (std::strcmp(v, "es") == 0) return GlApi::Es;
    Log::warn(std::string("TH_GL=") + v + " is neither \"core\" nor \"es\"; choosing automatically");
    return GlApi::Auto;
}

// Must run before the window is created, as SDL applies these attributes from then on. The reset
// clears what an earlier try left behind.
void setContextAttributes(bool es) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
}

// The GL stack unloads its driver when the last context goes; what the driver still held then is
// reported as leaked, under unknown stacks, by sanitizer runs. Keeping the loaded driver libraries until
// the process ends costs nothing and keeps those runs about our own code.
void keepGlDriversLoaded() {
#ifdef __linux__
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            std::string_view n = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part : {"_dri.so", "libgallium", "libEGL", "libGLX", "libGLdispatch"})
                if (n.find(part) != std::string_view::npos) {
                    static_cast<std::vector<std::string>*>(out)->emplace_back(n);
                    break;
                }
            return 0;
        },
        &names);
    // NOLOAD opens only what is already loaded, and NODELETE then pins it. The returned handles
    // are not needed, since nothing is unloaded later.
    for (const auto& n : names) dlopen(n.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace

std::unique_ptr<Display> Display::create(const DisplayOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error(std::string("display: cannot start SDL video: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Display> d(new Display());
    GlApi api = apiFromEnvironment(options.api);
#ifdef __EMSCRIPTEN__
    api = GlApi::Es;  // a browser offers WebGL 2, which is GLES 3.0
#endif
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.hidden || options.offscreenTarget) flags |= SDL_WINDOW_HIDDEN;

    // Core 3.3 first; GLES 3.0 when core is refused (or asked for). The window is made again for each
    // try because some back ends fix the surface format when the window is created.
    for (bool es : {false, true}) {
        // Auto tries both kinds, Core skips the es pass and Es skips the core pass, so a forced
        // kind has no fallback.
        if ((es && api == GlApi::Core) || (!es && api == GlApi::Es)) continue;
        setContextAttributes(es);
        // Drawing into our own target leaves the window's buffers unused: the smallest window then
        // (at 1280x720 its colour and depth buffers were 10 MB).
        const int w = options.offscreenTarget ? 1 : options.width;
        const int h = options.offscreenTarget ? 1 : options.height;
        d->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      w, h, flags);
        if (!d->window_) {
            Log::warn(std::string("display: cannot create a window: ") + SDL_GetError());
            continue;
        }
        d->context_ = SDL_GL_CreateContext(d->window_);
        if (d->context_) {
            d->gles_ = es;
            break;
        }
        Log::warn(std::string("display: no ") + (es ? "GLES 3.0" : "OpenGL 3.3 core") +
                  " context: " + SDL_GetError());
        SDL_DestroyWindow(d->window_);
        // Without this the destructor would destroy the same window again once the last try has
        // failed.
        d->window_ = nullptr;
    }
    if (!d->context_) {
        Log::error("display: no OpenGL context could be created");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(d->window_, d->context_);
    // Runs once the context exists, because the driver libraries must be loaded to be found.
    keepGlDriversLoaded();
    if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
        Log::info("display: vsync is not available");
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    d->version_ = version ? version : "?";
    Log::info("display: " + d->version_ + " on " + (renderer ? renderer : "?") + " (" +
              SDL_GetCurrentVideoDriver() + ")");
    // A failed target returns null, and the destructor of d then releases the context and window.
    if (options.offscreenTarget && !d->makeTarget(options.width, options.height)) return nullptr;
    return d;
}

Display::~Display() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        dropTarget();
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Replaces any earlier target, so it serves resizing too. Sizes below 1 are raised, so 0x720
// becomes 1x720. It needs the context current and leaves framebuffer 0 bound, so bindTarget must
// come before drawing into the target.
bool Display::makeTarget(int width, int height) {
    dropTarget();
    width = std::max(width, 1);
    height = std::max(height, 1);
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::error("display: the offscreen target is incomplete (status " + std::to_string(status) + ")");
        dropTarget();
        return false;
    }
    fboSize_ = {width, height};
    return true;
}

// Zeroing the names makes a second call harmless and turns the other methods back to the window.
void Display::dropTarget() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colorRb_ = depthRb_ = 0;
}

// A failed window lookup gives a negative index, which becomes display 0. SDL reports 0 for an
// unspecified rate, and that or a failed query yields 60.
int Display::refreshRate() const {
    SDL_DisplayMode mode{};
    int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDesktopDisplayMode(std::max(index, 0), &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

// An offscreen target has no back buffer to present, so this does nothing then.
void Display::swap() {
    if (!fbo_) SDL_GL_SwapWindow(window_);
}

// In pixels, which can exceed the window's size on a high-DPI screen: a 1280x720 window at scale 2
// has 2560x1440.
glm::ivec2 Display::drawableSize() const {
    if (fbo_) return fboSize_;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Display::windowSize() const {
    if (fbo_) return fboSize_;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void Display::resize(int width, int height) {
    if (fbo_) {
        makeTarget(width, height);
        return;
    }
    SDL_SetWindowSize(window_, width, height);
}

// With no target fbo_ is 0, which binds the window's own framebuffer.
void Display::bindTarget() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

}  // namespace th
