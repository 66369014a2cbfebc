// A hidden window with an OpenGL 3.3 core context that draws into a texture
// (a hidden window's own pixels are undefined), for tests that compare what
// Dear ImGui or the renderer drew against an expected picture. Needs an X
// display: the owner skips without one.
#pragma once

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tamarind::test {

class OffscreenGl {
public:
    OffscreenGl() = default;
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
    ~OffscreenGl() { close(); }

    // Opens the window on the x11 driver, makes the context current and
    // binds the texture's framebuffer. Empty on success, else what failed.
    std::string open(const char* title, int width, int height);
    // Frees everything and restores the video driver setting.
    void close();

    // The texture's framebuffer, bound again (drawing code may bind others).
    void bind() const;
    // RGBA, top row first.
    std::vector<uint8_t> read_back() const;

    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return gl_; }

private:
    bool video_ = false;
    std::optional<std::string> saved_driver_;
    int w_ = 0, h_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    GLuint tex_ = 0, fbo_ = 0;
    void (*gen_fbo_)(GLsizei, GLuint*) = nullptr;
    void (*bind_fbo_)(GLenum, GLuint) = nullptr;
    void (*fbo_tex_)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*del_fbo_)(GLsizei, const GLuint*) = nullptr;
};

}  // namespace Tamarind::test
