// The host edition from "_VERNUM", the product title and the menu calls, against a fake SDS layer
// that counts result buffers and records every host call.
#include "export/product_title.h"

#include "host/sds.h"
#include "module/module_menu.h"
#include "module/module_path.h"
#include "platform/mfc/afx.h"

#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds what the fake host answers and what it was asked. A test sets vernum or failAllocation,
// calls the title or menu code, and then reads the counters and the recorded calls.
struct FakeSds {
  std::optional<std::u16string> vernum;  // nullopt: the variable cannot be read
  bool failAllocation = false;
  int buffersLive = 0;
  int getvarCalls = 0;
  std::vector<std::vector<std::u16string>> calls;  // {"command", args...} or {"menucmd", text}
};
// The SDS functions are plain C functions without a context argument, so they share this one
// object; the fixture replaces it before each test.
FakeSds fake;

class HostEditionTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = FakeSds{}; }
  void TearDown() override { EXPECT_EQ(fake.buffersLive, 0) << "every result buffer is released"; }
};

}  // namespace

// The SDS functions the title and menu code calls, faked for this test executable.
extern "C" {
// Zeroed memory means that a buffer which never receives a value holds no stray string pointer. A
// refused allocation is not counted, since there is nothing to release.
sds_resbuf* sds_newrb(int type) {
  if (fake.failAllocation) return nullptr;
  auto* buffer = static_cast<sds_resbuf*>(std::calloc(1, sizeof(sds_resbuf)));
  buffer->restype = type;
  ++fake.buffersLive;
  return buffer;
}
// The string belongs to the buffer, and restype alone tells whether there is one, so it is freed
// first. A null buffer is accepted and leaves the count as it was.
int sds_relrb(sds_resbuf* buffer) {
  if (buffer == nullptr) return RTNORM;
  if (buffer->restype == RTSTR) std::free(buffer->resval.rstring);
  std::free(buffer);
  --fake.buffersLive;
  return RTNORM;
}
// Failed reads are counted too. On an error the result stays untouched, so its release frees no
// string.
int sds_getvar(const char16_t* name, sds_resbuf* result) {
  ++fake.getvarCalls;
  if (std::u16string(name) != u"_VERNUM" || !fake.vernum) return RTERROR;
  const std::u16string& text = *fake.vernum;
  // The extra zeroed element ends the string, because u16string::copy writes no terminator.
  auto* copy = static_cast<char16_t*>(std::calloc(text.size() + 1, sizeof(char16_t)));
  text.copy(copy, text.size());
  result->restype = RTSTR;
  result->resval.rstring = copy;
  return RTNORM;
}
// The arguments are pairs of type code and value, ended by RTNONE. RTSTR, "_menuload", RTSTR,
// path, RTNONE is recorded as {"command", "_menuload", path}. After an unknown code the size of
// the next value is not known, so the loop leaves a marker and stops.
int sds_command(int type, ...) {
  std::vector<std::u16string> call{u"command"};
  va_list args;
  va_start(args, type);
  for (int code = type; code != RTNONE; code = va_arg(args, int)) {
    if (code != RTSTR) {
      call.push_back(u"<bad type code>");
      break;
    }
    call.emplace_back(va_arg(args, const char16_t*));
  }
  va_end(args);
  fake.calls.push_back(call);
  return RTNORM;
}
int sds_menucmd(const char16_t* text) {
  fake.calls.push_back({u"menucmd", text});
  return RTNORM;
}
}

struct VernumCase {
  const char* name;
  std::optional<std::u16string> vernum;
  int edition;
  const char16_t* title;
};

// The whole leading number counts, not its first digit: "90" is not 9, and "10.2.05 (build 12)" is
// 10. Blanks before the number are skipped, while a sign or a letter in front gives 0.
const VernumCase kVernumCases[] = {
    {"8", u"8.0", 1, u"Vantril for Bricscad 8 version 1.0"},
    {"9 with trailing numbers", u"9.0.1", 2, u"Vantril for Bricscad 9 version 1.0"},
    {"10 with trailing text", u"10.2.05 (build 12)", 3, u"Vantril for Bricscad 10 version 1.0"},
    {"bare 10", u"10", 3, u"Vantril for Bricscad 10 version 1.0"},
    {"leading blanks", u"  9", 2, u"Vantril for Bricscad 9 version 1.0"},
    {"7", u"7.1", 0, u"Vantril for Bricscad ???? version 1.0"},
    {"11", u"11.0", 0, u"Vantril for Bricscad ???? version 1.0"},
    {"9 read as 90", u"90", 0, u"Vantril for Bricscad ???? version 1.0"},
    {"minus 9", u"-9", 0, u"Vantril for Bricscad ???? version 1.0"},
    {"no number", u"V9", 0, u"Vantril for Bricscad ???? version 1.0"},
    {"empty", u"", 0, u"Vantril for Bricscad ???? version 1.0"},
    {"unreadable", std::nullopt, 0, u"Vantril for Bricscad ???? version 1.0"},
};

