// Reading files with the checks a drawing gets: regular, bounded.
#include "platform/files/read_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(FileReadError& error, int code, std::string reason) {
  error.code = code;
  error.reason = std::move(reason);
}

// Says what `info` is when it is not a regular file; false for a regular file.
bool isNotRegular(const struct stat& info, FileReadError& error) {
  if (S_ISREG(info.st_mode)) return false;
  if (S_ISDIR(info.st_mode))
    setError(error, EISDIR, "it is a folder");
  else
    setError(error, ENODEV, "not a regular file");
  return true;
}

}  // namespace

int OpenRegularFile(const std::string& path, FileReadError& error) {
  // Without O_NONBLOCK a FIFO would block the open until some writer appears; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    setError(error, errno, std::strerror(errno));
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    setError(error, errno, std::strerror(errno));
    ::close(fd);
    return -1;
  }
  if (isNotRegular(info, error)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& contents,
                     FileReadError& error) {
  contents.clear();
  const int fd = OpenRegularFile(path, error);
  if (fd < 0) return false;
  const auto tooLarge = [&] {
    setError(error, EFBIG, "larger than " + std::to_string(maxBytes) + " bytes");
    ::close(fd);
    contents.clear();
    return false;
  };
  struct stat info {};
  if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > maxBytes) return tooLarge();
  // The size may change while the file is read: the bound holds for what is read.
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      setError(error, errno, std::strerror(errno));
      ::close(fd);
      contents.clear();
      return false;
    }
    if (got == 0) break;
    if (contents.size() + static_cast<uint64_t>(got) > maxBytes) return tooLarge();
    contents.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return true;
}

bool IsMissingOrRegularFile(const std::string& path, uint64_t maxBytes, FileReadError& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;  // missing, or a folder on the way is
    setError(error, errno, std::strerror(errno));
    return false;
  }
  if (isNotRegular(info, error)) return false;
  if (static_cast<uint64_t>(info.st_size) > maxBytes) {
    setError(error, EFBIG, "larger than " + std::to_string(maxBytes) + " bytes");
    return false;
  }
  return true;
}

bool IsUnreadableAsStream(const std::string& path, FileReadError& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) return false;
  return isNotRegular(info, error);
}
