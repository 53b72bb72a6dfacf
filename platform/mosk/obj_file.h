// Writing a list of meshes as one Wavefront OBJ file, atomically.
#pragma once

#include "nurbs/on_mesh.h"
#include "platform/mosk/mosk_api.h"

#include <cstddef>
#include <string>
#include <vector>

// Writes `meshes` to the OBJ file at `utf8Path`: a comment header with the writer's name and the
// counts, then per mesh in list order an object "o meshN" (N from 1) with its vertices ("v x y z",
// each the shortest text that reads back as the same float) and its faces ("f" with 1-based
// indices counted across the file: three for a triangle, four for a quad). An empty mesh gives
// an object without records.
//
// The text is formatted in chunks on GetWorkerThreadCount() threads (platform/threads) and written
// in order, one chunk at a time, by whichever of them is free, the same bytes for any thread count,
// into a temporary file beside the target, flushed to disk and renamed over the target only when
// all of it was written; on failure the temporary file is removed and an existing file at the path
// is left as it was. A user break (user_break.h) seen before a chunk is written fails the write in
// the same way: "write to '/x/y.obj' cancelled by the user". A new file gets the mode that the
// umask allows; a replaced file keeps its permission bits. A path that is a symbolic link to a file
// replaces that file and keeps the link.
//
// Meshes are checked before anything is written: a face index outside its mesh's vertices or a
// coordinate that is not finite (which OBJ cannot express) fails the write.
//
// Returns true on success; false with `error` set to what failed and where, for example
// "cannot create '/x/y.obj': Permission denied" or
// "write to '/x/y.obj' failed: No space left on device".
MOSK_API bool WriteObjFile(const ON_ClassArray<ON_Mesh>& meshes, const std::string& utf8Path,
                           std::string& error);

// What WriteObjFile wrote, for the host that runs its caller: the host learns what a command
// wrote from these values, not from the file's header or the command's printed words.
struct ObjFileWritten {
  std::string path;  // as given to WriteObjFile
  long long meshes = 0;
  long long vertices = 0;
  long long faces = 0;
};
// The OBJ files written in full since the last call, in the order written (the latest
// kMaxObjFilesNoted when more went unasked for); the list is empty afterwards.
MOSK_API std::vector<ObjFileWritten> TakeObjFilesWritten();
inline constexpr std::size_t kMaxObjFilesNoted = 64;

// The records (lines after the header) that make one piece of formatting work. The cut depends on
// the meshes alone, never on the thread count; tests place meshes across it.
// 8192 records are some 240 KB of text: small enough that a buffer for each thread stays a sliver
// of the meshes' memory, large enough that handing chunks between threads costs little.
inline constexpr long long kObjChunkRecords = 8192;

// The steps in which the disk writes of what is written so far are started, while the rest is
// formatted and written, so that the flush at the end has little left to wait for. The steps grow
// from the first to the largest, each half of what was started before it: a small file (1.5 MB
// for 10,000 faces, whose flush was a fifth of the whole run) starts its disk writes after its
// first chunk, a large one makes few calls.
inline constexpr long long kObjFirstWritebackBytes = 256 << 10;
inline constexpr long long kObjWritebackBytes = 8 << 20;