TEST_F(HostEditionTest, VernumTable) {
  for (const VernumCase& c : kVernumCases) {
    SCOPED_TRACE(c.name);
    fake.vernum = c.vernum;
    EXPECT_EQ(GetHostEdition(), c.edition);
    BuildProductTitle();
    EXPECT_EQ(std::u16string(ProductTitle), c.title);
    // Checked in each round as well as in TearDown, so that a leak is reported under the name of
    // its case.
    EXPECT_EQ(fake.buffersLive, 0);
  }
}

TEST_F(HostEditionTest, TitleIsRebuiltFromTheCurrentValueEachTime) {
  fake.vernum = u"9.0";
  BuildProductTitle();
  EXPECT_EQ(std::u16string(ProductTitle), u"Vantril for Bricscad 9 version 1.0");
  fake.vernum = u"10.1";
  BuildProductTitle();
  EXPECT_EQ(std::u16string(ProductTitle), u"Vantril for Bricscad 10 version 1.0");
  fake.vernum = std::nullopt;
  BuildProductTitle();
  EXPECT_EQ(std::u16string(ProductTitle), u"Vantril for Bricscad ???? version 1.0");
  // Three builds, three reads: each title reads the variable once and keeps nothing from the time
  // before.
  EXPECT_EQ(fake.getvarCalls, 3);
}

TEST_F(HostEditionTest, NoResultBufferCountsAsUnreadable) {
  // A readable, known value, so the 0 can come only from the refused buffer.
  fake.vernum = u"9.0";
  fake.failAllocation = true;
  EXPECT_EQ(GetHostEdition(), 0);
}

TEST_F(HostEditionTest, MenuLoadRunsMenuloadThenTheMenuCommand) {
  HINSTANCE instance = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
  const CString expectedMenu = MenuPathForModule(ModuleFilePath(instance));
  LoadModuleMenu(instance);
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0],
            (std::vector<std::u16string>{u"command", u"_menuload", expectedMenu.GetString()}));
  EXPECT_EQ(fake.calls[1], (std::vector<std::u16string>{u"menucmd", u"P10=+Vantril.pop1"}));
  EXPECT_NE(instance, nullptr) << "the handle is read, not taken";
}

struct PathCase {
  const char* name;
  const char16_t* module;
  const char16_t* menu;
  const char16_t* help;
};

// Only the folder part of the module path counts: "m.drx" leads to the same two file names as the
// long module name, and a path without a folder gives bare names.
const PathCase kPathCases[] = {
    {"ordinary", u"/opt/vantril/Vantril_Bricscad_2.05_8.drx", u"/opt/vantril/Vantril.mnu",
     u"/opt/vantril/Vantril_Bricscad.chm"},
    {"root directory", u"/Vantril_Bricscad_2.05_8.drx", u"/Vantril.mnu", u"/Vantril_Bricscad.chm"},
    {"spaces and dots", u"/home/a b/CAD 10.0/x.y/Vantril_Bricscad_2.05_8.drx",
     u"/home/a b/CAD 10.0/x.y/Vantril.mnu", u"/home/a b/CAD 10.0/x.y/Vantril_Bricscad.chm"},
    {"no directory", u"Vantril_Bricscad_2.05_8.drx", u"Vantril.mnu", u"Vantril_Bricscad.chm"},
    {"non-ASCII", u"/home/j\u00f6rg/\U0001F600/m.drx", u"/home/j\u00f6rg/\U0001F600/Vantril.mnu",
     u"/home/j\u00f6rg/\U0001F600/Vantril_Bricscad.chm"},
};

TEST(ModuleFilesTest, PathsBesideTheModule) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::u16string(MenuPathForModule(c.module).GetString()), c.menu);
    EXPECT_EQ(std::u16string(HelpPathForModule(c.module).GetString()), c.help);
  }
}

TEST(ModuleFilesTest, DirectoryDeeperThanMaxPathIsKeptWhole) {
  // Each round adds 12 characters to the first one, so the loop ends at 1 + 50 * 12 = 601, well
  // beyond the 260 of MAX_PATH.
  std::u16string directory = u"/";
  while (directory.size() < 600) directory += u"deep folder/";
  const CString module((directory + u"m.drx").c_str());
  EXPECT_EQ(std::u16string(MenuPathForModule(module).GetString()), directory + u"Vantril.mnu");
}
