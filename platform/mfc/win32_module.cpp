// GetModuleFileNameW: the absolute path of the file loaded at a module handle.
#include "platform/mfc/load_base.h"
#include "platform/mfc/win32.h"
#include "platform/text/utf_convert.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

struct Search {
  std::uintptr_t handle;
  bool found = false;
  bool isProgram = false;
  std::string name;
  bool first = true;
};

// Matches the handle with each loaded object's base, as dladdr reports it for the object's
// addresses.
int MatchObject(struct dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  const bool isFirst = search->first;
  search->first = false;
  const std::uintptr_t base = LoadBaseOf(*info);
  if (base == 0 || base != search->handle) return 0;
  search->found = true;
  search->isProgram = isFirst;
  search->name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  return 1;
}

std::string ReadLink(const char* link) {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = readlink(link, buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// The file mapped at `address` as the kernel names it (absolute, whatever the current directory
// and whatever path the object was loaded by).
std::string MappedFileAt(std::uintptr_t address) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return {};
  std::string result;
  char* line = nullptr;
  size_t capacity = 0;
  while (getline(&line, &capacity, maps) > 0) {
    unsigned long start = 0;
    int pathOffset = 0;
    if (std::sscanf(line, "%lx-%*x %*s %*x %*s %*u %n", &start, &pathOffset) < 1) continue;
    if (start != address || pathOffset <= 0) continue;
    std::string path(line + pathOffset);
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.starts_with('/')) result = path;
    break;
  }
  std::free(line);
  std::fclose(maps);
  return result;
}

std::string FindModulePath(HMODULE module) {
  if (module == nullptr) return ReadLink("/proc/self/exe");
  Search search;
  search.handle = reinterpret_cast<std::uintptr_t>(module);
  dl_iterate_phdr(MatchObject, &search);
  if (!search.found) return {};
  if (search.isProgram) return ReadLink("/proc/self/exe");
  std::string path = MappedFileAt(search.handle);
  if (!path.empty()) return path;
  // Without /proc: the loader's name, made absolute.
  char resolved[PATH_MAX];
  if (!search.name.empty() && realpath(search.name.c_str(), resolved) != nullptr) return resolved;
  return search.name;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string path = FindModulePath(module);
  if (path.empty()) {
    buffer[0] = 0;
    return 0;
  }
  const std::u16string wide = ConvertUtf8ToUtf16(path);
  if (wide.size() >= size) {
    std::copy_n(wide.data(), size - 1, buffer);
    buffer[size - 1] = 0;
    return size;
  }
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}
