// Temporaries beside a target: their names, where they go, creating them.
#include "platform/files/temporary_file.h"

#include "platform/files/replace_file.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantril_files {
std::string ErrnoText(int error_number) { return std::system_category().message(error_number); }

// A temporary's name without its random end: ".<name>.". Long names are shortened so that the
// temporary name still fits the file system's limit.
std::string TemporaryPrefix(const std::string& full_name) {
  // Appended piece by piece: g++ 12 warns falsely on "literal" + temporary string.
  std::string prefix(1, '.');
  prefix.append(full_name, 0, 200);
  prefix += '.';
  return prefix;
}

namespace {
std::atomic<bool> g_followLinks{true};
}  // namespace

bool StatTarget(const std::string& target, struct stat& info) {
  return (g_followLinks ? ::stat(target.c_str(), &info) : ::lstat(target.c_str(), &info)) == 0;
}

// The folder and the name of the file that replacing `path` replaces.
TargetPlace PlaceOf(const std::string& path) {
  TargetPlace place;
  place.target = g_followLinks ? ResolveSymbolicLink(path) : path;
  const std::size_t slash = place.target.rfind('/');
  place.directory = slash == std::string::npos ? "."
                    : slash == 0               ? "/"
                                               : place.target.substr(0, slash);
  place.name = slash == std::string::npos ? place.target : place.target.substr(slash + 1);
  return place;
}

// Whether `fd` is still the file at `path`: a clean-up that took a temporary for abandoned in the
// moment before its writer locked it has removed it.
bool StillNamed(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Opens a new file ".<name>.XXXXXX" in `directory`, locked (flock) for as long as it is open.
int CreateTemporary(const std::string& directory, const std::string& full_name, mode_t mode,
                    std::string& temp_path) {
  const std::string prefix = TemporaryPrefix(full_name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kRandomChars];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      const unsigned long long fallback =
          static_cast<unsigned long long>(getpid()) * 7919u + attempt * 104729u;
      for (std::size_t i = 0; i < sizeof random; ++i)
        random[i] = static_cast<unsigned char>(fallback >> (8 * i));
    }
    temp_path = directory + "/" + prefix;
    for (unsigned char r : random) temp_path += kAlphabet[r % (sizeof kAlphabet - 1)];
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return fd;
    if (fd < 0) continue;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (StillNamed(fd, temp_path)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Makes the rename itself durable; a directory that cannot be synced costs nothing but that.
void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace vantril_files

void SetReplacementFollowsLinks(bool follow) { vantril_files::g_followLinks = follow; }
