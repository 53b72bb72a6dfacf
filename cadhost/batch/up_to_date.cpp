// Whether a drawing needs exporting again, from the stamp beside its OBJ.
#include "cadhost/batch/up_to_date.h"

#include "cadhost/batch/file_hash.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace cadbatch {
namespace {

// 2: the files' device and inode too, as the worker saw them.
constexpr char kMagic[] = "cadbatch stamp 2";

// Splits at the last slash: "out/a.obj" gives "out" and "a.obj", "/a.obj" gives "/" and "a.obj",
// and a bare "a.obj" gives "." as its folder.
std::pair<std::string, std::string> splitFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::string stampPathFor(const std::string& obj) {
  const auto [folder, name] = splitFolder(obj);
  // ".NAME.cadbatch" and its temporary ".NAME.cadbatch.XXXXXX" must fit a file name's 255 bytes;
  // a longer NAME is kept by its first 200 bytes and a hash of the whole.
  constexpr size_t kNameMax = 255, kAround = 1 + sizeof ".cadbatch" - 1 + 7;
  // kAround comes to 17, so a name of up to 238 bytes is kept whole. The hash keeps apart long
  // names that share their first 200 bytes.
  const std::string stamped =
      name.size() + kAround <= kNameMax ? name : name.substr(0, 200) + "." + shortHashOf(name);
  // Both "a.obj" and "./a.obj" split to the folder ".", so the search for a slash tells them apart
  // and a bare name gets a bare stamp path.
  return (folder == "." && obj.find('/') == std::string::npos ? "" : folder + "/") + "." + stamped +
         ".cadbatch";
}

std::optional<Stamp> upToDate(const std::string& drawing, const std::string& obj,
                              const std::string& options) {
  std::ifstream in(stampPathFor(obj), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  // magic, outcome, drawing state, obj state, counts, then the options to the end
  std::istringstream lines(text);
  std::string magic, outcome, drawingLine, objLine, counts;
  if (!std::getline(lines, magic) || magic != kMagic || !std::getline(lines, outcome) ||
      !std::getline(lines, drawingLine) || !std::getline(lines, objLine) ||
      !std::getline(lines, counts))
    return std::nullopt;
  // The options span several lines, so they come last and are taken byte for byte to the end of
  // the file.
  std::string recordedOptions((std::istreambuf_iterator<char>(lines)), {});
  if (recordedOptions != options) return std::nullopt;
  const auto drawingState = identityOf(drawing);
  // Identities are compared as text, so a change to what describeIdentity prints makes existing
  // stamps stale.
  if (!drawingState || drawingLine != "drawing " + describeIdentity(*drawingState))
    return std::nullopt;
  Stamp stamp;
  stamp.options = options;
  if (!parseOutcome(outcome, stamp.outcome)) return std::nullopt;
  if (stamp.outcome == Outcome::Exported) {
    const auto objState = identityOf(obj);
    // Equal times count as stale: an OBJ must be strictly newer than its drawing.
    if (!objState || objLine != "obj " + describeIdentity(*objState) ||
        objState->mtimeNs <= drawingState->mtimeNs)
      return std::nullopt;
  } else if (stamp.outcome != Outcome::NoMeshes) {
    return std::nullopt;
  }
  std::istringstream numbers(counts);
  numbers >> stamp.meshes >> stamp.faces;
  return stamp;
}

bool writeStamp(const std::string& obj, const Stamp& stamp, const FileIdentity& drawingRead,
                const std::optional<FileIdentity>& objWritten) {
  if (stamp.outcome == Outcome::Exported && !objWritten) return false;
  // The placeholder keeps the counts on the fifth line, where upToDate reads them; for NoMeshes it
  // does not compare this line.
  const std::string objLine =
      stamp.outcome == Outcome::Exported ? "obj " + describeIdentity(*objWritten) : "obj -";
  const std::string text = std::string(kMagic) + "\n" + std::string(outcomeName(stamp.outcome)) +
                           "\ndrawing " + describeIdentity(drawingRead) + "\n" + objLine + "\n" +
                           std::to_string(stamp.meshes) + " " + std::to_string(stamp.faces) + "\n" +
                           stamp.options;
  const std::string path = stampPathFor(obj);
  // The temporary lies in the stamp's own folder, so the rename stays within one file system and
  // replaces an older stamp in one step.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close comes first in the condition so that the descriptor is released even after a failed or
  // short write.
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace cadbatch
