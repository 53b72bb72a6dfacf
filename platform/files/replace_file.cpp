// ReplaceFileAtomically: a temporary file beside the target, flushed, renamed over it.
#include "platform/files/replace_file.h"

#include "platform/files/temporary_file.h"
#include "platform/text/quoted.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantril_files;

bool ReplaceFileAtomically(const std::string& path, mode_t new_file_mode,
                           const std::function<int(int fd)>& write, std::string& error) {
  if (path.empty()) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(ENOENT);
    return false;
  }
  // `path` is what messages name; `target` is the file replaced in the end.
  const auto [target, directory, name] = PlaceOf(path);
  struct stat existing {};
  const bool exists = StatTarget(target, existing);
  const bool link = exists && S_ISLNK(existing.st_mode);  // replaced itself, not followed
  if (name.empty() || name == "." || name == ".." || (exists && S_ISDIR(existing.st_mode))) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(EISDIR);
    return false;
  }
  // A FIFO, a device or a socket (or a link to one, /dev/zero) is not a file to replace: renamed
  // over, the node itself would be gone.
  if (exists && !link && !S_ISREG(existing.st_mode)) {
    error = "cannot replace " + Quoted(path) + ": not a regular file";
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
  if (failure == 0 && exists && !link) (void)::fchmod(fd, existing.st_mode & 07777);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp_path.c_str());
    ::close(fd);
    if (covered) ForgetPartialFile();
    error = failure == ECANCELED ? "write to " + Quoted(path) + " cancelled by the user"
                                 : "write to " + Quoted(path) + " failed: " + ErrnoText(failure);
    return false;
  }
  // Still locked while it is renamed, so that no clean-up takes it for abandoned; flushed already,
  // so closing it can report nothing new.
  const bool renamed = ::rename(temp_path.c_str(), target.c_str()) == 0;
  const int rename_errno = errno;
  if (!renamed) ::unlink(temp_path.c_str());
  ::close(fd);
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

namespace {

// Removes the temporary `name` in the folder `folder_fd` when no live writer holds its lock.
void RemoveIfAbandoned(int folder_fd, const char* name) {
  const int fd =
      ::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat open {
  }, named{};
  if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
      named.st_ino == open.st_ino)
    ::unlinkat(folder_fd, name, 0);
  ::close(fd);
}

}  // namespace

void RemoveAbandonedTemporaries(const std::vector<std::string>& paths) {
  // One look at each folder, for all the files in it.
  std::map<std::string, std::set<std::string, std::less<>>> prefixes;
  for (const std::string& path : paths) {
    const auto [target, directory, name] = PlaceOf(path);
    if (!name.empty()) prefixes[directory].insert(TemporaryPrefix(name));
  }
  for (const auto& [directory, wanted] : prefixes) {
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) continue;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view entry_name = entry->d_name;
      if (entry_name.size() <= kRandomChars) continue;
      const std::string_view prefix = entry_name.substr(0, entry_name.size() - kRandomChars);
      const std::string_view random = entry_name.substr(prefix.size());
      if (!wanted.contains(prefix) ||
          random.find_first_not_of(std::string_view(kAlphabet, sizeof kAlphabet - 1)) !=
              std::string_view::npos)
        continue;
      RemoveIfAbandoned(::dirfd(folder), entry->d_name);
    }
    ::closedir(folder);
  }
}

void RemoveAbandonedTemporaries(const std::string& path) {
  RemoveAbandonedTemporaries(std::vector<std::string>{path});
}
