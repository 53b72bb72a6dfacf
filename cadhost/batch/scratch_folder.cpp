// The batch's own scratch folder, and the removal of those that killed batches left.
#include "cadhost/batch/scratch_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadbatch {
namespace {

constexpr char kPrefix[] = "cadbatch-";
constexpr size_t kRandomChars = 6;  // mkdtemp's XXXXXX

// Whether the folder `name` in `parent` is a batch's scratch folder of this user that no living
// batch holds.
bool isAbandoned(int parent, const char* name) {
  struct stat folder {};
  if (fstatat(parent, name, &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode) ||
      folder.st_uid != geteuid())
    return false;
  const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  const int lock = openat(dir, "lock", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  close(dir);
  if (lock < 0) return false;  // not one of ours, or one still being made
  struct stat info {};
  const bool free = fstat(lock, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
                    flock(lock, LOCK_EX | LOCK_NB) == 0;
  close(lock);
  return free;
}

}  // namespace

bool ScratchFolder::create(const std::string& temporary, std::string& problem) {
  std::string path = temporary + "/" + kPrefix + std::string(kRandomChars, 'X');
  if (!mkdtemp(path.data())) {
    problem = "cannot make a scratch folder in '" + temporary + "': " + std::strerror(errno);
    return false;
  }
  path_ = path;
  // Locked before it is given the name others look for, so that a "lock" is never free while
  // its batch lives.
  const std::string making = path + "/.lock";
  lockFd_ = open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (lockFd_ < 0 || flock(lockFd_, LOCK_EX) != 0 ||
      rename(making.c_str(), (path + "/lock").c_str()) != 0) {
    problem = "cannot lock the scratch folder '" + path + "': " + std::strerror(errno);
    remove();
    return false;
  }
  return true;
}

void ScratchFolder::remove() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
  }
  if (lockFd_ >= 0) close(lockFd_);
  lockFd_ = -1;
}

void removeAbandonedScratchFolders(const std::string& temporary) {
  DIR* folder = opendir(temporary.c_str());
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.size() != sizeof kPrefix - 1 + kRandomChars || !name.starts_with(kPrefix)) continue;
    if (!isAbandoned(dirfd(folder), entry->d_name)) continue;
    std::error_code ignored;
    std::filesystem::remove_all(temporary + "/" + name, ignored);
  }
  closedir(folder);
}

}  // namespace cadbatch
