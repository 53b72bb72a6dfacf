// Reading the files a program is given or keeps (settings, scripts, menus, its own state) with the
// checks a drawing gets: a folder, a FIFO or a device is refused at once (no wait for a writer, no
// endless bytes), and a file larger than the reader's bound is refused before it is read.
#pragma once

#include <cstdint>
#include <string>

// Why a file could not be read: the errno value (EISDIR for a folder, ENODEV for anything else
// that is not a regular file, EFBIG for one past the bound) and the reason as messages say it
// ("it is a folder", "not a regular file", "larger than 1048576 bytes", or the system's text).
struct FileReadError {
  int code = 0;
  std::string reason;
};

// Opens `path` for reading when it is a regular file, following links: the descriptor (close on
// exec), or -1 with `error`. A FIFO is opened without waiting for a writer and then refused.
int OpenRegularFile(const std::string& path, FileReadError& error);

// All of the regular file at `path`, when it holds at most `maxBytes`; false with `error`
// otherwise (a missing file gives ENOENT, which callers that treat it as empty test for).
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& contents,
                     FileReadError& error);

// For a file a program keeps (a history, a settings file another library reads and writes): true
// when `path` does not exist (nor a folder on its way) or is a regular file of at most `maxBytes`,
// following links; false with `error` for a folder, a FIFO, a device (a link to /dev/zero) or a
// larger file, which the program then neither reads nor writes.
bool IsMissingOrRegularFile(const std::string& path, uint64_t maxBytes, FileReadError& error);

// Why `path` is no file to read as a stream of lines (a script): a folder, a socket or a block
// device; a regular file, a FIFO (a pipe the person set up) and a character device pass, since
// their lines are read one at a time under a bound of their own. False when it can be read, or
// when it does not exist (opening it then says so).
bool IsUnreadableAsStream(const std::string& path, FileReadError& error);
