// Temporaries that a killed replacement left behind are found by the name replacing gives them,
// and nothing else beside the file goes.
#include "platform/files/replace_file.h"

#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// "." + text + "." piece by piece: g++ 12 warns falsely on "literal" + temporary string.
std::string Hidden(const std::string& text, const char* end) {
  std::string name(1, '.');
  name += text;
  name += end;
  return name;
}

TEST(PlatformReplaceFile, AbandonedTemporariesGoAndNothingElse) {
  const std::string longName(240, 'n');  // its own temporary name still fits NAME_MAX
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> present;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"the file's temporaries",
       "house.obj",
       {"house.obj", ".house.obj.a1B2c3", ".house.obj.ZZZZZZ", ".house.obj.cadbatch",
        ".house.obj.toolong7", ".house.obj.a1B2-3", ".other.obj.a1B2c3", "house.obj.a1B2c3"},
       {".house.obj.a1B2-3", ".house.obj.cadbatch", ".house.obj.toolong7", ".other.obj.a1B2c3",
        "house.obj", "house.obj.a1B2c3"}},
      {"a long name's temporaries carry its first 200 characters",
       longName,
       {Hidden(longName.substr(0, 200), ".q1W2e3"), Hidden(longName, ".q1W2e3")},
       {Hidden(longName, ".q1W2e3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("replace_file");
    for (const std::string& name : c.present) std::ofstream(dir.path() / name) << "x";
    RemoveAbandonedTemporaries((dir.path() / c.file).string());
    std::vector<std::string> kept = c.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.path()), kept);
  }
}

TEST(PlatformReplaceFile, TheTemporaryAReplacementWritesIsOneThatWouldBeRemoved) {
  testsupport::TempDir dir("replace_file");
  const std::string path = (dir.path() / "out.obj").string();
  std::string temporary;
  std::string error;
  ASSERT_TRUE(ReplaceFileAtomically(
      path, 0644,
      [&](int fd) {
        for (const std::string& name : Names(dir.path()))
          if (name != "out.obj") temporary = name;
        return WriteAll(fd, "v 0 0 0\n");
      },
      error))
      << error;
  ASSERT_FALSE(temporary.empty());
  // As if the process had been killed while it wrote: the same name left beside the file.
  std::ofstream(dir.path() / temporary) << "half";
  RemoveAbandonedTemporaries(path);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.obj"});
}

TEST(PlatformReplaceFile, OnlyADeadWritersTemporaryIsAbandoned) {
  testsupport::TempDir dir("replace_file");
  const std::string path = (dir.path() / "out.obj").string();
  std::ofstream(path) << "the old file";
  // A writer still at work, in this process: its temporary stays, and it completes.
  std::string error;
  std::vector<std::string> whileWriting;
  ASSERT_TRUE(ReplaceFileAtomically(
      path, 0644,
      [&](int fd) {
        RemoveAbandonedTemporaries(path);
        whileWriting = Names(dir.path());
        return WriteAll(fd, "v 0 0 0\n");
      },
      error))
      << error;
  EXPECT_EQ(whileWriting.size(), 2u) << "the live temporary was removed";
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.obj"});

  // A writer that died while it wrote (its process ended inside the write): its temporary goes.
  const testsupport::ChildResult died = testsupport::runForked([&] {
    std::string ignored;
    ReplaceFileAtomically(
        path, 0644,
        [](int fd) {
          WriteAll(fd, "v 1 1 1\n");
          _exit(3);
          return 0;
        },
        ignored);
    return 0;
  });
  ASSERT_EQ(died.status, 3);
  ASSERT_EQ(Names(dir.path()).size(), 2u);
  RemoveAbandonedTemporaries(path);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.obj"});
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "v 0 0 0\n");
}

// A FIFO, or a link to one or to a device, is no file to replace: renamed over, the node itself
// would go (a link to /dev/zero run as root replaced /dev/zero). A link to a regular file replaces
// that file and stays a link.
TEST(PlatformReplaceFile, ANodeThatIsNoRegularFileIsNeverReplaced) {
  const testsupport::TempDir dir("replace_node");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "fifo", dir / "to-fifo");
  fs::create_symlink("/dev/zero", dir / "to-zero");
  std::ofstream(dir / "plain") << "old";
  fs::create_symlink(dir / "plain", dir / "to-plain");
  struct Case {
    const char* name;
    bool replaced;
  };
  const Case cases[] = {
      {"fifo", false}, {"to-fifo", false}, {"to-zero", false}, {"to-plain", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto kind = fs::symlink_status(dir / c.name).type();
    std::string error;
    const bool ok = ReplaceFileAtomically(
        dir / c.name, 0600, [](int fd) { return WriteAll(fd, "new"); }, error);
    EXPECT_EQ(ok, c.replaced) << error;
    if (!c.replaced) {
      EXPECT_EQ(error, "cannot replace '" + (dir / c.name) + "': not a regular file");
    }
    EXPECT_EQ(fs::symlink_status(dir / c.name).type(), kind);
  }
  EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
  EXPECT_EQ(fs::status("/dev/zero").type(), fs::file_type::character);
  std::ifstream plain(dir / "plain");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), "new");
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"fifo", "plain", "to-fifo", "to-plain", "to-zero"}));
}

TEST(PlatformReplaceFile, NotFollowingLinksReplacesTheLinkItself) {
  testsupport::TempDir dir("replace_file");
  const fs::path victim = dir.path() / "victim.txt";
  const std::string path = (dir.path() / "house.obj").string();
  std::ofstream(victim) << "notes";
  fs::create_symlink(victim, path);
  SetReplacementFollowsLinks(false);
  std::string error;
  const bool replaced = ReplaceFileAtomically(
      path, 0644, [](int fd) { return WriteAll(fd, "v 0 0 0\n"); }, error);
  SetReplacementFollowsLinks(true);
  ASSERT_TRUE(replaced) << error;
  EXPECT_FALSE(fs::is_symlink(path));
  std::ifstream written(path), kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "v 0 0 0\n");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "notes");
}
