// Which file a path names, and in which state.
#include "cadhost/batch/file_identity.h"

#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadbatch {
namespace {

// Reduces a file's stat data to a small record and compares such records to tell whether a path
// still names the same unchanged file. The path and descriptor lookups both end in identityFrom,
// which gives nothing for what is not a regular file. HeldFile takes the record when it opens the
// file and compares it again when asked.
std::optional<FileIdentity> identityFrom(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{
      static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
      static_cast<long long>(info.st_size),
      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityFrom(info);
}

std::optional<FileIdentity> identityOfOpen(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return std::nullopt;
  return identityFrom(info);
}

HeldFile::HeldFile(const std::string& path) : path_(path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ >= 0) opened_ = identityOfOpen(fd_);
}

HeldFile::~HeldFile() {
  if (fd_ >= 0) close(fd_);
}

bool HeldFile::unchanged() const {
  // The descriptor shows a write in place, the path a file renamed over it. opened_ is tested
  // first because two empty optionals compare equal.
  return opened_ && identityOfOpen(fd_) == opened_ && identityOf(path_) == opened_;
}

std::string describeIdentity(const FileIdentity& identity) {
  return std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
         std::to_string(identity.size) + " " + std::to_string(identity.mtimeNs);
}

std::optional<FileIdentity> parseIdentity(const std::string& text) {
  std::istringstream in(text);
  FileIdentity identity;
  std::string rest;
  // Text left over after the fourth number makes the whole invalid.
  if (!(in >> identity.device >> identity.inode >> identity.size >> identity.mtimeNs) ||
      (in >> rest))
    return std::nullopt;
  return identity;
}

}  // namespace cadbatch
