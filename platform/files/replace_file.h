// Replacing a file atomically: readers see the old content or the new, never a mix or a stub.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

// Replaces the file at `path` with what `write` puts into a new temporary file beside it (named
// ".<name>.XXXXXX", and locked with flock until it is renamed or removed). `write` receives the
// temporary's open descriptor and returns 0, or the errno value of its failure. The temporary is
// flushed to disk and renamed over `path` only when all of it was written; the directory is then
// synced so the rename survives a crash. On any failure the temporary is removed and a file at
// `path` is left as it was. While it exists the temporary is the registered partial file
// (platform/userbreak), which a forced end of the process removes.
//
// A new file gets `new_file_mode` less the umask; a replaced file keeps its permission bits. A
// path that is a symbolic link to a file replaces that file and keeps the link (unless
// SetReplacementFollowsLinks(false): then the link itself is replaced). A path that is (or
// links to) anything but a regular file or nothing, a FIFO or a device, is never replaced.
//
// Returns true on success; false with `error` naming `path` as given, one of
// "cannot create '<path>': <reason>" (no temporary, or `path` is a folder),
// "write to '<path>' failed: <reason>" (writing or flushing), "write to '<path>' cancelled by the
// user" (`write` returned ECANCELED, its answer to a user break) and
// "cannot replace '<path>': <reason>" (the rename; "not a regular file" for a FIFO or device).
bool ReplaceFileAtomically(const std::string& path, mode_t new_file_mode,
                           const std::function<int(int fd)>& write, std::string& error);

// Whether a path that is a symbolic link replaces the file it names (the default: a settings file
// kept as a link to elsewhere stays a link) or the link itself. A program writing into a tree it
// does not trust (cadbatch's worker, where links may come with the drawings) sets false for the
// whole process: nothing is then written through a link at the path, the rename replaces the link.
void SetReplacementFollowsLinks(bool follow);

// Removes the temporary files that replacing `path` left beside its file when the process that
// wrote them was killed before it could remove them (".<name>.XXXXXX" whose lock is free). The
// temporary of a replacement still running, in this process or another, stays.
void RemoveAbandonedTemporaries(const std::string& path);
// The same for many files, each folder read once.
void RemoveAbandonedTemporaries(const std::vector<std::string>& paths);

// Writes all of `text` to `fd`, retrying short and interrupted writes; 0, or the errno value of the
// failure. The usual `write` of ReplaceFileAtomically.
int WriteAll(int fd, std::string_view text);

// A path that is a symbolic link to an existing file names that file; anything else is returned as
// it is.
std::string ResolveSymbolicLink(const std::string& path);

// Creates the missing folders leading to the file `path` (mode 0700: private to the user). False
// with `error` ("cannot create '<folder>': <reason>") when one cannot be made.
bool CreateParentFolders(const std::string& path, std::string& error);
