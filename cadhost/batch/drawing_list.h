// The drawings a batch takes: found under the paths given, in a stable order, each with the OBJ
// path it gets under the output folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cadbatch {

struct BatchDrawing {
  std::string path;      // as found: the PATH given, then the path below it ("plans/a/house.dxf")
  std::string relative;  // below its PATH ("a/house.dxf"; a PATH that is a file: its name)
  std::string obj;       // FOLDER/a/house.obj; empty until placed
  std::string refused;   // why it is not exported (two drawings for one OBJ); empty: it runs
};

struct FoundDrawings {
  // Sorted by path, bytewise. What cannot be read is one too, refused with the reason: a folder
  // below a PATH that cannot be read ("plans/locked/"), a link named ".dxf" (or ".dwg") to nothing
  // or to no regular file, a FIFO, socket or device named so.
  std::vector<BatchDrawing> drawings;
  std::vector<std::string> errors;    // a PATH that does not exist, or cannot be read
  std::vector<std::string> warnings;  // paths that reach the same file as another, merged
};

// Folders are searched recursively for files ending in ".dwg" or ".dxf" in any letter case (folder
// links below a PATH are not followed, so a loop of links cannot make the search endless; links to
// files are); a PATH that is a file is taken whatever its name. A file reached by several paths
// is taken once, by the path that sorts first, and the others are named in a warning.
FoundDrawings findDrawings(const std::vector<std::string>& paths);

// "a/house.dxf" -> "a/house.obj"; "a/house" -> "a/house.obj".
std::string objPathFor(const std::string& relative);

// Sets each drawing's obj under `folder` (a refused one gets none); two or more drawings that
// would give the same OBJ are all refused, each naming the others, so that neither overwrites the
// other's.
void placeOutputs(std::vector<BatchDrawing>& drawings, const std::string& folder);

// The first symbolic link on the way from `folder` down to `file` (a folder below `folder`, or
// `file` itself), which writing `file` would follow out of the output tree; empty when there is
// none. `folder` itself may be a link: the person named it.
std::string linkOnTheWay(const std::string& folder, const std::string& file);

// The K-th (1-based) of every N: indices K-1, K-1+N, ...
std::vector<BatchDrawing> takeShard(const std::vector<BatchDrawing>& drawings, int k, int n);

}  // namespace cadbatch
