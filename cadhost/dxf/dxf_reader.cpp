// Entry points of the DXF reader: file and memory input over one parser.
#include "cadhost/dxf/dxf_reader.h"

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_parser.h"
#include "cadhost/dxf/dxf_read_plan.h"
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

// How an input of `inputBytes` is read, decided here once for the whole reading:
// - with one thread, a file is read in chunks of kChunkSize, and everything on the caller's thread;
// - with more (the jobs, or, where the piece size is left open, chooseReaderThreads of them, in
//   pieces of choosePieceBytes), a file that is more than one piece is mapped whole
//   (ReadPlan::mapsFile); the pairs of an ASCII input up to the ENTITIES section are split in
//   pieces by worker threads (ReadPlan::pairPiecesFrom; the caller reads the first piece itself
//   and starts the workers only when it goes past it, and the pieces end after the pair that names
//   the ENTITIES section); the records of that section, either format, are read ahead in pieces
//   from its first record (ReadPlan::recordPiecesFrom); whatever follows the section is read on
//   the caller's thread; an input that one piece holds from where it would be cut is read on the
//   caller's thread alone, with no thread started.
dxf::ReadPlan planRead(const ReadOptions& options, uint64_t inputBytes) {
  dxf::ReadPlan plan;
  plan.threads = threadsOf(options);
  if (options.pieceBytes > 0) {
    plan.pieceBytes = options.pieceBytes;
  } else {
    plan.threads = chooseReaderThreads(inputBytes, plan.threads);
    plan.pieceBytes = choosePieceBytes(inputBytes, plan.threads);
  }
  return plan;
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

ReadError errorOf(std::string_view name, std::string text) {
  return ReadError{std::string(name), std::move(text), std::nullopt, false};
}

std::optional<ReadError> runParser(dxf::InputWindow* window, std::span<const char> bytes,
                                   std::string_view name, DrawingSink& sink,
                                   const dxf::ReadPlan& plan) {
  try {
    if (window) {
      dxf::parseDrawing(*window, name, sink, plan);
    } else {
      dxf::InputWindow memory(bytes);
      dxf::parseDrawing(memory, name, sink, plan);
    }
    return std::nullopt;
  } catch (const dxf::InputError& e) {
    return ReadError{std::string(name), startsAsNoDxf(e) ? notDxfText(e.text) : e.text, e.pos,
                     e.isByteOffset};
  } catch (const dxf::ReadStopped&) {
    return errorOf(name, "reading was stopped");
  } catch (const std::bad_alloc&) {
    return errorOf(name, "out of memory while reading the drawing");
  } catch (const std::runtime_error& e) {
    return errorOf(name, std::string("cannot read the file: ") + e.what());
  }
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

std::string ReadError::message() const {
  return file + (pos ? dxf::formatPos(*pos, isByteOffset) : std::string()) + ": error: " + text;
}

std::optional<ReadError> readDxfFile(const std::string& path, DrawingSink& sink,
                                     const ReadOptions& options) {
  // Without O_NONBLOCK a FIFO would block the open until some writer appears; it is refused below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errorOf(path, std::string("cannot open the file: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return errorOf(path,
                   S_ISDIR(st.st_mode) ? "a folder, not a drawing file" : "not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  uint64_t size = static_cast<uint64_t>(st.st_size);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool progress = options.showProgress && size >= kProgressMinSize && ::isatty(2);
  std::optional<ReadError> error;
  dxf::ReadPlan plan = planRead(options, size);
  try {
    if (plan.mapsFile(size)) {
      MappedFile mapped(fd, size);
      if (mapped.data()) {
        dxf::InputWindow window(std::span<const char>(mapped.data(), size), size,
                                progress ? path : std::string());
        window.stopWhen(options.stopRequested);
        window.reportTo(options.onProgress);
        plan.onRead = [&](uint64_t offset) { window.showProgress(offset); };
        plan.onDone = [&](uint64_t offset) { mapped.releaseBefore(offset); };
        error = runParser(&window, {}, path, sink, plan);
        // What follows the pieces is read with no progress shown; a file read whole is all read.
        if (!error) window.showAllRead();
        ::close(fd);
        return error;
      }
    }
    size_t chunk = static_cast<size_t>(std::clamp<uint64_t>(size + 1, kMinChunkSize, kChunkSize));
    // The first chunk is read by the constructor, before the stop request is known to the window.
    if (options.stopRequested && options.stopRequested()) throw dxf::ReadStopped{};
    dxf::InputWindow window(fd, size, chunk, progress ? path : std::string());
    window.stopWhen(options.stopRequested);
    window.reportTo(options.onProgress);
    error = runParser(&window, {}, path, sink, plan);
    // A file read in its first chunk reports its end here only.
    if (!error) window.showAllRead();
  } catch (const std::runtime_error& e) {
    error = errorOf(path, std::string("cannot read the file: ") + e.what());
  } catch (const dxf::ReadStopped&) {
    error = errorOf(path, "reading was stopped");
  } catch (const std::bad_alloc&) {
    error = errorOf(path, "out of memory while reading the drawing");
  }
  ::close(fd);
  return error;
}

std::optional<ReadError> readDxfBytes(std::span<const char> bytes, std::string_view displayName,
                                      DrawingSink& sink, const ReadOptions& options) {
  return runParser(nullptr, bytes, displayName, sink, planRead(options, bytes.size()));
}

}  // namespace cad
