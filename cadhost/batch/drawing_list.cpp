// The drawings a batch takes and the OBJ path each gets.
#include "cadhost/batch/drawing_list.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace cadbatch {
namespace {

bool endsWithDxf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".dxf";
}

std::string joinPath(const std::string& base, const std::string& relative) {
  if (base.empty() || base == ".") return relative;
  return base.back() == '/' ? base + relative : base + "/" + relative;
}

}  // namespace

FoundDrawings findDrawings(const std::vector<std::string>& paths) {
  FoundDrawings found;
  std::set<std::pair<dev_t, ino_t>> seen;
  const auto take = [&](const std::string& path, const std::string& relative) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (!seen.insert({info.st_dev, info.st_ino}).second) return;
    found.drawings.push_back({path, relative, "", ""});
  };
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
      take(given, fs::path(given).filename().string());
      continue;
    }
    std::error_code ec;
    fs::recursive_directory_iterator it(given, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
      found.errors.push_back("'" + given + "': " + ec.message());
      continue;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) {
        found.warnings.push_back("'" + given + "': " + ec.message());
        break;
      }
      const std::string name = it->path().filename().string();
      if (!endsWithDxf(name)) continue;
      const std::string relative = it->path().lexically_relative(given).generic_string();
      take(joinPath(given, relative), relative);
    }
  }
  std::sort(found.drawings.begin(), found.drawings.end(),
            [](const BatchDrawing& a, const BatchDrawing& b) { return a.path < b.path; });
  return found;
}

std::string objPathFor(const std::string& relative) {
  fs::path path(relative);
  path.replace_extension(".obj");
  return path.generic_string();
}

void placeOutputs(std::vector<BatchDrawing>& drawings, const std::string& folder) {
  std::map<std::string, std::vector<size_t>> byObj;
  for (size_t i = 0; i < drawings.size(); ++i) {
    drawings[i].obj = joinPath(folder, objPathFor(drawings[i].relative));
    byObj[drawings[i].obj].push_back(i);
  }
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

std::vector<BatchDrawing> takeShard(const std::vector<BatchDrawing>& drawings, int k, int n) {
  std::vector<BatchDrawing> shard;
  for (size_t i = static_cast<size_t>(k - 1); i < drawings.size(); i += static_cast<size_t>(n))
    shard.push_back(drawings[i]);
  return shard;
}

}  // namespace cadbatch
