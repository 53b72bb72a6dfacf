// A temporary folder of a test's own: unique per run (mkdtemp under the system's temporary folder),
// so that two runs of the same tests side by side never share files; removed with its contents when
// the object goes, read-only folders inside it included.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
 public:
  // `stem` names the folder for people looking at /tmp; uniqueness comes from mkdtemp.
  explicit TempDir(const std::string& stem = "vantril_test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder (nothing is created).
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
