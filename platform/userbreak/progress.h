// How far the running command's long work is, for a host that shows it (the window's progress
// bar): the DXF reader reports the bytes of the drawing read, the OBJ writer the parts of the file
// written. One report per process, shared by the host and every library, as the user break is;
// lock-free, cheap enough for each chunk of a file.
#pragma once

#include <cstdint>

enum class ProgressKind : unsigned { None, Reading, Writing };

struct Progress {
  ProgressKind kind = ProgressKind::None;
  uint64_t done = 0;
  uint64_t total = 0;  // 0: unknown
};

// `done` of `total` of `kind`. A reader on another thread may see the parts of two reports
// mixed; a bar shows the one or the other a moment later.
void ReportProgress(ProgressKind kind, uint64_t done, uint64_t total) noexcept;
Progress CurrentProgress() noexcept;
// Nothing reported: the host clears it as each command starts.
void ClearProgress() noexcept;
