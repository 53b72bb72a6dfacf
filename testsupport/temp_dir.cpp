// A unique temporary folder per test run.
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace testsupport {

TempDir::TempDir(const std::string& stem) {
  const std::string pattern =
      (std::filesystem::temp_directory_path() / (stem + "_XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder from " + pattern);
  // Canonical, so that paths built from it compare equal to what getcwd and realpath give.
  path_ = std::filesystem::canonical(buffer.data());
}

TempDir::~TempDir() {
  // Folders a test made read-only must be writable again for their contents to be removed.
  std::error_code ignored;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

}  // namespace testsupport
