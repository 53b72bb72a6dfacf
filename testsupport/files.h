// Reading back what a test wrote: a whole file, and the names in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The file's bytes; empty when it cannot be read (a test then fails on the comparison).
std::string readFile(const std::filesystem::path& path);
// The names in `folder`, without "." and "..", in no particular order; empty when it cannot be
// read.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

}  // namespace testsupport
