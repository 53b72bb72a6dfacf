// Reading back what a test wrote.
#include "testsupport/files.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace testsupport {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // For an unopened or empty file this inserts nothing and sets failbit on text without throwing,
  // so str() gives an empty string.
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code, a folder that cannot be opened yields the end iterator and the loop is
  // skipped.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace testsupport
