// One OBJ file assembled from many writes, each a part with its group and material, and the MTL
// file of the materials beside it; both replace their files together.
#pragma once

#include "nurbs/on_mesh.h"
#include "platform/mosk/mosk_api.h"

#include <memory>
#include <string>
#include <vector>

// A host that runs a module's export once per part of a drawing (a layer, a run of one colour)
// routes the module's writes here (RouteWritesToAssembly): WriteObjFile, and so
// MoskOBJ::MeshToOBJ, for the routed path appends the meshes to the assembly instead of writing
// a file. Before a part's meshes come its "g" line when its group differs from the one written
// last, and its "usemtl" line after a "g" line or when its material differs. The meshes keep an
// object each ("o meshN", N counted across the whole file) and the face indices count across the
// file, as in a file written at once. Nothing replaces the files at the OBJ's and the MTL's paths
// until commit(), which replaces both together (CommitFilesTogether, platform/files); an assembly
// destroyed without it leaves them as they were.
//
// The file: the writer's comment line, "mtllib NAME" (the MTL's file name, when there is one),
// the parts, then comment lines with the mesh, vertex and face counts. The MTL: one "newmtl NAME"
// with "Kd R G B" a material, in the order given.
class MOSK_API ObjAssembly {
 public:
  struct Material {
    std::string name;
    float red = 0, green = 0, blue = 0;  // 0 to 1
  };

  ObjAssembly();
  ~ObjAssembly();
  ObjAssembly(const ObjAssembly&) = delete;
  ObjAssembly& operator=(const ObjAssembly&) = delete;

  // Starts the temporaries for the OBJ at `objPath` and, unless `mtlPath` is empty, the MTL
  // there (the OBJ's "mtllib" names it by its file name, so it belongs in the OBJ's folder).
  // False with `error` ("cannot create '/x/y.obj': Permission denied").
  bool begin(const std::string& objPath, const std::string& mtlPath, std::string& error);
  // The group and material of the meshes appended next; empty: none. The names are written as
  // given: the caller makes them fit an OBJ line (no white space, no line end).
  void startPart(std::string group, std::string material);
  // Appends the meshes as WriteObjFile would write them; false with `error` as WriteObjFile
  // gives it (naming the OBJ's path). After a failure the assembly can only be dropped.
  bool append(const ON_ClassArray<ON_Mesh>& meshes, std::string& error);
  // Writes the MTL with `materials` and the OBJ's counts, then replaces both files together.
  bool commit(const std::vector<Material>& materials, std::string& error);

  long long meshCount() const;
  long long vertexCount() const;
  long long faceCount() const;
  // How many appends there were, for a caller that checks that a write reached it.
  long long appendCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// While routed, a write of `utf8Path` (exactly that text) goes to `assembly`; a null assembly
// ends the routing. One route at a time for the process; the caller keeps the assembly alive
// while it is routed.
MOSK_API void RouteWritesToAssembly(const std::string& utf8Path, ObjAssembly* assembly);
// The assembly routed at `utf8Path`, or null.
MOSK_API ObjAssembly* AssemblyRoutedAt(const std::string& utf8Path);
