// Appending the parts of an exploded entity to model space: a block entity copied through a
// placement, and the 3D faces of polyface, polygon and subdivision meshes. Each new entity gets
// the next handle; everything goes through the database's sink.
#pragma once

#include "cadhost/runtime/affine.h"
#include "cadhost/runtime/runtime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cadrt {

struct EntityRecord;

class EntityCopier {
 public:
  // firstHandle: a handle no entity of db has; later ones count up from it.
  EntityCopier(Database& db, uint64_t firstHandle) : m_db(db), m_nextHandle(firstHandle) {}

  // A colour as entities carry it: group 62 (0 by block, 256 by layer) and group 420 (-1 none).
  struct Look {
    int colour = 256;
    int32_t trueColour = -1;
  };

  // Copies entity (of a block) to model space, its geometry placed by m. An entity on layer 0
  // goes to referenceLayer (an index of the drawing's layer names); one by block (without a true
  // colour) takes referenceLook, the reference's colour as the view draws it, so that it looks
  // as it did inside the reference; every other keeps its own.
  void copy(uint32_t entity, const Affine& m, uint16_t referenceLayer, Look referenceLook);

  // One 3D face per usable face record, on the mesh's layer and in its colour. A negative vertex
  // number hides the edge that starts at that corner. Records with fewer than three usable corners
  // are skipped and counted in a warning.
  void explodePolyFaceMesh(uint32_t entity, std::vector<std::string>& warnings);
  // One 3D face per grid cell, (m, n) -> (m+1, n) -> (m+1, n+1) -> (m, n+1), closed sides wrapping.
  // The mesh must hold exactly M x N vertices.
  void explodePolygonMesh(uint32_t entity);
  // One 3D face per face of up to four corners, a fan of triangles from the first corner for more.
  // A smoothed mesh (level above 0) explodes its base cage, with a warning.
  void explodeSubDMesh(uint32_t entity, std::vector<std::string>& warnings);

  size_t created() const { return m_created; }

 private:
  // The fields of the next entity made: its type, the next handle, the layer, m_look's colour.
  cad::EntityCommon common(std::string_view dxfType, uint16_t layer);
  // The entity's own colour.
  Look lookOf(uint32_t entity) const;
  // The kinds whose copy takes more than a few lines.
  void copySolid(const EntityRecord& r, const Affine& m, uint16_t layer);
  void copyText(const EntityRecord& r, const Affine& m, uint16_t layer);
  void copyPolyline(const EntityRecord& r, const Affine& m, uint16_t layer);
  void copyLwPolyline(const EntityRecord& r, const Affine& m, uint16_t layer);
  void copyInsert(const EntityRecord& r, const Affine& m, uint16_t layer);
  void addFace(uint16_t layer, const cad::Point3& a, const cad::Point3& b, const cad::Point3& c,
               const cad::Point3& d, int invisibleEdges);
  // A circle, arc or ellipse whose curve is centre + cos t * u + sin t * v for t in start..end.
  void addConic(uint16_t layer, bool keepEllipse, bool fullCurve, const cad::Point3& centre,
                const Vec3& u, const Vec3& v, double start, double end);

  Database& m_db;
  uint64_t m_nextHandle;
  size_t m_created = 0;
  Look m_look;                                  // of the entities made next
  std::vector<cad::Point3> m_points;            // scratch, reused
  std::vector<uint32_t> m_offsets;              // scratch, reused
  std::vector<cad::PolylineVertex> m_vertices;  // scratch, reused
};

}  // namespace cadrt
