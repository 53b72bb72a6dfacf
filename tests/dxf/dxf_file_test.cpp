// Reading from a file: chunk boundaries anywhere give the same drawing as reading from memory,
// and file-level failures say which file and why.
#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_parser.h"
#include "tests/dxf/dxf_sample_drawings.h"
#include "tests/dxf/dxf_test_util.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cad::test {
namespace {

// `bytes` as a file in a temporary folder of its own.
class TempFile {
 public:
  explicit TempFile(std::string_view bytes) : path_(dir_ / "drawing.dxf") {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  const std::string& path() const { return path_; }

 private:
  testsupport::TempDir dir_{"dxf_file_test"};
  std::string path_;
};

std::string readInChunks(const std::string& path, size_t chunk, RecordingSink& sink) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::string failure;
  try {
    dxf::InputWindow window(fd, 0, chunk, "");
    dxf::parseDrawing(window, "t.dxf", sink);
  } catch (const dxf::InputError& e) {
    failure = e.text;
  }
  ::close(fd);
  return failure;
}

TEST(File, ChunkBoundariesAnywhereReadTheSame) {
  for (std::string bytes :
       {ascii(kR2018), ascii(kR12, "\r\n"), binary(kR2018, 1), binary(kR2018, 2)}) {
    ReadResult expected = readBytes(bytes);
    ASSERT_TRUE(expected.ok) << expected.message;
    TempFile file(bytes);
    for (size_t chunk : {1, 2, 3, 5, 7, 16, 61, 256, 4096}) {
      SCOPED_TRACE(chunk);
      RecordingSink sink;
      EXPECT_EQ(readInChunks(file.path(), chunk, sink), "");
      EXPECT_EQ(sink.lines, expected.sink.lines);
      EXPECT_EQ(sink.warnings, expected.sink.warnings);
    }
  }
}

TEST(File, ReadDxfFileLoadsAndNamesTheFileInMessages) {
  TempFile good(ascii(kR12));
  RecordingSink sink;
  std::string message = "stale";
  ASSERT_TRUE(succeeded(readDxfFile(good.path(), sink), message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(withoutPositions(sink), kR12Expected);

  TempFile bad("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n");
  RecordingSink sink2;
  EXPECT_FALSE(succeeded(readDxfFile(bad.path(), sink2), message));
  EXPECT_EQ(
      message,
      bad.path() + ":7: error: unexpected end of file after group code 10, expected its value");
}

TEST(File, MissingFileAndDirectory) {
  RecordingSink sink;
  std::string message;
  EXPECT_FALSE(succeeded(readDxfFile("/nonexistent/house.dxf", sink), message));
  EXPECT_EQ(message,
            "/nonexistent/house.dxf: error: cannot open the file: No such file or directory");
  EXPECT_FALSE(succeeded(readDxfFile("/tmp", sink), message));
  EXPECT_EQ(message, "/tmp: error: a folder, not a drawing file");
  // A FIFO without a writer is refused at once instead of blocking the open.
  const testsupport::TempDir fifoDir("dxf_file_test_fifo");
  const std::string fifoPath = fifoDir / "house.dxf";
  ASSERT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);
  EXPECT_FALSE(succeeded(readDxfFile(fifoPath, sink), message));
  EXPECT_EQ(message, fifoPath + ": error: not a regular file");
}

TEST(File, TheShippedSampleDrawingLoadsCleanly) {
  RecordingSink sink;
  std::string message;
  ASSERT_TRUE(succeeded(readDxfFile(VANTRIL_SOURCE_DIR "/samples/sample.dxf", sink), message))
      << message;
  EXPECT_TRUE(sink.warnings.empty()) << sink.warnings[0];
  auto count = [&](std::string_view prefix) {
    return std::count_if(sink.lines.begin(), sink.lines.end(),
                         [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(count("3DFACE"), 3);  // one of them in the block Marker
  EXPECT_EQ(count("SOLID"), 3);
  EXPECT_EQ(count("POLYLINE #"), 4);
  EXPECT_EQ(
      std::count_if(sink.lines.begin(), sink.lines.end(),
                    [](const std::string& l) { return l.find(" pface ") != std::string::npos; }),
      2);
  EXPECT_EQ(std::count_if(sink.lines.begin(), sink.lines.end(),
                          [](const std::string& l) {
                            return l.find(" mesh flags 16 m 3 n 4") != std::string::npos ||
                                   l.find(" mesh flags 48 m 3 n 8") != std::string::npos;
                          }),
            2);
  for (const char* kind : {"LINE", "CIRCLE", "LWPOLYLINE", "TEXT", "INSERT"})
    EXPECT_GE(count(kind), 1) << kind;
  EXPECT_EQ(count("layer "), 6);
}

// Runs `read` with standard error on a pseudo-terminal and returns what was written there.
template <typename Read>
std::string stderrOnTerminal(Read read) {
  int master = -1, slave = -1;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int saved = ::dup(2);
  ::dup2(slave, 2);
  read();
  ::dup2(saved, 2);
  ::close(saved);
  ::close(slave);
  std::string out;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[4096];
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  ::close(master);
  return out;
}

TEST(File, ProgressOnATerminalForLargeFilesOnly) {
  // 40 MB in one comment line: a large file, and a line far longer than a read chunk.
  std::string big = "999\n" + std::string(40u << 20, 'x') + "\n" + ascii(entities("0 POINT\n10 1"));
  TempFile large(big), small(ascii(kR12));
  std::string message;
  std::string shown = stderrOnTerminal([&] {
    RecordingSink sink;
    EXPECT_TRUE(succeeded(readDxfFile(large.path(), sink, {.showProgress = true}), message))
        << message;
    EXPECT_EQ(withoutPositions(sink), "POINT [0] (1,0,0)\n");
  });
  EXPECT_NE(shown.find("reading " + large.path() + ": 100%"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\r\033[K")) << "the progress line is not wiped";

  EXPECT_EQ(
      stderrOnTerminal([&] {
        RecordingSink sink;
        EXPECT_TRUE(succeeded(readDxfFile(small.path(), sink, {.showProgress = true}), message));
      }),
      "");
  EXPECT_EQ(stderrOnTerminal([&] {
              RecordingSink sink;
              EXPECT_TRUE(succeeded(readDxfFile(large.path(), sink), message));
            }),
            "");
}

// The reader's error is a value: the file, the text and the place, which message() puts together
// as users see it.
TEST(File, AnErrorSaysWhatAndWhereApart) {
  const std::string binaryText = binary(entities("0 POINT\n10 1"), 2);
  const struct {
    const char* what;
    std::string bytes;
    std::optional<uint64_t> pos;
    bool isByteOffset;
    const char* text;
  } cases[] = {
      {"a line", "  0\nSECTION\n  2\nENTITIES\nhello\nworld\n", 5, false,
       "expected a group code, got \"hello\""},
      {"a byte offset", binaryText.substr(0, binaryText.size() - 1), binaryText.size() - 1, true,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    const std::optional<ReadError> error =
        readDxfBytes(std::span<const char>(c.bytes.data(), c.bytes.size()), "house.dxf", sink);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file, "house.dxf");
    EXPECT_EQ(error->isByteOffset, c.isByteOffset);
    if (c.text) {
      EXPECT_EQ(error->pos, c.pos);
      EXPECT_EQ(error->text, c.text);
    }
    EXPECT_EQ(error->message(), "house.dxf" + dxf::formatPos(*error->pos, c.isByteOffset) +
                                    ": error: " + error->text);
  }
  RecordingSink sink;
  const std::optional<ReadError> missing = readDxfFile("/nonexistent/house.dxf", sink);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->file, "/nonexistent/house.dxf");
  EXPECT_EQ(missing->pos, std::nullopt);
  EXPECT_EQ(missing->text, "cannot open the file: No such file or directory");
  EXPECT_EQ(missing->message(),
            "/nonexistent/house.dxf: error: cannot open the file: No such file or directory");
}

// The stop request (the user's Ctrl-C) is asked as reading goes on, in chunks on one thread and
// in pieces on several; whenever it says stop, the read fails at once with one message.
TEST(File, AStopRequestEndsTheReadWhereverItComes) {
  std::string points;
  for (int i = 0; i < 20000; ++i) points += "0 POINT\n10 " + std::to_string(i) + "\n";
  // 20 MB in one comment line first, so that one thread reads several 8 MiB chunks.
  const TempFile chunked("999\n" + std::string(20u << 20, 'x') + "\n" + ascii(entities(points)));
  const TempFile pieces(ascii(entities(points)));
  struct Case {
    const char* what;
    const TempFile& file;
    int jobs;
    size_t pieceBytes;
  };
  const Case cases[] = {{"one thread", chunked, 1, 0}, {"four threads", pieces, 4, 4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int polls = 0;
    ReadOptions options{.jobs = c.jobs, .pieceBytes = c.pieceBytes};
    options.stopRequested = [&] { return ++polls < 0; };
    RecordingSink whole;
    std::string message;
    ASSERT_TRUE(succeeded(readDxfFile(c.file.path(), whole, options), message)) << message;
    const int all = polls;
    ASSERT_GE(all, 3);
    for (int stopAt : {1, 2, all / 2}) {
      SCOPED_TRACE(stopAt);
      polls = 0;
      options.stopRequested = [&] { return ++polls >= stopAt; };
      RecordingSink sink;
      EXPECT_FALSE(succeeded(readDxfFile(c.file.path(), sink, options), message));
      EXPECT_EQ(message, c.file.path() + ": error: reading was stopped");
      EXPECT_EQ(polls, stopAt) << "asked again after it said stop";
      if (stopAt < all / 2) {
        EXPECT_LT(sink.lines.size(), whole.lines.size());
      }
    }
  }
}

// A gigabyte without a line end (a sparse file: no disk used) stops at the line limit with an
// error, instead of growing the window to the size of the line.
TEST(File, ALineOfAGigabyteFailsAtTheLineLimit) {
  struct Case {
    std::string head;
    std::string expected;
  };
  const Case cases[] = {
      {"  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  1\n",
       ":8: error: line longer than 67108864 bytes (a DXF line holds one group code or one value)"},
      {"  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n",
       ":7: error: line longer than 67108864 bytes "
       "(a DXF line holds one group code or one value)"},
      // Zeros in a binary file read as group 0 with an empty type, again and again.
      {std::string("AutoCAD Binary DXF\r\n\x1a\0\0SECTION\0\x02"
                   "ENTITIES\0",
                   41),
       ":offset 41: error: group 0 without a record type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempFile file(c.head);
    ASSERT_EQ(::truncate(file.path().c_str(), 1 << 30), 0);
    RecordingSink sink;
    std::string message;
    EXPECT_FALSE(succeeded(readDxfFile(file.path(), sink), message));
    EXPECT_EQ(message, file.path() + c.expected);
  }
}

// A binary string's end is found in any position of the bytes read at a time, last in the input
// or not, and also when the first NUL of those bytes is followed by more of them, or by a long
// string (then the pair is read without checking for the end of the input at each step).
TEST(File, BinaryStringsOfEveryShortLengthEndAtTheirNul) {
  const std::string longAfter = "2 " + std::string(48, 'L') + "\n";
  for (size_t length = 0; length <= 40; ++length) {
    for (const char* after : {"", "2 \n", "2 X\n", longAfter.c_str()}) {
      const std::string value(length, char('a' + length % 26));
      const std::string bytes = binary("0 SECTION\n1 " + value + "\n" + std::string(after), 2);
      dxf::InputWindow input(std::span<const char>(bytes.data(), bytes.size()));
      dxf::GroupReader reader(input);
      dxf::Group g;
      ASSERT_TRUE(reader.next(g));
      EXPECT_EQ(g.text, "SECTION");
      ASSERT_TRUE(reader.next(g)) << length;
      EXPECT_EQ(g.code, 1);
      EXPECT_EQ(g.text, value) << length << " " << after;
      if (*after) {
        ASSERT_TRUE(reader.next(g)) << length;
        EXPECT_EQ(g.code, 2);
        EXPECT_EQ(g.text, std::string_view(after).substr(2, std::strlen(after) - 3));
      }
      EXPECT_FALSE(reader.next(g)) << length << " " << after;
    }
  }
}

TEST(File, ABinaryStringBeyondTheLineLimitFails) {
  std::string bytes(
      "AutoCAD Binary DXF\r\n\x1a\0\0SECTION\0\x02"
      "ENTITIES\0\0TEXT\0\x01",
      48);
  bytes.append((64u << 20) + 4096, 'x');
  TempFile file(bytes);
  RecordingSink sink;
  std::string message;
  EXPECT_FALSE(succeeded(readDxfFile(file.path(), sink), message));
  EXPECT_EQ(message, file.path() + ":offset 48: error: string value longer than 67108864 bytes");
}

}  // namespace
}  // namespace cad::test
