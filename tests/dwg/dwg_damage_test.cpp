// Damaged DWG files made from the samples (cut short, bytes flipped, random bytes behind a DWG
// signature, versions not read): each is refused with "FILE: error: ..." or, where LibreDWG reads
// past the damage, opens; nothing crashes or hangs.
#include "dwg_test_support.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

using dwgtest::openFile;
using dwgtest::samplePath;

std::string sample(const char* name) { return testsupport::readFile(samplePath(name)); }

std::string cut(std::string bytes, size_t size) {
  bytes.resize(std::min(size, bytes.size()));
  return bytes;
}

// `count` bits flipped past the signature, at places a seeded generator picks.
std::string flipped(std::string bytes, unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> at(6, bytes.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  for (int i = 0; i < count; ++i) bytes[at(random)] ^= static_cast<char>(1 << bit(random));
  return bytes;
}

std::string randomAfter(std::string_view signature, size_t size) {
  std::mt19937 random(7);
  std::string bytes(signature);
  while (bytes.size() < size) bytes += static_cast<char>(random());
  return bytes;
}

struct DamageCase {
  const char* name;
  std::function<std::string()> make;
  const char* error;  // what the message says after "FILE: error: "; nullptr: may also open
};

const char* const kSmall = "dynamic-blocks_BLOCKXYPARAMETER.dwg";  // AC1032, 37 KB
const char* const kR2000 = "sample_AC1015.dwg";                    // 1.3 MB

const DamageCase kDamageCases[] = {
    {"only the signature", [] { return cut(sample(kSmall), 6); },
     "the drawing cannot be read: LibreDWG error 2048 (not a valid DWG file)"},
    {"cut to 1000 bytes", [] { return cut(sample(kSmall), 1000); },
     "the drawing cannot be read: LibreDWG error 256 (a section not found)"},
    {"cut in half", [] { return cut(sample(kSmall), sample(kSmall).size() / 2); },
     "the drawing cannot be read: LibreDWG error 256 (a section not found)"},
    {"R2000 cut to 5000 bytes", [] { return cut(sample(kR2000), 5000); },
     "the drawing cannot be read: LibreDWG error 2048 (not a valid DWG file)"},
    {"random bytes behind a 2018 signature", [] { return randomAfter("AC1032", 40000); },
     "the drawing cannot be read: LibreDWG error 2048 (not a valid DWG file)"},
    {"random bytes behind an R13 signature", [] { return randomAfter("AC1012", 40000); }, nullptr},
    {"an R12 drawing", [] { return randomAfter("AC1009", 2000); },
     "AC1009: DWG before R13 is not read"},
    {"an R2.10 drawing", [] { return randomAfter("AC2.10", 2000); },
     "AC2.10: DWG before R13 is not read"},
    {"a version to come", [] { return randomAfter("AC1040", 2000); },
     "AC1040: DWG newer than 2018 (AC1032) is not read"},
    {"a few bits flipped", [] { return flipped(sample(kSmall), 3, 10); }, nullptr},
    {"many bits flipped", [] { return flipped(sample(kSmall), 4, 300); }, nullptr},
    {"R2000 with bits flipped", [] { return flipped(sample(kR2000), 1, 2000); }, nullptr},
    {"R2000 with its classes damaged", [] { return flipped(sample(kR2000), 3, 2000); }, nullptr},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DwgDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DwgDamageTest, RefusedWithAClearErrorOrRead) {
  const DamageCase& c = GetParam();
  // The versions not read are refused before the reader would start.
  const bool needsReader =
      !c.error || std::string_view(c.error).find(" is not read") == std::string_view::npos;
  if (needsReader) SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_damage");
  const std::string path = dir / "damaged.dwg";
  std::ofstream(path, std::ios::binary) << c.make();
  const auto o = openFile(path);
  if (o.db) {
    EXPECT_EQ(c.error, nullptr) << "opened";
    return;
  }
  if (c.error) {
    EXPECT_EQ(o.error, path + ": error: " + c.error);
    return;
  }
  // Or the DXF that LibreDWG made of the damage does not read: "FILE (as DXF):LINE: error: ...".
  EXPECT_TRUE(
      o.error.starts_with(path + ": error: ") ||
      (o.error.starts_with(path + " (as DXF):") && o.error.find(": error: ") != std::string::npos))
      << o.error;
}

INSTANTIATE_TEST_SUITE_P(Table, DwgDamageTest, testing::ValuesIn(kDamageCases),
                         dwgtest::caseName<testing::TestParamInfo<DamageCase>>);

}  // namespace
