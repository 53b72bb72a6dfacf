// An OpenGL 3.3 core context with no window and no display server: EGL's surfaceless platform
// (Mesa's, with its software renderer where there is no GPU). For PNGOUT in the terminal host and
// for tests. Drawing goes to framebuffers of the caller's (OffscreenTarget).
#pragma once

#include <memory>
#include <string>

namespace cadview {

class SurfacelessContext {
 public:
  // Makes the context and makes it current on this thread; throws GlError saying what EGL
  // refused.
  SurfacelessContext();
  ~SurfacelessContext();
  SurfacelessContext(const SurfacelessContext&) = delete;
  SurfacelessContext& operator=(const SurfacelessContext&) = delete;
  void makeCurrent();

 private:
  struct Egl;
  std::unique_ptr<Egl> m_egl;
};

}  // namespace cadview
