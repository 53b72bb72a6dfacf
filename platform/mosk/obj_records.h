// The records of an OBJ file (the lines after the header) for a list of meshes: checked and cut
// into chunks, then formatted on worker threads and written in order. WriteObjFile and
// ObjAssembly share them; not exported from the library.
#pragma once

#include "nurbs/on_mesh.h"
#include "platform/mosk/obj_file.h"

#include <atomic>
#include <string>
#include <vector>

#include <sys/types.h>

// A chunk: `count` records from record `record` of mesh `mesh` (0 is its "o" line, 1 to V its
// vertices, V + 1 to V + F its faces), whose vertex 0 has the file index `first_index`.
struct ObjChunk {
  int mesh;
  long long record;
  long long first_index;
  long long count;
};

// What is to be written: the counts and the chunks.
struct ObjRecordPlan {
  long long vertices = 0;
  long long faces = 0;
  std::vector<ObjChunk> chunks;
};

// Checks the meshes for what OBJ cannot carry (a coordinate that is not finite, a face index
// outside its mesh's vertices), on `threads` threads, and plans their records; the first vertex
// gets the file index `first_index` (1 for a file of its own). False with `error` naming `path`
// and the first fault in list order.
bool PlanObjRecords(const ON_ClassArray<ON_Mesh>& meshes, const std::string& path, int threads,
                    long long first_index, ObjRecordPlan& plan, std::string& error);

// Where the disk writes of a file stand: what is written so far, and up to where writeback was
// started. Writeback is started in steps (half of what was started before, between
// kObjFirstWritebackBytes and kObjWritebackBytes), so that the fsync at the end has little left
// to wait for, by a thread about to format a chunk, or by the one that wrote a chunk when no chunk
// is left to format (a small file's chunks all start at once). One for the whole file, however
// many writes make it. Only a hint: where it is not supported, fsync does all of it.
struct ObjWriteback {
  std::atomic<off_t> written{0};
  std::atomic<off_t> started{0};
};
// Starts the writeback of what was written since it was last started, when that is a step.
void StartObjWriteback(int fd, ObjWriteback& writeback);

// Notes an OBJ file written in full, for TakeObjFilesWritten.
void NoteObjFileWritten(ObjFileWritten written);

// Writes the planned records to `fd`, after `writeback.written` bytes of the file, which it
// counts on; mesh m is named "mesh<first_mesh_number + m>". 0, or the errno value of the first
// failed write; a user break seen before a chunk is written is ECANCELED.
int WriteObjRecords(const ON_ClassArray<ON_Mesh>& meshes, const ObjRecordPlan& plan,
                    int first_mesh_number, int threads, int fd, ObjWriteback& writeback);
