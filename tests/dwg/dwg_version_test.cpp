// The DWG signature: which first bytes are a DWG, and which versions are read.
#include "cadhost/dwg/dwg_version.h"

#include <gtest/gtest.h>

namespace {

using cad::dwg::dwgVersionOf;
using cad::dwg::unreadDwgVersion;

// With version nullptr the test stops after the signature, so unread then has no meaning. The head
// is a string_view because it may hold zero bytes.
struct VersionCase {
  const char* name;
  std::string_view head;
  const char* version;  // nullptr: not a DWG
  const char* unread;   // nullptr: read
};

// The first head gives its length, 6 + 4 zeros = 10, or it would end at the first zero. Six
// characters decide: "AC1012xyz" is AC1012, "AC103" is one short, and "ACTION" has the length but
// no version after AC.
const VersionCase kVersionCases[] = {
    {"2018", std::string_view("AC1032\0\0\0\0", 10), "AC1032", nullptr},
    {"R13, the oldest read", "AC1012xyz", "AC1012", nullptr},
    {"R12", "AC1009", "AC1009", "AC1009: DWG before R13 is not read"},
    {"R2.10, dotted", "AC2.10\x01", "AC2.10", "AC2.10: DWG before R13 is not read"},
    {"a version to come", "AC1040", "AC1040", "AC1040: DWG newer than 2018 (AC1032) is not read"},
    {"too short", "AC103", nullptr, nullptr},
    {"a DXF", "  0\nSECTION\n", nullptr, nullptr},
    {"letters after AC", "ACTION", nullptr, nullptr},
    {"binary DXF", "AutoCAD Binary DXF\r\n\x1a", nullptr, nullptr},
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, SaysWhatTheSignatureIs) {
  const VersionCase& c = GetParam();
  const std::optional<std::string> version = dwgVersionOf(c.head);
  if (!c.version) {
    EXPECT_FALSE(version.has_value());
    return;
  }
  // Fatal, because the lines below dereference the optional.
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(*version, c.version);
  // Takes the version just found, as a caller would chain the two.
  const std::optional<std::string> unread = unreadDwgVersion(*version);
  if (c.unread)
    EXPECT_EQ(unread.value_or("(read)"), c.unread);
  else
    EXPECT_FALSE(unread.has_value()) << *unread;
}

INSTANTIATE_TEST_SUITE_P(Signatures, VersionTest, testing::ValuesIn(kVersionCases),
                         [](const testing::TestParamInfo<VersionCase>& param) {
                           std::string name = param.param.name;
                           // GoogleTest allows only letters, digits and underscores here: "R2.10,
                           // dotted" becomes R2_10__dotted. The cast keeps a negative char out of
                           // isalnum, where it would be undefined.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
