// Test helpers shared by the conversion and export tests: mesh snapshots, typed opens, a command
// that runs a test body inside the host, and counted fakes of host objects.
#pragma once

#include "cadhost/runtime/testing.h"
#include "host/host.h"
#include "nurbs/on_mesh.h"

#include <array>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace vt {

using cad::Point3;

// One face as the coordinates of its corners in order: three for a triangle, four for a quad.
using Corner = std::array<float, 3>;
using FaceCorners = std::vector<Corner>;

inline Corner C(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}
inline Corner C(const Point3& p) { return C(p.x, p.y, p.z); }

inline std::vector<FaceCorners> FacesOf(const ON_Mesh& mesh) {
  std::vector<FaceCorners> faces;
  for (const ON_MeshFace& f : mesh.m_F) {
    FaceCorners corners;
    const int n = f.IsTriangle() ? 3 : 4;
    for (int k = 0; k < n; ++k) {
      const ON_3fPoint& v = mesh.m_V[f.vi[k]];
      corners.push_back({v.x, v.y, v.z});
    }
    faces.push_back(corners);
  }
  return faces;
}

inline std::vector<std::array<int, 4>> IndicesOf(const ON_Mesh& mesh) {
  std::vector<std::array<int, 4>> faces;
  for (const ON_MeshFace& f : mesh.m_F) faces.push_back({f.vi[0], f.vi[1], f.vi[2], f.vi[3]});
  return faces;
}

inline std::vector<Corner> VerticesOf(const ON_Mesh& mesh) {
  std::vector<Corner> vertices;
  for (const ON_3fPoint& v : mesh.m_V) vertices.push_back({v.x, v.y, v.z});
  return vertices;
}

template <class T>
OdSmartPtr<T> OpenAs(OdDbObjectId id) {
  const OdDbObjectPtr object = id.safeOpenObject(OdDb::kForRead, false);
  return OdSmartPtr<T>(object);
}

// A command whose execution is the test's body; run it with cadrt::executeCommand.
class BodyCommand : public OdStaticRxObject<OdEdCommand> {
 public:
  explicit BodyCommand(std::function<void(OdEdCommandContext*)> body) : m_body(std::move(body)) {}
  OdString groupName() const override { return OdString(u"Vantril Tests"); }
  OdString globalName() const override { return OdString(u"RunBody"); }
  void execute(OdEdCommandContext* context) override { m_body(context); }

 private:
  std::function<void(OdEdCommandContext*)> m_body;
};

// Runs `body` with the drawing user IO of a fresh command context on `db`.
inline void WithUserIO(cadrt::Database& db, const std::function<void(OdDbUserIOPtr)>& body) {
  BodyCommand command([&](OdEdCommandContext* context) {
    const OdDbCommandContextPtr drawing(context);
    body(OdDbUserIOPtr(drawing->userIO()));
  });
  cadrt::executeCommand(&command, &db);
}

// The parts every fake host object needs; `refs` counts the references handed out.
template <class Base>
class Fake : public Base {
 public:
  long refs = 0;
  void addRef() override { ++refs; }
  void release() override { --refs; }
  OdDbObjectId objectId() const override { return OdDbObjectId(); }
  OdDbObjectId ownerId() const override { return OdDbObjectId(); }
  OdDbDatabase* database() const override { return nullptr; }
  bool isErased() const override { return false; }
  OdUInt64 handle() const override { return 0; }
  OdString layer() const override { return OdString(u"0"); }
};

// A 3D face whose corners come from a function (which may throw).
class FakeFace : public Fake<OdDbFace> {
 public:
  std::function<void(int, OdGePoint3d&)> corner;
  void getVertexAt(int index, OdGePoint3d& point) const override { corner(index, point); }
  bool isEdgeVisibleAt(int) const override { return true; }
};

// An iterator over given ids that throws `fault` (when set) on the step from position `faultAt`.
class FakeIterator : public OdDbObjectIterator {
 public:
  std::vector<OdDbObjectId> ids;
  size_t at = 0;
  long refs = 0;
  size_t faultAt = static_cast<size_t>(-1);
  std::function<void()> fault;

  void addRef() override { ++refs; }
  void release() override { --refs; }
  void start(bool atBeginning, bool) override { at = atBeginning ? 0 : ids.size(); }
  bool done() const override { return at >= ids.size(); }
  OdDbObjectId objectId() const override { return done() ? OdDbObjectId() : ids[at]; }
  void step(bool, bool) override {
    if (at == faultAt && fault) fault();
    ++at;
  }
};

// A polygon mesh of given sizes whose vertices are the given ids (any objects).
class FakePolygonMesh : public Fake<OdDbPolygonMesh> {
 public:
  int m = 0, n = 0;
  bool closedM = false, closedN = false;
  FakeIterator* iterator = nullptr;
  OdInt16 mSize() const override { return static_cast<OdInt16>(m); }
  OdInt16 nSize() const override { return static_cast<OdInt16>(n); }
  bool isMClosed() const override { return closedM; }
  bool isNClosed() const override { return closedN; }
  OdDbObjectIteratorPtr vertexIterator() const override { return OdDbObjectIteratorPtr(iterator); }
};

// A polyface with given counts whose entries are the given ids.
class FakePolyFaceMesh : public Fake<OdDbPolyFaceMesh> {
 public:
  int vertices = 0, faces = 0;
  FakeIterator* iterator = nullptr;
  OdInt16 numVertices() const override { return static_cast<OdInt16>(vertices); }
  OdInt16 numFaces() const override { return static_cast<OdInt16>(faces); }
  OdDbObjectIteratorPtr vertexIterator() const override { return OdDbObjectIteratorPtr(iterator); }
};

}  // namespace vt
