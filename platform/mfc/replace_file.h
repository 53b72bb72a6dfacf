// Replacing a file atomically: readers see the old content or the new, never a mix or a stub.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

// Replaces the file at `path` with what `write` puts into a new temporary file beside it (named
// ".<name>.XXXXXX"). `write` receives the temporary's open descriptor and returns 0, or the errno
// value of its failure. The temporary is flushed to disk and renamed over `path` only when all of
// it was written; the directory is then synced so the rename survives a crash. On any failure the
// temporary is removed and a file at `path` is left as it was. While it exists the temporary is the
// registered partial file (platform/userbreak), which a forced end of the process removes.
//
// A new file gets `new_file_mode` less the umask; a replaced file keeps its permission bits. A
// path that is a symbolic link to a file replaces that file and keeps the link.
//
// Returns true on success; false with `error` naming `path` as given, one of
// "cannot create '<path>': <reason>" (no temporary, or `path` is a folder),
// "write to '<path>' failed: <reason>" (writing or flushing) and
// "cannot replace '<path>': <reason>" (the rename).
bool ReplaceFileAtomically(const std::string& path, mode_t new_file_mode,
                           const std::function<int(int fd)>& write, std::string& error);
