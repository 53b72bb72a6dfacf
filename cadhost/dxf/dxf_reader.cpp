// Entry points of the DXF reader: file and memory input over one parser.
#include "cadhost/dxf/dxf_reader.h"

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cad {
namespace {

// Large enough that read() costs nothing per byte, small against the files that need speed.
constexpr size_t kChunkSize = 8u << 20;
constexpr size_t kMinChunkSize = 64u << 10;
// Files smaller than this load too fast for a progress line to help.
constexpr uint64_t kProgressMinSize = 32u << 20;

bool runParser(dxf::InputWindow* window, std::span<const char> bytes, std::string_view name,
               DrawingSink& sink, std::string& message) {
  try {
    if (window) {
      dxf::parseDrawing(*window, name, sink);
    } else {
      dxf::InputWindow memory(bytes);
      dxf::parseDrawing(memory, name, sink);
    }
    message.clear();
    return true;
  } catch (const dxf::InputError& e) {
    message = std::string(name) + dxf::formatPos(e.pos, e.isByteOffset) + ": error: " + e.text;
  } catch (const std::bad_alloc&) {
    message = std::string(name) + ": error: out of memory while reading the drawing";
  } catch (const std::runtime_error& e) {
    message = std::string(name) + ": error: cannot read the file: " + e.what();
  }
  return false;
}

}  // namespace

bool readDxfFile(const std::string& path, DrawingSink& sink, std::string& message,
                 const ReadOptions& options) {
  // Without O_NONBLOCK a FIFO would block the open until some writer appears; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    message = path + ": error: cannot open the file: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    message = path + ": error: not a regular file";
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool progress = options.showProgress && size >= kProgressMinSize && ::isatty(2);
  bool ok = false;
  try {
    size_t chunk = static_cast<size_t>(std::clamp<uint64_t>(size + 1, kMinChunkSize, kChunkSize));
    dxf::InputWindow window(fd, size, chunk, progress ? path : std::string());
    ok = runParser(&window, {}, path, sink, message);
  } catch (const std::runtime_error& e) {
    message = path + ": error: cannot read the file: " + e.what();
  } catch (const std::bad_alloc&) {
    message = path + ": error: out of memory while reading the drawing";
  }
  ::close(fd);
  return ok;
}

bool readDxfBytes(std::span<const char> bytes, std::string_view displayName, DrawingSink& sink,
                  std::string& message) {
  return runParser(nullptr, bytes, displayName, sink, message);
}

}  // namespace cad
