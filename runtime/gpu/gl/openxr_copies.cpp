// Swapchain copies for the OpenXR bridge: an eye of the current stereo pair
// with the surface panels drawn over it, or the native rectangle of the
// presented window image. Every routine leaves the GL state it found.
#include "runtime/gpu/gl/openxr_copies.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "runtime/gpu/present/present_thread.h"
#include "runtime/gpu/gl/gl_stereo.h"

namespace {

namespace gl = Tamarind::gl;

constexpr GLenum kSrgb8Alpha8 = 0x8C43;

// The presenter's entry points, as the core lent them.
bool load_gl() { return gl::present_gl.ok && gl::present_gl.geometry && gl::present_gl.glCheckFramebufferStatus; }

GLuint s_xr_color_prog;
GLuint s_xr_surface_program;
GLuint s_xr_surface_vao;
GLuint s_xr_surface_vbo;
GLuint s_xr_surface_tex[2];
GLuint s_xr_native_tex;

const char* const kColorVertex = R"(#version 330 core
uniform vec4 u_uv_rect;
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID * 2) & 2), float(gl_VertexID & 2));
    v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, p.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - p.y));
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

const char* const kColorFragment = R"(#version 330 core
uniform sampler2D u_tex;
uniform float u_gamma;
uniform int u_linear;
in vec2 v_uv;
out vec4 o_color;
void main() {
    vec4 c = texture(u_tex, v_uv);
    if (u_gamma != 1.0) c.rgb = pow(max(c.rgb, vec3(0.0)), vec3(1.0 / u_gamma));
    if (u_linear != 0) {
        vec3 lo = c.rgb / 12.92;
        vec3 hi = pow((c.rgb + 0.055) / 1.055, vec3(2.4));
        c.rgb = mix(hi, lo, vec3(lessThanEqual(c.rgb, vec3(0.04045))));
    }
    o_color = c;
}
)";

const char* const kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec4 a_clip;
layout(location = 1) in vec2 a_uv;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
    gl_Position = vec4(a_clip.x, -a_clip.y, a_clip.z, a_clip.w);
}
)";

const char* const kSurfaceFragment = R"(#version 330 core
uniform sampler2D u_tex;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(u_tex, v_uv); }
)";

GLuint compile(GLenum kind, const char* text) {
    const GLuint s = gl::present_gl.glCreateShader(kind);
    gl::present_gl.glShaderSource(s, 1, &text, nullptr);
    gl::present_gl.glCompileShader(s);
    GLint ok = 0;
    gl::present_gl.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        gl::present_gl.glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vertex, const char* fragment) {
    if (!load_gl()) return 0;
    const GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
    GLuint p = 0;
    if (v && f) {
        p = gl::present_gl.glCreateProgram();
        gl::present_gl.glAttachShader(p, v);
        gl::present_gl.glAttachShader(p, f);
        gl::present_gl.glLinkProgram(p);
        GLint ok = 0;
        gl::present_gl.glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            gl::present_gl.glDeleteProgram(p);
            p = 0;
        }
    }
    if (v) gl::present_gl.glDeleteShader(v);
    if (f) gl::present_gl.glDeleteShader(f);
    return p;
}

bool color_program() {
    if (!s_xr_color_prog) s_xr_color_prog = link(kColorVertex, kColorFragment);
    return s_xr_color_prog != 0;
}

