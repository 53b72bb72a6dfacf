// EGL without surfaces: the surfaceless platform's display, a context without a config, current
// with no draw or read surface.
#include "cadhost/view/surfaceless_context.h"

#include "cadhost/view/renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace cadview {
namespace {

// Call it straight after the call that failed: eglGetError gives the calling thread's last error
// and resets it to EGL_SUCCESS, so an EGL call in between would replace the code. A refused
// config, for one, reads 0x3005.
std::string eglFailure(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string("view: no OpenGL without a display: ") + what + " failed (EGL error " + code +
         ")";
}

}  // namespace

// The surfaceless display, initialised once for the process and never terminated: terminating
// unloads Mesa's driver, and contexts made later would load it again each time.
EGLDisplay surfacelessDisplay() {
  // A throw leaves the static uninitialised, so the next caller tries again; threads that arrive
  // during the first run wait for it.
  static const EGLDisplay display = [] {
    // An extension's function, so its address is asked for at run time.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw GlError(eglFailure("eglGetPlatformDisplayEXT lookup"));
    const EGLDisplay d =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) throw GlError(eglFailure("the surfaceless display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) throw GlError(eglFailure("eglInitialize"));
    return d;
  }();
  return display;
}

struct SurfacelessContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

SurfacelessContext::SurfacelessContext() : m_egl(std::make_unique<Egl>()) {
  Egl& e = *m_egl;
  e.display = surfacelessDisplay();
  // The bound API is per thread and starts as OpenGL ES; eglCreateContext makes a context for
  // whichever is bound, so this comes first.
  if (!eglBindAPI(EGL_OPENGL_API)) throw GlError(eglFailure("eglBindAPI(OpenGL)"));
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  e.context = eglCreateContext(e.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (e.context == EGL_NO_CONTEXT) throw GlError(eglFailure("an OpenGL 3.3 core context"));
  makeCurrent();
}

SurfacelessContext::~SurfacelessContext() {
  // Released first, since EGL puts off destroying a context while it is current. This releases
  // only the calling thread's context; the display stays, being shared by the process.
  eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(m_egl->display, m_egl->context);
}

// Binds on the calling thread only. Without surfaces the default framebuffer is incomplete, so a
// framebuffer object must be bound before drawing.
void SurfacelessContext::makeCurrent() {
  if (!eglMakeCurrent(m_egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_egl->context))
    throw GlError(eglFailure("eglMakeCurrent"));
}

}  // namespace cadview
