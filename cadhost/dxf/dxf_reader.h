// Reads a DXF drawing (ASCII or binary, R12 to current) and hands every record to a DrawingSink.
#pragma once

#include "cadhost/dxf/drawing_sink.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cad {

struct ReadOptions {
  // Show a progress line on standard error while a large file loads; ignored unless standard
  // error is a terminal.
  bool showProgress = false;
  // Threads that read the file: 0 takes the process's worker thread count (GetWorkerThreadCount:
  // --jobs, VANTRIL_JOBS, else every processor the process may use), 1 reads on the caller's
  // thread alone, as the reader always did. The sink gets the same calls in the same order,
  // always on the caller's thread, whatever the count.
  int jobs = 0;
  // Bytes of input one thread takes at a time; 0 chooses them for the input, and lets the input
  // limit the threads too (chooseReaderThreads, choosePieceBytes). Small values put the seams
  // between pieces everywhere, for tests, on all `jobs` threads.
  size_t pieceBytes = 0;
  // Asked on the caller's thread as reading goes on (each chunk or piece of a file); true stops
  // the read, which then fails with "FILE: error: reading was stopped" (the user's Ctrl-C).
  std::function<bool()> stopRequested = {};
  // Told on the caller's thread how far a file has been read, in bytes of its size, as reading
  // goes on (for a progress bar).
  std::function<void(uint64_t read, uint64_t size)> onProgress = {};
};

// The threads, of `threads` allowed, that read an input of `inputBytes` when ReadOptions leave
// the piece size open: one for each 512 KiB of input at most, so that a drawing below 1 MiB is
// read on the caller's thread alone and a few MiB on a few threads, which start faster than all.
int chooseReaderThreads(uint64_t inputBytes, int threads);

// The piece size an input of `inputBytes` is read in on `threads` threads when ReadOptions leave
// it open: 256 KiB for large inputs; smaller for mid-sized ones, so that every thread gets several
// pieces, down to 64 KiB, so that an input of one such piece or less is read on the caller's
// thread alone, with no thread started.
size_t choosePieceBytes(uint64_t inputBytes, int threads);

// Why a drawing was not read: one diagnostic, what and where.
struct ReadError {
  std::string file;  // the name diagnostics use: the path, or the display name
  std::string text;  // what, such as "expected a number for group 20, got "1.2.3""
  // Where in the file, when the fault is at one place: a line (ASCII, 1-based) or a byte offset
  // (binary).
  std::optional<uint64_t> pos;
  bool isByteOffset = false;

  // As users see it: "house.dxf:4711: error: expected a number for group 20, got "1.2.3"",
  // "house.dxf:offset 1234: error: ..." (binary), or, without a place,
  // "house.dxf: error: cannot open the file: No such file or directory".
  std::string message() const;
};

// Reads the whole DXF file at `path` (ASCII or binary, detected from its first bytes) into `sink`.
// With one job the file is read in large chunks, so memory use stays far below the file size;
// with more it is mapped, and the part already read is given back as reading goes on.
// Returns nothing when the drawing was read whole, else the one error that stopped the reading;
// the sink may then have received part of the drawing, which the caller discards. Warnings go to
// sink.addWarning as the file is read.
[[nodiscard]] std::optional<ReadError> readDxfFile(const std::string& path, DrawingSink& sink,
                                                   const ReadOptions& options = {});

// The same reader over bytes in memory; `displayName` is the name used in diagnostics.
// `bytes` must stay valid for the call only.
[[nodiscard]] std::optional<ReadError> readDxfBytes(std::span<const char> bytes,
                                                    std::string_view displayName, DrawingSink& sink,
                                                    const ReadOptions& options = {});

}  // namespace cad
