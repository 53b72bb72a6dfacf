// The user break flag and the partial file removed should the process end at once.
#include "platform/userbreak/user_break.h"

#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(UserBreak, RaisedUntilCleared) {
  EXPECT_FALSE(UserBreakRaised());
  RaiseUserBreak();
  RaiseUserBreak();
  EXPECT_TRUE(UserBreakRaised());
  ClearUserBreak();
  EXPECT_FALSE(UserBreakRaised());
}

// A break of another cause than Ctrl-C carries it until it is cleared; Ctrl-C's has none.
TEST(UserBreak, ACauseLastsAsLongAsTheBreak) {
  EXPECT_EQ(UserBreakCause(), nullptr);
  RaiseUserBreak();
  EXPECT_EQ(UserBreakCause(), nullptr);
  ClearUserBreak();
  RaiseUserBreakFor("the window was closed");
  EXPECT_TRUE(UserBreakRaised());
  EXPECT_STREQ(UserBreakCause(), "the window was closed");
  ClearUserBreak();
  EXPECT_FALSE(UserBreakRaised());
  EXPECT_EQ(UserBreakCause(), nullptr);
  RaiseUserBreak();
  EXPECT_EQ(UserBreakCause(), nullptr) << "a cleared cause does not come back with Ctrl-C";
  ClearUserBreak();
}

TEST(UserBreak, OnePartialFileAtATimeIsRemovedOnRequest) {
  const testsupport::TempDir dir("user_break");
  const std::string partial = dir / ".out.obj.abc123";
  const std::string other = dir / ".other.obj.def456";
  std::ofstream(partial) << "half";
  std::ofstream(other) << "half";

  RemovePartialFile();  // nothing registered: nothing happens
  ASSERT_TRUE(RegisterPartialFile(partial.c_str()));
  EXPECT_FALSE(RegisterPartialFile(other.c_str())) << "the slot is taken";
  RemovePartialFile();
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_TRUE(std::filesystem::exists(other));
  RemovePartialFile();  // removed once; a file made later under that name would stay
  ForgetPartialFile();

  ASSERT_TRUE(RegisterPartialFile(other.c_str()));
  ForgetPartialFile();
  RemovePartialFile();
  EXPECT_TRUE(std::filesystem::exists(other)) << "a forgotten file is the writer's own again";

  EXPECT_FALSE(RegisterPartialFile(std::string(kMaxPartialPathBytes + 1, 'x').c_str()));
  EXPECT_TRUE(RegisterPartialFile(other.c_str())) << "a refused path leaves the slot free";
  ForgetPartialFile();
}

}  // namespace
