// The batch's own scratch folder, "cadbatch-XXXXXX" under the system's temporary folder: the
// workers' copies of the settings and their standard errors. Its file "lock" stays locked (flock)
// for as long as the batch lives, so that a batch killed outright (SIGKILL) leaves a folder whose
// lock is free, which is provably nobody's any more: the next batch removes it.
#pragma once

#include <string>

namespace cadbatch {

class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() { remove(); }

  // Makes the folder in `temporary`, locked; false with `problem` set when it cannot.
  bool create(const std::string& temporary, std::string& problem);
  // Removes the folder with what it holds (also done when the object goes).
  void remove();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int lockFd_ = -1;
};

// Removes the scratch folders in `temporary` that batches of this user left when they were
// killed: folders of this user, named so, whose lock no living batch holds.
void removeAbandonedScratchFolders(const std::string& temporary);

}  // namespace cadbatch
