// What replacing a file needs inside this library: where the target is, and a new temporary
// beside it. Not installed, not for callers of the library.
#pragma once

#include <cstddef>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace vantril_files {

// The characters of a temporary's random end, and how many there are.
inline constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t kRandomChars = 6;

std::string ErrnoText(int error_number);

// A temporary's name without its random end: ".<name>.".
std::string TemporaryPrefix(const std::string& full_name);

// The file that replacing `path` replaces (a link's target), its folder and its name.
struct TargetPlace {
  std::string target, directory, name;
};
TargetPlace PlaceOf(const std::string& path);

// What is at the target now: stat, or lstat when replacements do not follow links (a link there is
// then what is replaced). False when nothing is there.
bool StatTarget(const std::string& target, struct stat& info);

// Opens a new file ".<name>.XXXXXX" in `directory` for writing, locked (flock) for as long as it
// is open: a temporary whose lock is free has no live writer, and RemoveAbandonedTemporaries takes
// only such. Keep it open until it is renamed or removed. -1 with errno on failure.
int CreateTemporary(const std::string& directory, const std::string& full_name, mode_t mode,
                    std::string& temp_path);

// Makes a rename in `directory` durable; a directory that cannot be synced costs nothing but that.
void SyncDirectory(const std::string& directory);

}  // namespace vantril_files
