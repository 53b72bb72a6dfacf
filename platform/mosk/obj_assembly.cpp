// ObjAssembly: the parts of one OBJ file written into one temporary, the MTL into another, both
// renamed over their targets together.
#include "platform/mosk/obj_assembly.h"

#include "platform/files/replace_file.h"
#include "platform/files/replace_together.h"
#include "platform/mosk/obj_file.h"
#include "platform/mosk/obj_records.h"
#include "platform/text/quoted.h"
#include "platform/threads/worker_threads.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace {

// Builds one OBJ file from successive appends. begin() opens the temporaries and writes the
// header, startPart() sets the names for what follows, append() plans and writes records, and
// commit() adds the counts and the MTL, ends the route and replaces the targets. Running totals in
// State carry mesh and vertex numbering from one append to the next, and a failed append bars
// later ones and the commit. The route, one path and assembly for the process under its own lock,
// is how a writer that knows only a path finds the assembly.
std::mutex& RouteLock() {
  static std::mutex lock;
  return lock;
}
// The assembly is not owned; a null one means that nothing is routed.
struct Route {
  std::string path;
  ObjAssembly* assembly = nullptr;
};
Route& CurrentRoute() {
  static Route route;
  return route;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PutFloat(std::string& text, float value) {
  char number[32];
  text += ' ';
  text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
}

}  // namespace

struct ObjAssembly::State {
  std::string obj_path, mtl_path;
  PendingFile obj, mtl;
  bool with_materials = false;
  bool failed = false;
  ObjWriteback writeback;  // written: the bytes of the OBJ so far
  long long meshes = 0, vertices = 0, faces = 0, appends = 0;
  std::string group, material;                  // of the next part
  std::string written_group, written_material;  // the last ones written
  bool any_group_written = false, any_material_written = false;

  // The failure of a write to the OBJ, as WriteObjFile says it.
  std::string WriteFailure(int failure) const {
    // ECANCELED is the code append() and commit() use for a user break, so it gets its own wording
    // instead of the system's message.
    return failure == ECANCELED ? "write to " + Quoted(obj_path) + " cancelled by the user"
                                : "write to " + Quoted(obj_path) +
                                      " failed: " + std::system_category().message(failure);
  }
  // Returns 0 or an errno value. Bytes are counted only after a full write, since
  // StartObjWriteback measures its steps from this count.
  int Write(const std::string& text) {
    const int failure = WriteAll(obj.fd(), text);
    if (failure == 0) writeback.written.fetch_add(static_cast<off_t>(text.size()));
    return failure;
  }
};

ObjAssembly::ObjAssembly() : state_(std::make_unique<State>()) {}

ObjAssembly::~ObjAssembly() {
  // A route still leading here would hand later writers a dangling pointer.
  if (AssemblyRoutedAt(state_->obj_path) == this) RouteWritesToAssembly({}, nullptr);
}

bool ObjAssembly::begin(const std::string& objPath, const std::string& mtlPath,
                        std::string& error) {
  State& s = *state_;
  s.obj_path = objPath;
  s.mtl_path = mtlPath;
  s.with_materials = !mtlPath.empty();
  if (!s.obj.open(objPath, 0666, error)) return false;
  if (s.with_materials && !s.mtl.open(mtlPath, 0666, error)) return false;
  std::string header = "# Wavefront OBJ file written by MoskLib80U\n";
  if (s.with_materials) header += "mtllib " + FileNameOf(mtlPath) + "\n";
  if (const int failure = s.Write(header)) {
    error = s.WriteFailure(failure);
    s.failed = true;
    return false;
  }
  return true;
}

void ObjAssembly::startPart(std::string group, std::string material) {
  // Only remembered here: the lines are written by the next append(), so a part without one leaves
  // no trace in the file.
  state_->group = std::move(group);
  state_->material = std::move(material);
}

