// The drawings a batch takes and the OBJ path each gets.
#include "cadhost/batch/drawing_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace cadbatch {
namespace {

// A drawing's name: ".dwg" or ".dxf" in any letter case.
bool endsWithDrawingSuffix(const std::string& name) {
  // Four characters are enough, so a file named just ".dxf" passes; with fewer, the start given to
  // substr would wrap round to a huge number.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".dxf" || tail == ".dwg";
}

// A base of "." is dropped, so searching "." gives "a/house.dxf" and not "./a/house.dxf". A base
// that already ends in a slash, as "/" does, gets no second one.
std::string joinPath(const std::string& base, const std::string& relative) {
  if (base.empty() || base == ".") return relative;
  return base.back() == '/' ? base + relative : base + "/" + relative;
}

// What a file that is no drawing is, for the message that says why it is left out.
std::string kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISDIR(mode)) return "a folder";
  return "not a regular file";
}

// Collects in two stages. take files a readable drawing under its device and inode, while refuse
// puts an unreadable one straight into `found`; merge then moves one drawing per file from byFile
// into `found`. merge belongs after the last path and runs once, since a second run would add the
// same drawings again.
struct Walk {
  FoundDrawings& found;
  // The drawings by the file they are (device, inode), each with every path that reaches it.
  std::map<std::pair<dev_t, ino_t>, std::vector<BatchDrawing>> byFile;

  void take(const std::string& path, const std::string& relative, const struct stat& info) {
    byFile[{info.st_dev, info.st_ino}].push_back({path, relative, "", ""});
  }
  void refuse(const std::string& path, const std::string& relative, std::string why) {
    found.drawings.push_back({path, relative, "", std::move(why)});
  }

  // An entry named ".dwg" or ".dxf" that lstat says is `link`.
  void consider(const std::string& path, const std::string& relative, const struct stat& link) {
    if (S_ISREG(link.st_mode)) return take(path, relative, link);
    if (!S_ISLNK(link.st_mode)) {
      return refuse(path, relative, "not read: " + kindOf(link.st_mode) + ", not a drawing file");
    }
    // The error_code form does not throw; if the link cannot be read, the message just shows an
    // empty target.
    std::error_code ec;
    const std::string target = fs::read_symlink(path, ec).string();
    struct stat info {};
    // stat follows the whole chain of links, so it also fails for links that form a loop or a
    // target in a folder that may not be entered.
    if (stat(path.c_str(), &info) != 0) {
      return refuse(path, relative,
                    "not read: a link to '" + target + "': " + std::strerror(errno));
    }
    // Filed under the target's device and inode, not the link's own, so that the link and the file
    // it leads to meet in merge.
    if (S_ISREG(info.st_mode)) return take(path, relative, info);
    if (S_ISDIR(info.st_mode)) return;  // a link to a folder: folder links are not followed
    refuse(
        path, relative,
        "not read: a link to '" + target + "', " + kindOf(info.st_mode) + ", not a drawing file");
  }

  void folder(const std::string& given) {
    // A list instead of recursion keeps one folder open at a time, so a deep tree does not use up
    // descriptors. The empty string stands for the given folder itself.
    std::vector<std::string> pending{""};  // relative paths of folders still to read
    while (!pending.empty()) {
      const std::string relative = pending.back();
      pending.pop_back();
      const std::string here = relative.empty() ? given : joinPath(given, relative);
      DIR* dir = opendir(here.c_str());
      if (!dir) {
        // The given folder failing is an error of the batch; a folder below it becomes a refused
        // entry, with a final slash that marks it as a folder, and the search goes on.
        if (relative.empty()) {
          found.errors.push_back("'" + given + "': " + std::strerror(errno));
        } else {
          refuse(here + "/", relative + "/",
                 std::string("cannot read the folder: ") + std::strerror(errno) +
                     "; the drawings in it are left out");
        }
        continue;
      }
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string below = relative.empty() ? name : relative + "/" + name;
        struct stat link {};
        // Not following links makes a link to a folder show as a link, so it is not searched. An
        // entry that vanished since readdir is passed over.
        if (fstatat(dirfd(dir), entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Tested before the name, so a folder called "old.dxf" is searched and not refused.
        if (S_ISDIR(link.st_mode)) {
          pending.push_back(below);
        } else if (endsWithDrawingSuffix(name)) {
          consider(joinPath(given, below), below, link);
        }
      }
      closedir(dir);
    }
  }

  // One drawing per file: of the paths that reach it (links, hard links, a PATH given twice), the
  // one that sorts first, whatever order the folders were read in; the others are said.
  void merge() {
    for (auto& [file, paths] : byFile) {
      std::stable_sort(
          paths.begin(), paths.end(),
          [](const BatchDrawing& a, const BatchDrawing& b) { return a.path < b.path; });
      // A PATH given twice yields equal strings, which the sort has made neighbours; they are
      // dropped without a warning, as there is no other name to tell of.
      paths.erase(std::unique(paths.begin(), paths.end(),
                              [](const BatchDrawing& a, const BatchDrawing& b) {
                                return a.path == b.path;
                              }),
                  paths.end());
      if (paths.size() > 1) {
        std::string others;
        // Joins the names as a sentence would: for the paths a, b, c and d it gives "'b', 'c' and
        // 'd'", and a is named afterwards as the one kept.
        for (size_t i = 1; i < paths.size(); ++i)
          others += (i == 1 ? "'" : i + 1 == paths.size() ? " and '" : ", '") + paths[i].path + "'";
        found.warnings.push_back(others + (paths.size() == 2 ? " is" : " are") +
                                 " the same file as '" + paths[0].path +
                                 "', which is exported once, as '" + paths[0].path + "'");
      }
      found.drawings.push_back(paths[0]);
    }
  }
};

}  // namespace

