// PendingFile and CommitFilesTogether: temporaries beside their targets, flushed, then renamed
// over them one after the other with the old files kept until all renames are done.
#include "platform/files/replace_together.h"

#include "platform/files/temporary_file.h"
#include "platform/text/quoted.h"
#include "platform/userbreak/user_break.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantril_files;

PendingFile::~PendingFile() { discard(); }

bool PendingFile::open(const std::string& path, mode_t new_file_mode, std::string& error) {
  discard();
  path_ = path;
  if (path.empty()) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(ENOENT);
    return false;
  }
  TargetPlace place = PlaceOf(path);
  target_ = std::move(place.target);
  directory_ = std::move(place.directory);
  name_ = std::move(place.name);
  struct stat existing {};
  // A link there (when links are not followed) is replaced as a new file would be.
  existed_ = StatTarget(target_, existing) && !S_ISLNK(existing.st_mode);
  existing_mode_ = existing.st_mode & 07777;
  if (name_.empty() || name_ == "." || name_ == ".." || (existed_ && S_ISDIR(existing.st_mode))) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(EISDIR);
    return false;
  }
  fd_ = CreateTemporary(directory_, name_, new_file_mode, temp_path_);
  if (fd_ < 0) {
    error = "cannot create " + Quoted(path) + ": " + ErrnoText(errno);
    temp_path_.clear();
    return false;
  }
  // Should the host end the process in the middle (a second Ctrl-C), it removes this file too;
  // one file is covered at a time, the first pending one (the large one, as callers order them).
  covered_ = RegisterPartialFile(temp_path_.c_str());
  return true;
}

void PendingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  if (covered_) ForgetPartialFile();
  covered_ = false;
}

namespace {

// A second name for an existing target while the others are renamed, so that it can come back.
// Empty when the target did not exist, or when the file system has no hard links (the old file
// then cannot come back should a later rename fail).
std::string KeepOldFile(const std::string& target, const std::string& directory,
                        const std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string kept;
    const int fd = CreateTemporary(directory, name, 0600, kept);
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(kept.c_str());
    if (::link(target.c_str(), kept.c_str()) == 0) return kept;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

bool CommitFilesTogether(std::span<PendingFile* const> files, std::string& error) {
  const auto discardAll = [&] {
    for (PendingFile* file : files) file->discard();
  };
  for (PendingFile* file : files) {
    if (file->fd_ < 0) {
      error = "cannot create " + Quoted(file->path_) + ": " + ErrnoText(EBADF);
      discardAll();
      return false;
    }
    if (file->existed_) (void)::fchmod(file->fd_, file->existing_mode_);
    // Kept open, and so locked, until it is renamed (discard closes it): no clean-up takes it
    // for abandoned meanwhile.
    const int failure = ::fsync(file->fd_) != 0 ? errno : 0;
    if (failure != 0) {
      error = "write to " + Quoted(file->path_) + " failed: " + ErrnoText(failure);
      discardAll();
      return false;
    }
  }
  std::vector<std::string> kept(files.size());
  std::vector<bool> had_old(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    PendingFile& file = *files[i];
    struct stat now {};
    had_old[i] = ::stat(file.target_.c_str(), &now) == 0;
    if (had_old[i]) kept[i] = KeepOldFile(file.target_, file.directory_, file.name_);
  }
  size_t renamed = 0;
  int rename_errno = 0;
  for (; renamed < files.size(); ++renamed) {
    PendingFile& file = *files[renamed];
    if (::rename(file.temp_path_.c_str(), file.target_.c_str()) != 0) {
      rename_errno = errno;
      break;
    }
    file.temp_path_.clear();
    if (file.covered_) ForgetPartialFile();
    file.covered_ = false;
  }
  if (renamed < files.size()) {
    // Back to the old files: the ones renamed get their old content again, or go.
    for (size_t i = 0; i < renamed; ++i) {
      const PendingFile& file = *files[i];
      if (!kept[i].empty()) {
        if (::rename(kept[i].c_str(), file.target_.c_str()) == 0) kept[i].clear();
      } else if (!had_old[i]) {
        ::unlink(file.target_.c_str());
      }
    }
    error = "cannot replace " + Quoted(files[renamed]->path_) + ": " + ErrnoText(rename_errno);
  }
  for (const std::string& old : kept)
    if (!old.empty()) ::unlink(old.c_str());
  discardAll();
  std::vector<std::string> synced;
  for (size_t i = 0; i < renamed; ++i) {
    const std::string& directory = files[i]->directory_;
    bool seen = false;
    for (const std::string& d : synced) seen = seen || d == directory;
    if (!seen) {
      SyncDirectory(directory);
      synced.push_back(directory);
    }
  }
  return renamed == files.size();
}
