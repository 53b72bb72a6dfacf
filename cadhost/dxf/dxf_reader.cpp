// Entry points of the DXF reader: file and memory input over one parser.
#include "cadhost/dxf/dxf_reader.h"

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_parser.h"
#include "platform/threads/worker_threads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cad {
namespace {

// Large enough that read() costs nothing per byte, small against the files that need speed.
constexpr size_t kChunkSize = 8u << 20;
constexpr size_t kMinChunkSize = 64u << 10;
// Files smaller than this load too fast for a progress line to help.
constexpr uint64_t kProgressMinSize = 32u << 20;
// A piece is a fraction of a millisecond's work; tens of them in flight cost a few MiB.
constexpr size_t kPieceBytes = 256u << 10;
// Below this a piece's hand-over and a thread's start cost about as much as its reading saves.
constexpr size_t kMinPieceBytes = 64u << 10;
// Pieces for each thread that an input is cut into at least, where the pieces would otherwise
// be few: threads that finish early take more, so none waits long for the slowest.
constexpr uint64_t kPiecesPerThread = 4;
// Input for each thread at the least: a thread started for less costs the whole process more
// (its start, its stack and buffers faulted in, the caller's waits) than its share of the reading.
constexpr uint64_t kMinBytesPerThread = 512u << 10;
// Pages already read are given back in steps of this size.
constexpr uint64_t kReleaseStep = 16u << 20;

int threadsOf(const ReadOptions& options) {
  return options.jobs > 0 ? options.jobs : GetWorkerThreadCount();
}

dxf::StreamOptions streamOptionsOf(const ReadOptions& options, uint64_t inputBytes) {
  dxf::StreamOptions stream;
  stream.threads = threadsOf(options);
  if (options.pieceBytes > 0) {
    stream.pieceBytes = options.pieceBytes;
  } else {
    stream.threads = chooseReaderThreads(inputBytes, stream.threads);
    stream.pieceBytes = choosePieceBytes(inputBytes, stream.threads);
  }
  return stream;
}

// A first line that is no group code: the file is no DXF at all (a text, an image, a module), which
// says more than the group code it lacks.
constexpr std::string_view kNoGroupCode = "expected a group code, got ";
bool startsAsNoDxf(const dxf::InputError& e) {
  return !e.isByteOffset && e.pos == 1 && std::string_view(e.text).starts_with(kNoGroupCode);
}
std::string notDxfText(const std::string& text) {
  return "not a DXF file: its first line is " + text.substr(kNoGroupCode.size()) +
         ", where a DXF file has a group code";
}

bool runParser(dxf::InputWindow* window, std::span<const char> bytes, std::string_view name,
               DrawingSink& sink, std::string& message, const dxf::StreamOptions& stream) {
  try {
    if (window) {
      dxf::parseDrawing(*window, name, sink, stream);
    } else {
      dxf::InputWindow memory(bytes);
      dxf::parseDrawing(memory, name, sink, stream);
    }
    message.clear();
    return true;
  } catch (const dxf::InputError& e) {
    message = std::string(name) + dxf::formatPos(e.pos, e.isByteOffset) +
              ": error: " + (startsAsNoDxf(e) ? notDxfText(e.text) : e.text);
  } catch (const dxf::ReadStopped&) {
    message = std::string(name) + ": error: reading was stopped";
  } catch (const std::bad_alloc&) {
    message = std::string(name) + ": error: out of memory while reading the drawing";
  } catch (const std::runtime_error& e) {
    message = std::string(name) + ": error: cannot read the file: " + e.what();
  }
  return false;
}

// A read-only mapping of a whole file, whose pages behind the reader are handed back.
class MappedFile {
 public:
  MappedFile(int fd, uint64_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<char*>(p);
    ::madvise(data_, size_, MADV_SEQUENTIAL);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const char* data() const { return data_; }
  uint64_t size() const { return size_; }

  // The reader is past `offset` for good: its pages need not stay resident.
  void releaseBefore(uint64_t offset) {
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    uint64_t end = offset / page * page;
    if (end < released_ + kReleaseStep) return;
    ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  char* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t released_ = 0;
};

}  // namespace

int chooseReaderThreads(uint64_t inputBytes, int threads) {
  const uint64_t most = std::max<uint64_t>(1, inputBytes / kMinBytesPerThread);
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(threads, 1)), most));
}

size_t choosePieceBytes(uint64_t inputBytes, int threads) {
  if (threads <= 1) return kPieceBytes;
  const uint64_t share = inputBytes / (static_cast<uint64_t>(threads) * kPiecesPerThread);
  return static_cast<size_t>(std::clamp<uint64_t>(share, kMinPieceBytes, kPieceBytes));
}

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
    message = path + (S_ISDIR(st.st_mode) ? ": error: a folder, not a drawing file"
                                          : ": error: not a regular file");
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool progress = options.showProgress && size >= kProgressMinSize && ::isatty(2);
  bool ok = false;
  dxf::StreamOptions stream = streamOptionsOf(options, size);
  try {
    if (stream.threads > 1 && size > stream.pieceBytes) {
      MappedFile mapped(fd, size);
      if (mapped.data()) {
        dxf::InputWindow window(std::span<const char>(mapped.data(), size), size,
                                progress ? path : std::string());
        window.stopWhen(options.stopRequested);
        stream.onRead = [&](uint64_t offset) { window.showProgress(offset); };
        stream.onDone = [&](uint64_t offset) { mapped.releaseBefore(offset); };
        ok = runParser(&window, {}, path, sink, message, stream);
        ::close(fd);
        return ok;
      }
    }
    size_t chunk = static_cast<size_t>(std::clamp<uint64_t>(size + 1, kMinChunkSize, kChunkSize));
    // The first chunk is read by the constructor, before the stop request is known to the window.
    if (options.stopRequested && options.stopRequested()) throw dxf::ReadStopped{};
    dxf::InputWindow window(fd, size, chunk, progress ? path : std::string());
    window.stopWhen(options.stopRequested);
    ok = runParser(&window, {}, path, sink, message, stream);
  } catch (const std::runtime_error& e) {
    message = path + ": error: cannot read the file: " + e.what();
  } catch (const dxf::ReadStopped&) {
    message = path + ": error: reading was stopped";
  } catch (const std::bad_alloc&) {
    message = path + ": error: out of memory while reading the drawing";
  }
  ::close(fd);
  return ok;
}

bool readDxfBytes(std::span<const char> bytes, std::string_view displayName, DrawingSink& sink,
                  std::string& message, const ReadOptions& options) {
  return runParser(nullptr, bytes, displayName, sink, message,
                   streamOptionsOf(options, bytes.size()));
}

}  // namespace cad
