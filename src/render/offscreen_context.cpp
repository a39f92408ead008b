/*
 * Creates an OpenGL 3.3 core context on EGL's surfaceless platform and draws into a framebuffer
 * object built from a colour and a depth renderbuffer, whose pixels can then be read back. The
 * hidden Egl struct owns the display and the context: it checks the EGL extensions, picks a
 * configuration usable without a surface, and makes the context current, throwing RenderError with
 * EGL's error code when a step fails. OffscreenContext builds the framebuffer on that context and
 * builds it again on Resize. Before each read or render it makes the context current and binds the
 * framebuffer.
 */
#include "render/offscreen_context.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "render/render_error.h"
#include "render/renderer.h"

namespace zelmor {

namespace {

// A guard against sizes whose pixel buffer would not fit in memory.
constexpr int kMaxSide = 16384;

// Reads eglGetError, which reports the last EGL failure on this thread, so it has to run right
// after the failing call and before any other EGL call. The 16-byte buffer holds "0x", up to eight
// hex digits and the terminator.
std::string EglErrorText(std::string_view what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " (EGL error " + code + ")";
}

// Finds name only as a whole word of a space-separated list: a hit counts when the list's start or
// a space comes before it and the list's end or a space comes after it. Looking for EGL_KHR_x in
// "EGL_KHR_xy EGL_KHR_x", the first hit is followed by y, so the search goes on past it and then
// matches the second. A null list has no extensions.
bool HasExtension(const char* list, std::string_view name) {
  if (!list) return false;
  std::string_view all(list);
  for (std::size_t pos = 0; (pos = all.find(name, pos)) != std::string_view::npos;
       pos += name.size()) {
    const bool startOk = pos == 0 || all[pos - 1] == ' ';
    const std::size_t end = pos + name.size();
    if (startOk && (end == all.size() || all[end] == ' ')) return true;
  }
  return false;
}

// The surfaceless display is one per process. It is initialised once and kept: terminating it
// unloads the driver, and a later context would load it again.
std::mutex displayMutex;

// Client extensions are queried with EGL_NO_DISPLAY. eglGetPlatformDisplayEXT comes from
// EGL_EXT_platform_base, so both extensions are needed. Only eglInitialize runs under the mutex,
// so concurrent callers initialise the shared display one at a time.
EGLDisplay AcquireDisplay() {
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
      !HasExtension(clientExtensions, "EGL_EXT_platform_base"))
    throw RenderError(
        "rendering without a display needs EGL's surfaceless platform "
        "(EGL_MESA_platform_surfaceless, from Mesa's libegl-mesa0), which is not available");
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY)
    throw RenderError(EglErrorText("EGL gives no surfaceless display"));
  std::lock_guard lock(displayMutex);
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor))
    throw RenderError(EglErrorText("EGL's surfaceless display does not initialise"));
  return display;
}

}  // namespace

struct OffscreenContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;

  Egl() {
    display = AcquireDisplay();
    Create();
  }
  // The context is released from this thread first; EGL delays destroying a context that is still
  // current.
  ~Egl() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }

  void Create() {
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
      throw RenderError(
          "EGL's surfaceless display cannot make a context current without a "
          "surface (EGL_KHR_surfaceless_context is missing)");
    if (!eglBindAPI(EGL_OPENGL_API)) throw RenderError(EglErrorText("EGL has no desktop OpenGL"));

    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // A surface type of 0 asks for configurations usable without any surface. When there is none,
    // EGL_KHR_no_config_context allows a context with no configuration at all.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
      if (!HasExtension(extensions, "EGL_KHR_no_config_context"))
        throw RenderError(EglErrorText("EGL offers no OpenGL configuration without a surface"));
      config = EGL_NO_CONFIG_KHR;
    }
    // Asking for 3.3 core gives the newest core version compatible with it.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
      throw RenderError(EglErrorText("EGL gives no OpenGL 3.3 core context"));
    // The error text is built before eglDestroyContext, which could replace the error code being
    // reported.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      std::string message = EglErrorText("the OpenGL context cannot be made current");
      eglDestroyContext(display, context);
      throw RenderError(message);
    }
    // epoxy_gl_version gives major x 10 + minor, so 3.3 is 33 and 4.5 is 45. The version text is
    // read while the context is still current, because glGetString needs one.
    if (epoxy_gl_version() < 33) {
      std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
      throw RenderError("the OpenGL context is older than 3.3 core: " + version);
    }
  }
};