GLint get_int(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Blending and the stencil test are read and changed through the renderer's
// capability cache, so that it keeps telling the truth.
void set_cap(GLenum cap, bool on) {
    if (cap == GL_BLEND) {
        gl::present_cap_blend(on);
    } else if (cap == GL_STENCIL_TEST) {
        gl::present_cap_stencil(on);
    } else {
        on ? glEnable(cap) : glDisable(cap);
    }
}

struct SavedCaps {
    explicit SavedCaps(std::initializer_list<GLenum> list) {
        bool blend = false, stencil = false;
        gl::pgpu_core_caps(&blend, &stencil);
        for (GLenum c : list) {
            caps[n] = c;
            was[n] = c == GL_BLEND ? blend : c == GL_STENCIL_TEST ? stencil : glIsEnabled(c) == GL_TRUE;
            ++n;
        }
    }
    void disable_all() const {
        for (int i = 0; i < n; ++i) set_cap(caps[i], false);
    }
    ~SavedCaps() {
        for (int i = 0; i < n; ++i) set_cap(caps[i], was[i]);
    }
    SavedCaps(const SavedCaps&) = delete;
    SavedCaps& operator=(const SavedCaps&) = delete;
    GLenum caps[8] = {};
    bool was[8] = {};
    int n = 0;
};

// A framebuffer drawing into the swapchain texture, bindings restored after.
struct TargetFbo {
    explicit TargetFbo(GLuint texture) {
        read = get_int(GL_READ_FRAMEBUFFER_BINDING);
        draw = get_int(GL_DRAW_FRAMEBUFFER_BINDING);
        gl::present_gl.glGenFramebuffers(1, &fbo);
        gl::present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        gl::present_gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        complete = gl::present_gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~TargetFbo() {
        gl::present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        gl::present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        gl::present_gl.glDeleteFramebuffers(1, &fbo);
    }
    TargetFbo(const TargetFbo&) = delete;
    TargetFbo& operator=(const TargetFbo&) = delete;
    GLuint fbo = 0;
    GLint read = 0, draw = 0;
    bool complete = false;
};

int64_t swapchain_format() {
    PsxOpenxrStats s{};
    psx_openxr_stats(&s);
    return s.swapchain_format;
}

// Quaternion (x, y, z, w) applied to v, or its conjugate.
void turn(const float q[4], const double v[3], double out[3], bool conjugate) {
    const double w = q[3], sign = conjugate ? -1.0 : 1.0;
    const double ux = sign * q[0], uy = sign * q[1], uz = sign * q[2];
    const double tx = 2.0 * (uy * v[2] - uz * v[1]), ty = 2.0 * (uz * v[0] - ux * v[2]),
                 tz = 2.0 * (ux * v[1] - uy * v[0]);
    out[0] = v[0] + w * tx + (uy * tz - uz * ty);
    out[1] = v[1] + w * ty + (uz * tx - ux * tz);
    out[2] = v[2] + w * tz + (ux * ty - uy * tx);
}

// The six clip vertices of one panel for one eye; false when any corner is
// too near or behind.
bool panel_vertices(const PsxOpenxrSurface& s, const PsxOpenxrStats& st, int eye, float out[6][6]) {
    const float* fov = st.eye_fov_lrud[eye];
    const double L = std::tan(fov[0]), R = std::tan(fov[1]), U = std::tan(fov[2]), D = std::tan(fov[3]);
    if (!(L < R) || !(D < U)) return false;
    const bool facing = s.flags & 1;
    double right[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    if (facing) {
        double d[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = (st.eye_pose[0].position[i] + st.eye_pose[1].position[i]) / 2.0 - s.position[i];
        }
        const double len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!std::isfinite(len2) || len2 < 0.0004) return false;
        const double len = std::sqrt(len2);
        for (double& v : d) v /= len;
        const double hz = std::sqrt(d[0] * d[0] + d[2] * d[2]);
        if (hz > 0.0001) {
            right[0] = d[2] / hz, right[1] = 0, right[2] = -d[0] / hz;
            up[0] = -d[0] * d[1] / hz, up[1] = hz, up[2] = -d[1] * d[2] / hz;
        } else {
            up[0] = 0, up[1] = d[2], up[2] = -d[1];
        }
    }
    static const int kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const PsxOpenxrEyePose& e = st.eye_pose[eye];
    for (int i = 0; i < 6; ++i) {
        const double px = (kCorners[i][0] - 0.5) * s.width_m, py = (kCorners[i][1] - 0.5) * s.height_m;
        double offset[3];
        if (facing) {
            for (int k = 0; k < 3; ++k) offset[k] = px * right[k] + py * up[k];
        } else {
            const double local[3] = {px, py, 0.0};
            turn(s.orientation, local, offset, false);
        }
        double rel[3], v[3];
        for (int k = 0; k < 3; ++k) rel[k] = offset[k] + s.position[k] - e.position[k];
        turn(e.orientation, rel, v, true);
        if (!std::isfinite(v[2]) || v[2] >= -0.02) return false;
        out[i][0] = static_cast<float>(((L + R) * v[2] + 2.0 * v[0]) / (R - L));
        out[i][1] = static_cast<float>(((U + D) * v[2] + 2.0 * v[1]) / (U - D));
        out[i][2] = 0.0f;
        out[i][3] = static_cast<float>(-v[2]);
        out[i][4] = static_cast<float>(kCorners[i][0]);
        out[i][5] = static_cast<float>(kCorners[i][1]);
    }
    return true;
}

}  // namespace

namespace Tamarind::gl {

int openxr_color_draw(uint32_t source, int w, int h, int flip, float gamma, int linear) {
    if (!color_program()) return 1;  // nothing can be drawn without it
    const GLint program = get_int(GL_CURRENT_PROGRAM), vao = get_int(GL_VERTEX_ARRAY_BINDING);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLint unit = get_int(GL_ACTIVE_TEXTURE);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    gl::present_gl.glActiveTexture(GL_TEXTURE0);
    const GLint bound = get_int(GL_TEXTURE_BINDING_2D);
    glBindTexture(GL_TEXTURE_2D, source);
    GLint min_filter = 0, mag_filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    {
        SavedCaps caps{GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};
        caps.disable_all();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, w, h);
        gl::present_gl.glUseProgram(s_xr_color_prog);
        gl::present_gl.glUniform1i(gl::present_gl.glGetUniformLocation(s_xr_color_prog, "u_tex"), 0);
        gl::present_gl.glUniform1i(gl::present_gl.glGetUniformLocation(s_xr_color_prog, "u_linear"), linear);
        gl::present_gl.glUniform1f(gl::present_gl.glGetUniformLocation(s_xr_color_prog, "u_gamma"), gamma);
        if (flip) {
            gl::present_gl.glUniform4f(gl::present_gl.glGetUniformLocation(s_xr_color_prog, "u_uv_rect"), 0, 0, 1, 1);
        } else {
            gl::present_gl.glUniform4f(gl::present_gl.glGetUniformLocation(s_xr_color_prog, "u_uv_rect"), 0, 1, 1, 0);
        }
        gl::present_gl.glBindVertexArray(present_core().vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        gl::present_gl.glBindVertexArray(static_cast<GLuint>(vao));
        gl::present_gl.glUseProgram(static_cast<GLuint>(program));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    gl::present_gl.glActiveTexture(static_cast<GLenum>(unit));
    return 1;
}

int openxr_surface_draw(int eye) {
    uint32_t eye_fbo = 0;
    int eye_w = 0, eye_h = 0;
    stereo_pair_eye(static_cast<uint32_t>(eye), &eye_fbo, &eye_w, &eye_h);
    return openxr_surface_draw_target(eye, eye_fbo, eye_w, eye_h);
}

int openxr_surface_draw_target(int eye, uint32_t eye_fbo, int eye_w, int eye_h) {
    if (eye < 0 || eye > 1) return 0;
    PsxOpenxrSurface surfaces[2];
    bool stored[2];
    for (uint32_t i = 0; i < 2; ++i) stored[i] = psx_openxr_surface_get(i, &surfaces[i]) != 0;
    if (!stored[0] && !stored[1]) return 1;
    if (!load_gl()) return 0;
    PsxOpenxrStats st{};
    psx_openxr_stats(&st);

    const GLint program = get_int(GL_CURRENT_PROGRAM), vao = get_int(GL_VERTEX_ARRAY_BINDING),
                array_buffer = get_int(GL_ARRAY_BUFFER_BINDING), unit = get_int(GL_ACTIVE_TEXTURE),
                fbo = get_int(GL_DRAW_FRAMEBUFFER_BINDING);
    gl::present_gl.glActiveTexture(GL_TEXTURE0);
    const GLint bound = get_int(GL_TEXTURE_BINDING_2D);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLint src_rgb = get_int(GL_BLEND_SRC_RGB), dst_rgb = get_int(GL_BLEND_DST_RGB),
                src_a = get_int(GL_BLEND_SRC_ALPHA), dst_a = get_int(GL_BLEND_DST_ALPHA),
                eq_rgb = get_int(GL_BLEND_EQUATION_RGB), eq_a = get_int(GL_BLEND_EQUATION_ALPHA);
    const GLint alignment = get_int(GL_UNPACK_ALIGNMENT), unpack_buffer = get_int(GL_PIXEL_UNPACK_BUFFER_BINDING),
                row_length = get_int(GL_UNPACK_ROW_LENGTH), skip_rows = get_int(GL_UNPACK_SKIP_ROWS),
                skip_pixels = get_int(GL_UNPACK_SKIP_PIXELS);
    int result = 1;
    {
        SavedCaps caps{GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB};
        caps.disable_all();
        if (!s_xr_surface_program) s_xr_surface_program = link(kSurfaceVertex, kSurfaceFragment);
        if (!s_xr_surface_program) {
            result = 0;
        } else {
            if (!s_xr_surface_vao) gl::present_gl.glGenVertexArrays(1, &s_xr_surface_vao);
            if (!s_xr_surface_vbo) gl::present_gl.glGenBuffers(1, &s_xr_surface_vbo);
            if (!s_xr_surface_tex[0]) glGenTextures(2, s_xr_surface_tex);
            gl::present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, eye_fbo);
            glViewport(0, 0, eye_w, eye_h);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            set_cap(GL_BLEND, true);
            gl::present_gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            gl::present_gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl::present_gl.glUseProgram(s_xr_surface_program);
            gl::present_gl.glUniform1i(gl::present_gl.glGetUniformLocation(s_xr_surface_program, "u_tex"), 0);
            gl::present_gl.glBindVertexArray(s_xr_surface_vao);
            gl::present_gl.glBindBuffer(GL_ARRAY_BUFFER, s_xr_surface_vbo);
            gl::present_gl.glEnableVertexAttribArray(0);
            gl::present_gl.glEnableVertexAttribArray(1);
            gl::present_gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 24, nullptr);
            gl::present_gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            gl::present_gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            for (int i = 0; i < 2; ++i) {
                float v[6][6];
                if (!stored[i] || !panel_vertices(surfaces[i], st, eye, v)) continue;
                glBindTexture(GL_TEXTURE_2D, s_xr_surface_tex[i]);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(surfaces[i].width),
                             static_cast<GLsizei>(surfaces[i].height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             surfaces[i].pixels);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                gl::present_gl.glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
                glDrawArrays(GL_TRIANGLES, 0, 6);
            }
        }
        gl::present_gl.glBlendFuncSeparate(static_cast<GLenum>(src_rgb), static_cast<GLenum>(dst_rgb), static_cast<GLenum>(src_a),
                              static_cast<GLenum>(dst_a));
        gl::present_gl.glBlendEquationSeparate(static_cast<GLenum>(eq_rgb), static_cast<GLenum>(eq_a));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
    gl::present_gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_buffer));
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl::present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(fbo));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    gl::present_gl.glActiveTexture(static_cast<GLenum>(unit));
    gl::present_gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(array_buffer));
    gl::present_gl.glBindVertexArray(static_cast<GLuint>(vao));
    gl::present_gl.glUseProgram(static_cast<GLuint>(program));
    return result;
}

