#include "support/offscreen_gl.h"

#include <algorithm>
#include <cstdlib>

#include "host/video/window.h"

namespace Tamarind::test {

namespace {
template <typename F>
void load(const char* name, F& fn) {
    fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}
}  // namespace

std::string OffscreenGl::open(const char* title, int width, int height) {
    close();
    const char* old = std::getenv("SDL_VIDEODRIVER");
    saved_driver_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    video_ = true;
    configure_core_gl_context_attributes();
    w_ = width;
    h_ = height;
    window_ = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) return SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) return SDL_GetError();
    SDL_GL_MakeCurrent(window_, gl_);
    load("glGenFramebuffers", gen_fbo_);
    load("glBindFramebuffer", bind_fbo_);
    load("glFramebufferTexture2D", fbo_tex_);
    load("glDeleteFramebuffers", del_fbo_);
    if (!gen_fbo_ || !bind_fbo_ || !fbo_tex_ || !del_fbo_) return "no framebuffer objects";
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gen_fbo_(1, &fbo_);
    bind_fbo_(GL_FRAMEBUFFER, fbo_);
    fbo_tex_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
    glViewport(0, 0, width, height);
    return {};
}

void OffscreenGl::close() {
    if (fbo_) del_fbo_(1, &fbo_);
    if (tex_) glDeleteTextures(1, &tex_);
    fbo_ = tex_ = 0;
    if (gl_) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (!video_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = false;
    if (saved_driver_) setenv("SDL_VIDEODRIVER", saved_driver_->c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

void OffscreenGl::bind() const {
    if (bind_fbo_) bind_fbo_(GL_FRAMEBUFFER, fbo_);
}

std::vector<uint8_t> OffscreenGl::read_back() const {
    bind();
    std::vector<uint8_t> rgba(static_cast<size_t>(w_) * h_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint8_t> flipped(rgba.size());  // OpenGL rows start at the bottom
    for (int y = 0; y < h_; ++y) {
        std::copy_n(&rgba[static_cast<size_t>(h_ - 1 - y) * w_ * 4], static_cast<size_t>(w_) * 4,
                    &flipped[static_cast<size_t>(y) * w_ * 4]);
    }
    return flipped;
}

}  // namespace Tamarind::test
