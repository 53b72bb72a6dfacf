// ReplaceFileAtomically: a temporary file beside the target, flushed, renamed over it.
#include "platform/files/replace_file.h"

#include "platform/text/quoted.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int error_number) { return std::system_category().message(error_number); }

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomChars = 6;

// A temporary's name without its random end: ".<name>.". Long names are shortened so that the
// temporary name still fits the file system's limit.
std::string TemporaryPrefix(const std::string& full_name) {
  // Appended piece by piece: g++ 12 warns falsely on "literal" + temporary string.
  std::string prefix(1, '.');
  prefix.append(full_name, 0, 200);
  prefix += '.';
  return prefix;
}

// The folder and the name of the file that replacing `path` replaces.
struct TargetPlace {
  std::string target, directory, name;
};
TargetPlace PlaceOf(const std::string& path) {
  TargetPlace place;
  place.target = ResolveSymbolicLink(path);
  const std::size_t slash = place.target.rfind('/');
  place.directory = slash == std::string::npos ? "."
                    : slash == 0               ? "/"
                                               : place.target.substr(0, slash);
  place.name = slash == std::string::npos ? place.target : place.target.substr(slash + 1);
  return place;
}

// Opens a new file ".<name>.XXXXXX" in `directory`.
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
    if (fd >= 0 || errno != EEXIST) return fd;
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

}  // namespace

bool ReplaceFileAtomically(const std::string& path, mode_t new_file_mode,
                           const std::function<int(int fd)>& write, std::string& error) {
  if (path.empty()) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(ENOENT);
    return false;
  }
  // `path` is what messages name; `target` is the file replaced in the end.
  const auto [target, directory, name] = PlaceOf(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (name.empty() || name == "." || name == ".." || (exists && S_ISDIR(existing.st_mode))) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(EISDIR);
    return false;
  }

  std::string temp_path;
  const int fd = CreateTemporary(directory, name, new_file_mode, temp_path);
  if (fd < 0) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(errno);
    return false;
  }
  // Should the host end the process in the middle (a second Ctrl-C), it removes this file too.
  const bool covered = RegisterPartialFile(temp_path.c_str());
  int failure = write(fd);
  // A replaced file keeps its permission bits (where the file system can store them).
  if (failure == 0 && exists) (void)::fchmod(fd, existing.st_mode & 07777);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp_path.c_str());
    if (covered) ForgetPartialFile();
    error = failure == ECANCELED ? "write to " + Quoted(path) + " cancelled by the user"
                                 : "write to " + Quoted(path) + " failed: " + ErrnoText(failure);
    return false;
  }
  const bool renamed = ::rename(temp_path.c_str(), target.c_str()) == 0;
  const int rename_errno = errno;
  if (!renamed) ::unlink(temp_path.c_str());
  if (covered) ForgetPartialFile();
  if (!renamed) {
    error = "cannot replace " + Quoted(path) + ": " + ErrnoText(rename_errno);
    return false;
  }
  SyncDirectory(directory);
  return true;
}

std::string ResolveSymbolicLink(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
}

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

bool CreateParentFolders(const std::string& path, std::string& error) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create '" + folder + "': " + ErrnoText(errno);
      return false;
    }
  }
  return true;
}

void RemoveAbandonedTemporaries(const std::string& path) {
  const auto [target, directory, name] = PlaceOf(path);
  if (name.empty()) return;
  const std::string prefix = TemporaryPrefix(name);
  DIR* folder = ::opendir(directory.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view entry_name = entry->d_name;
    if (entry_name.size() != prefix.size() + kRandomChars || !entry_name.starts_with(prefix))
      continue;
    const std::string_view random = entry_name.substr(prefix.size());
    if (random.find_first_not_of(std::string_view(kAlphabet, sizeof kAlphabet - 1)) !=
        std::string_view::npos)
      continue;
    ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}