FoundDrawings findDrawings(const std::vector<std::string>& paths) {
  FoundDrawings found;
  Walk walk{found, {}};
  // A copy, because trailing slashes are cut off: "plans//" becomes "plans", while "/" keeps its
  // one slash.
  for (std::string given : paths) {
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    struct stat info {};
    if (stat(given.c_str(), &info) != 0) {
      found.errors.push_back("'" + given + "': " + std::strerror(errno));
      continue;
    }
    if (!S_ISDIR(info.st_mode)) {
      if (!S_ISREG(info.st_mode)) {
        found.errors.push_back("'" + given + "': not a drawing file nor a folder");
        continue;
      }
      // Only the name is kept as the relative path, so "p/a.dxf" and "q/a.dxf" given as files both
      // lead to "a.obj", and placeOutputs refuses them.
      walk.take(given, fs::path(given).filename().string(), info);
      continue;
    }
    walk.folder(given);
  }
  walk.merge();
  // Refused entries were added during the walk and the rest by merge, in inode order. takeShard
  // picks by index, so separate shard runs divide the drawings properly only if each sees this
  // same order.
  std::sort(found.drawings.begin(), found.drawings.end(),
            [](const BatchDrawing& a, const BatchDrawing& b) { return a.path < b.path; });
  return found;
}

std::string objPathFor(const std::string& relative) {
  fs::path path(relative);
  // Only the last extension goes: "a/house.v2.dxf" becomes "a/house.v2.obj".
  path.replace_extension(".obj");
  return path.generic_string();
}

void placeOutputs(std::vector<BatchDrawing>& drawings, const std::string& folder) {
  std::map<std::string, std::vector<size_t>> byObj;
  for (size_t i = 0; i < drawings.size(); ++i) {
    if (!drawings[i].refused.empty()) continue;  // not read: it gets no OBJ
    drawings[i].obj = joinPath(folder, objPathFor(drawings[i].relative));
    byObj[drawings[i].obj].push_back(i);
  }
  // Refusing waits until the grouping is complete, so that each drawing can name all the others.
  // "house.dwg" and "house.dxf" in one folder both lead to "house.obj", and neither is exported.
  for (const auto& [obj, users] : byObj) {
    if (users.size() < 2) continue;
    for (const size_t i : users) {
      std::string others;
      for (const size_t j : users)
        if (j != i) others += (others.empty() ? "'" : ", '") + drawings[j].path + "'";
      drawings[i].refused = "not exported: " + others + " would be written to the same '" + obj +
                            "'; rename one of them or export them apart";
    }
  }
}

std::string linkOnTheWay(const std::string& folder, const std::string& file) {
  if (!file.starts_with(folder + "/")) return "";
  // The search starts past the folder, so the folder itself is not tested. For "out" and
  // "out/a/b.obj" the steps are "out/a" and then "out/a/b.obj", where no slash is left and the
  // loop ends.
  for (size_t slash = file.find('/', folder.size() + 1);; slash = file.find('/', slash + 1)) {
    const std::string step = slash == std::string::npos ? file : file.substr(0, slash);
    struct stat info {};
    if (lstat(step.c_str(), &info) != 0) return "";  // nothing there yet: nothing to follow
    if (S_ISLNK(info.st_mode)) return step;
    if (slash == std::string::npos) return "";
  }
}

std::vector<BatchDrawing> takeShard(const std::vector<BatchDrawing>& drawings, int k, int n) {
  std::vector<BatchDrawing> shard;
  // With k = 2, n = 3 and seven drawings this takes indices 1 and 4. Both numbers must be at least
  // 1: a step of 0 would never end. A k beyond the number of drawings gives an empty shard.
  for (size_t i = static_cast<size_t>(k - 1); i < drawings.size(); i += static_cast<size_t>(n))
    shard.push_back(drawings[i]);
  return shard;
}

}  // namespace cadbatch