bool ObjAssembly::append(const ON_ClassArray<ON_Mesh>& meshes, std::string& error) {
  State& s = *state_;
  // Counted before the checks, so a refused or failed append still shows that the write arrived
  // here.
  ++s.appends;
  if (s.failed || s.obj.fd() < 0) {
    error = "cannot write " + Quoted(s.obj_path) + ": an earlier part failed";
    return false;
  }
  // A small part (most parts of a drawing of many layers) is worth no threads.
  const int threads = meshes.Count() > 1024 ? GetWorkerThreadCount() : 1;
  ObjRecordPlan plan;
  // Indices are 1-based across the file: after parts with 8 vertices in all, the next part's first
  // vertex is 9. Planning also checks the meshes, so a bad one is found before this part's lines
  // are written.
  if (!PlanObjRecords(meshes, s.obj_path, threads, s.vertices + 1, plan, error)) {
    s.failed = true;
    return false;
  }
  std::string lines;
  const bool new_group = !s.group.empty() && (!s.any_group_written || s.group != s.written_group);
  if (new_group) {
    lines += "g " + s.group + "\n";
    s.written_group = s.group;
    s.any_group_written = true;
  }
  // Parts (A, red), (A, red), (B, red) give "g A" and "usemtl red", then nothing, then "g B" and
  // "usemtl red" again.
  if (s.with_materials && !s.material.empty() &&
      (new_group || !s.any_material_written || s.material != s.written_material)) {
    lines += "usemtl " + s.material + "\n";
    s.written_material = s.material;
    s.any_material_written = true;
  }
  int failure = UserBreakRaised() ? ECANCELED : s.Write(lines);
  if (failure == 0) {
    // Chosen by chunks, not meshes: a single large mesh can fill many chunks and then gains from
    // threads.
    const int parallel = plan.chunks.size() > 1 ? GetWorkerThreadCount() : 1;
    failure = WriteObjRecords(meshes, plan, static_cast<int>(s.meshes + 1), parallel, s.obj.fd(),
                              s.writeback);
  }
  if (failure != 0) {
    error = s.WriteFailure(failure);
    s.failed = true;
    return false;
  }
  // Parts too small to start the writeback themselves add up to steps that are started here.
  StartObjWriteback(s.obj.fd(), s.writeback);
  // Advanced only once the records are written, as the next append numbers from these totals:
  // after 3 meshes it starts at "mesh4".
  s.meshes += meshes.Count();
  s.vertices += plan.vertices;
  s.faces += plan.faces;
  return true;
}

bool ObjAssembly::commit(const std::vector<Material>& materials, std::string& error) {
  State& s = *state_;
  if (s.failed || s.obj.fd() < 0) {
    error = "cannot write " + Quoted(s.obj_path) + ": an earlier part failed";
    return false;
  }
  // The counts close the file because the totals are known only after the last part.
  char counts[160];
  std::snprintf(counts, sizeof counts, "# meshes: %lld\n# vertices: %lld\n# faces: %lld\n",
                s.meshes, s.vertices, s.faces);
  if (const int failure = UserBreakRaised() ? ECANCELED : s.Write(counts)) {
    error = s.WriteFailure(failure);
    return false;
  }
  std::vector<PendingFile*> files{&s.obj};
  if (s.with_materials) {
    std::string text = "# Wavefront MTL file written by MoskLib80U\n";
    for (const Material& m : materials) {
      text += "newmtl " + m.name + "\nKd";
      PutFloat(text, m.red);
      PutFloat(text, m.green);
      PutFloat(text, m.blue);
      text += "\n";
    }
    if (const int failure = WriteAll(s.mtl.fd(), text)) {
      error =
          "write to " + Quoted(s.mtl_path) + " failed: " + std::system_category().message(failure);
      return false;
    }
    files.push_back(&s.mtl);
  }
  // Ended before the files are replaced, so a later write to this path no longer appends here,
  // even if the replacement fails.
  if (AssemblyRoutedAt(s.obj_path) == this) RouteWritesToAssembly({}, nullptr);
  if (!CommitFilesTogether(files, error)) return false;
  // Noted once for the whole file with its totals, and only after the replacement succeeded; the
  // appends note nothing themselves.
  NoteObjFileWritten({s.obj_path, s.meshes, s.vertices, s.faces});
  return true;
}

long long ObjAssembly::meshCount() const { return state_->meshes; }
long long ObjAssembly::vertexCount() const { return state_->vertices; }
long long ObjAssembly::faceCount() const { return state_->faces; }
long long ObjAssembly::appendCount() const { return state_->appends; }

void RouteWritesToAssembly(const std::string& utf8Path, ObjAssembly* assembly) {
  const std::lock_guard<std::mutex> hold(RouteLock());
  // Path and assembly change together under the lock, so a lookup cannot pair one route's path
  // with another's assembly. A new route displaces the previous one.
  CurrentRoute() = assembly ? Route{utf8Path, assembly} : Route{};
}

ObjAssembly* AssemblyRoutedAt(const std::string& utf8Path) {
  const std::lock_guard<std::mutex> hold(RouteLock());
  const Route& route = CurrentRoute();
  return route.assembly && route.path == utf8Path ? route.assembly : nullptr;
}
