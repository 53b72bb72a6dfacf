// The one OpenGL 3.3 core renderer of the view, free of any window system: the window's widget
// and PNGOUT's surfaceless context both make their context current and call it. Faces are shaded
// with a light from over the viewer's shoulder and their visible edges drawn on them; lines,
// curves and points are drawn as wireframe; text is drawn flat, unshaded; each primitive's colour
// is the walk's (true colour or colour index, resolved).
#pragma once

#include "cadhost/view/scene.h"
#include "cadhost/view/view_state.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cadview {

class GlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DrawOptions {
  // While the view moves: the coarse stand-in instead of the full triangles.
  bool moving = false;
  // "What the export takes": entities of the converted kinds as they are, the rest dimmed, block
  // references and MESH entities with mesh content marked.
  bool exportPreview = false;
  bool axisTriad = false;  // X, Y and Z in the lower left corner
  // Drawn again on top in the highlight colour.
  std::span<const uint32_t> selected;
};

class Renderer {
 public:
  // Needs a current context of OpenGL 3.3 core or later; throws GlError when shaders or buffers
  // cannot be made.
  Renderer();
  // The context it was made in must be current.
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Hands the scene's geometry to the GPU and frees the CPU copy (the ranges stay).
  void setScene(Scene scene);
  const Scene& scene() const { return m_scene; }

  // Draws into the framebuffer bound now, of that size in pixels.
  void draw(const ViewState& view, int width, int height, const DrawOptions& options = {});

  // Bytes of buffers handed to the GPU.
  size_t gpuBytes() const { return m_gpuBytes; }
  // Returns once everything drawn so far is in the framebuffer (for benchmarks and pictures).
  static void waitForFrame();
  // The GL_RENDERER string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  static std::string rendererName();

 private:
  struct Gpu;
  std::unique_ptr<Gpu> m_gpu;
  Scene m_scene;
  size_t m_gpuBytes = 0;
};

// A framebuffer of its own (colour and depth) for drawing off the screen.
class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height);  // in the current context; throws GlError
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  void bind();
  int width() const { return m_width; }
  int height() const { return m_height; }
  // RGBA, 4 bytes a pixel, top row first.
  std::vector<uint8_t> readPixels();

 private:
  unsigned m_fbo = 0, m_colour = 0, m_depth = 0;
  int m_width, m_height;
};

}  // namespace cadview