void openxr_copies_release() {
    if (load_gl()) {
        if (s_xr_color_prog) gl::present_gl.glDeleteProgram(s_xr_color_prog);
        if (s_xr_surface_program) gl::present_gl.glDeleteProgram(s_xr_surface_program);
        if (s_xr_surface_vao) gl::present_gl.glDeleteVertexArrays(1, &s_xr_surface_vao);
        if (s_xr_surface_vbo) gl::present_gl.glDeleteBuffers(1, &s_xr_surface_vbo);
    }
    if (s_xr_surface_tex[0]) glDeleteTextures(2, s_xr_surface_tex);
    if (s_xr_native_tex) glDeleteTextures(1, &s_xr_native_tex);
    s_xr_color_prog = s_xr_surface_program = s_xr_surface_vao = s_xr_surface_vbo = 0;
    s_xr_surface_tex[0] = s_xr_surface_tex[1] = s_xr_native_tex = 0;
}

}  // namespace Tamarind::gl

extern "C" int openxr_copy_eye(uint64_t eye, uint32_t texture, int w, int h) {
    using namespace Tamarind::gl;
    if (eye > 1 || !load_gl()) return 0;
    uint32_t eye_fbo = 0;
    int eye_w = 0, eye_h = 0;
    const uint32_t eye_tex = stereo_pair_eye(static_cast<uint32_t>(eye), &eye_fbo, &eye_w, &eye_h);
    if (!eye_tex) return 0;  // no published pair to copy
    if (!openxr_surface_draw(static_cast<int>(eye))) return 0;
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST), srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    int result = 0;
    {
        TargetFbo target(texture);
        if (target.complete) {
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_FRAMEBUFFER_SRGB);
            gl::present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, eye_fbo);
            const int64_t format = swapchain_format();
            const float gamma = gl_renderer_get_post_gamma();
            if (format == kSrgb8Alpha8 && gamma == 1.0f) {
                gl::present_gl.glBlitFramebuffer(0, eye_h, eye_w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                result = 1;
            } else if (color_program() && present_core().vao) {
                result = openxr_color_draw(eye_tex, w, h, 1, gamma, format != kSrgb8Alpha8);
            }
            glFlush();
        }
    }
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    return result;
}

