// Replacing several files together: an OBJ and the MTL beside it are both the new ones or both
// the old ones, never one of each.
#pragma once

#include <span>
#include <string>

#include <sys/types.h>

// A file being written to replace `path` later (CommitFilesTogether): a new temporary beside it,
// named as ReplaceFileAtomically names its temporaries (".<name>.XXXXXX"). Destroyed uncommitted,
// it removes the temporary and leaves the file at `path` as it was.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary for `path` (a new file gets `new_file_mode` less the umask, a replaced
  // one keeps its permission bits); false with `error` ("cannot create '<path>': <reason>", also
  // for a path that is a folder).
  bool open(const std::string& path, mode_t new_file_mode, std::string& error);
  // The temporary's descriptor while open, else -1.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Removes the temporary (what the destructor does).
  void discard();

 private:
  friend bool CommitFilesTogether(std::span<PendingFile* const> files, std::string& error);
  std::string path_;       // as given, for messages
  std::string target_;     // the file replaced (a link's target)
  std::string directory_;  // the target's folder
  std::string name_;       // the target's name
  std::string temp_path_;
  int fd_ = -1;
  bool existed_ = false;
  bool covered_ = false;  // the user break's registered partial file
  mode_t existing_mode_ = 0;
};

// Flushes every pending file to disk and renames each over its target, all or none: when a
// rename fails, the targets renamed before it get their old content back (kept meanwhile under a
// second name, a hard link) or, when they had none, are removed again. Every temporary is gone
// afterwards. The folders are synced, so the renames survive a crash; a crash in the middle of
// the renames themselves can leave the first files new and the others old (POSIX renames one
// file at a time).
//
// False with `error` naming the file that failed: "write to '<path>' failed: <reason>" (the
// flush) or "cannot replace '<path>': <reason>" (the rename); the pending files are then
// discarded.
bool CommitFilesTogether(std::span<PendingFile* const> files, std::string& error);
