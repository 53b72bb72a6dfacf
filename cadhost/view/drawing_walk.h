// A drawing's model space as primitives: every visible entity as triangles (with which of their
// edges show), segments and points in world coordinates, block references walked through their
// blocks (nested, every MINSERT copy) with their placement, colours resolved to red, green and
// blue (a true colour before the colour index).
// The renderer's buffers and the picking tests are both fed by this one walk, so what a click
// hits is exactly what is drawn.
#pragma once

#include "cadhost/runtime/block_table.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/view/aci_colours.h"

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace cadview {

// How a primitive is drawn: its colour and flags.
struct Style {
  Rgb colour{255, 255, 255};
  uint8_t flags = 0;
};
namespace style {
// Triangle edges that do not show: a to b, b to c, c to a.
constexpr uint8_t kHiddenAB = 1, kHiddenBC = 2, kHiddenCA = 4;
constexpr uint8_t kHiddenEdges = 7;
// The entity is of a kind the export converts (3D face, 2D solid, polyface or polygon mesh).
constexpr uint8_t kExported = 8;
// A block reference or MESH whose mesh content the export only takes once it is exploded.
constexpr uint8_t kMarked = 16;
// Drawn in its own colour, without shading or edges (text).
constexpr uint8_t kFlat = 32;
}  // namespace style

class PrimitiveSink {
 public:
  virtual ~PrimitiveSink() = default;
  virtual void triangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c,
                        Style style) = 0;
  virtual void segment(const glm::dvec3& a, const glm::dvec3& b, Style style) = 0;
  virtual void point(const glm::dvec3& p, Style style) = 0;
};

class DrawingWalker {
 public:
  // chordTolerance: how far (model units) a tessellated curve may stray from the true one.
  DrawingWalker(const cadrt::Database& db, double chordTolerance);

  const cadrt::Database& database() const { return m_db; }
  // Entities are numbered as the database stores them; model-space ones are walked.
  uint32_t entityCount() const { return static_cast<uint32_t>(m_store.records.size()); }
  bool inModelSpace(uint32_t entity) const { return m_store.inModelSpace(entity); }
  // Feeds the primitives of a model-space entity to sink; nothing for entities that are hidden
  // (off or frozen layers), not drawn (unknown types) or not in model space.
  void walk(uint32_t entity, PrimitiveSink& sink) const;

 private:
  struct Context;
  struct LayerLook {
    Rgb colour{255, 255, 255};
    bool hidden = false;  // off or frozen
    bool frozen = false;
  };
  void walkEntity(uint32_t entity, const Context& context, PrimitiveSink& sink) const;
  void walkReference(uint32_t entity, uint16_t layer, Style style, const Context& context,
                     PrimitiveSink& sink) const;
  void walkCurve(const glm::dvec3& centre, const glm::dvec3& xAxis, const glm::dvec3& yAxis,
                 double start, double sweep, const Context& context, Style style,
                 PrimitiveSink& sink) const;
  int segmentsFor(double radius, double sweep, const Context& context) const;
  void walkText(const cadrt::TextRecord& text, const Context& context, Style style,
                PrimitiveSink& sink) const;
  bool blockHoldsMesh(uint32_t block) const { return m_blockMesh[block] != 0; }

  const cadrt::Database& m_db;
  const cadrt::DrawingStore& m_store;
  cadrt::BlockTable m_blocks;
  std::vector<LayerLook> m_layers;   // by layer index
  std::vector<uint8_t> m_blockMesh;  // by block: holds mesh entities at any depth
  double m_tolerance;
};

}  // namespace cadview
