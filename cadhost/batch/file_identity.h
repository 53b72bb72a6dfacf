// Which file a path names, and in which state: its device, inode, size and modification time. A
// stamp keeps the drawing's as the worker read it (from the descriptor it opened) and the OBJ's as
// it was written, so that a drawing saved over while it was exported is not taken as up to date.
#pragma once

#include <optional>
#include <string>

namespace cadbatch {

struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  long long size = 0, mtimeNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The regular file at `path` (links followed), or open as `fd`; nullopt for anything else.
std::optional<FileIdentity> identityOf(const std::string& path);
std::optional<FileIdentity> identityOfOpen(int fd);

// A file held open from before it is read until after: whether the path still names the very
// file in the same state (not saved over by a rename, not written in place) when it is asked.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // The file as it was opened; nullopt when it could not be (or is no regular file).
  const std::optional<FileIdentity>& opened() const { return opened_; }
  // True when it was opened and the path names it still, unchanged.
  bool unchanged() const;

 private:
  std::string path_;
  int fd_ = -1;
  std::optional<FileIdentity> opened_;
};

// "<device> <inode> <size> <mtime ns>", and back.
std::string describeIdentity(const FileIdentity& identity);
std::optional<FileIdentity> parseIdentity(const std::string& text);

}  // namespace cadbatch