extern "C" int openxr_copy_native(uint64_t, uint32_t texture, int w, int h) {
    using namespace Tamarind::gl;
    if (!load_gl()) return 0;
    PsxOpenxrNativeSurface native{};
    psx_openxr_native_surface_settings(&native);
    const bool scissor = glIsEnabled(GL_SCISSOR_TEST), srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    const GLint read_buffer = get_int(GL_READ_BUFFER);
    int result = 0;
    {
        TargetFbo target(texture);
        if (target.complete) {
            glDisable(GL_SCISSOR_TEST);
            gl::present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(pt_running() ? GL_COLOR_ATTACHMENT0 : GL_BACK);
            glDisable(GL_FRAMEBUFFER_SRGB);
            while (glGetError() != GL_NO_ERROR) {
            }
            const int x = native.rect[0], y = native.rect[1], rw = native.rect[2], rh = native.rect[3];
            if (swapchain_format() == kSrgb8Alpha8) {
                gl::present_gl.glBlitFramebuffer(x, y, x + rw, y + rh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                glFlush();
                result = glGetError() == GL_NO_ERROR;
            } else {
                const GLint unit = get_int(GL_ACTIVE_TEXTURE);
                gl::present_gl.glActiveTexture(GL_TEXTURE0);
                const GLint bound = get_int(GL_TEXTURE_BINDING_2D);
                if (!s_xr_native_tex) glGenTextures(1, &s_xr_native_tex);
                glBindTexture(GL_TEXTURE_2D, s_xr_native_tex);
                glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, x, y, rw, rh, 0);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
                gl::present_gl.glActiveTexture(static_cast<GLenum>(unit));
                const bool copied = glGetError() == GL_NO_ERROR;
                if (color_program() && present_core().vao) {
                    openxr_color_draw(s_xr_native_tex, w, h, 0, 1.0f, 1);
                    result = copied;
                }
                glFlush();
            }
        }
    }
    glReadBuffer(static_cast<GLenum>(read_buffer));  // on the read framebuffer found
    if (scissor) glEnable(GL_SCISSOR_TEST);
    if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    return result;
}