OffscreenContext::OffscreenContext(int width, int height) : egl_(std::make_unique<Egl>()) {
  Resize(width, height);
}

// The GL objects belong to this context, so it is made current before they are deleted. egl_ is
// destroyed after this body, and that releases and destroys the context.
OffscreenContext::~OffscreenContext() {
  eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context);
  ReleaseFramebuffer();
}

void OffscreenContext::MakeCurrent() {
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context))
    throw RenderError(EglErrorText("the OpenGL context cannot be made current"));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void OffscreenContext::Resize(int width, int height) {
  // The size is checked before any GL work, so a rejected size keeps the current framebuffer. At
  // the largest side, 16384 x 16384, the pixel buffer is 1073741824 bytes.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw RenderError("an offscreen picture of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels cannot be made (1 to " +
                      std::to_string(kMaxSide) + " a side)");
  if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context))
    throw RenderError(EglErrorText("the OpenGL context cannot be made current"));
  ReleaseFramebuffer();
  width_ = width;
  height_ = height;
  MakeFramebuffer();
}

void OffscreenContext::MakeFramebuffer() {
  GLuint renderbuffers[2];
  glGenRenderbuffers(2, renderbuffers);
  colour_ = renderbuffers[0];
  depth_ = renderbuffers[1];
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  framebuffer_ = framebuffer;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  // On success the framebuffer stays bound, ready for drawing. On failure all three names are
  // released and zeroed before throwing, and the status is shown as a decimal number.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    ReleaseFramebuffer();
    throw RenderError("the offscreen framebuffer is incomplete (status " + std::to_string(status) +
                      ")");
  }
}

void OffscreenContext::ReleaseFramebuffer() {
  // The framebuffer is unbound before it is deleted. Zeroing all three names makes a second call
  // do nothing.
  if (framebuffer_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint framebuffer = framebuffer_;
    glDeleteFramebuffers(1, &framebuffer);
  }
  GLuint renderbuffers[2] = {colour_, depth_};
  if (colour_ || depth_) glDeleteRenderbuffers(2, renderbuffers);
  framebuffer_ = colour_ = depth_ = 0;
}

std::string OffscreenContext::Version() const {
  auto text = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
  };
  return text(GL_VERSION) + " / " + text(GL_RENDERER);
}

std::vector<std::uint8_t> OffscreenContext::ReadPixels() {
  MakeCurrent();
  const auto rowBytes = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height_));
  // Pack alignment 1 and row length 0 fix the layout to rows of exactly width x 4 bytes, whatever
  // earlier code set. For 640 x 480 that gives 2560-byte rows and 1228800 bytes in all.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows start at the bottom.
  std::vector<std::uint8_t> row(rowBytes);
  // Rows are swapped from both ends towards the middle. With height 3, rows 0 and 2 swap and row 1
  // stays; with height 1 the loop does not run.
  for (std::size_t top = 0, bottom = static_cast<std::size_t>(height_) - 1; top < bottom;
       ++top, --bottom) {
    std::memcpy(row.data(), &pixels[top * rowBytes], rowBytes);
    std::memcpy(&pixels[top * rowBytes], &pixels[bottom * rowBytes], rowBytes);
    std::memcpy(&pixels[bottom * rowBytes], row.data(), rowBytes);
  }
  return pixels;
}

void OffscreenContext::ReadPixelsInto(std::uint8_t* pixels) {
  MakeCurrent();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

std::vector<std::uint8_t> OffscreenContext::RenderToImage(Renderer& renderer,
                                                          const TGLBaseSceneObject& sceneRoot,
                                                          const TGLCamera& camera,
                                                          const RenderOptions& options) {
  MakeCurrent();
  renderer.Render(sceneRoot, camera, width_, height_, options);
  return ReadPixels();
}

}  // namespace zelmor
