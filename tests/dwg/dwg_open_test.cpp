// Real DWG drawings opened through the reader program: what reaches the database.
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/testing.h"
#include "dwg_test_support.h"
#include "platform/text/utf_convert.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace {

using dwgtest::openFile;
using dwgtest::samplePath;

std::string gunzipToTemp(const std::string& gz, const testsupport::TempDir& dir) {
  const std::string out = dir / "twin.dxf";
  const testsupport::ChildResult r =
      dwgtest::runProgram({"/bin/sh", "-c", "gzip -dc \"$0\" > \"$1\"", gz, out});
  EXPECT_TRUE(r.exited && r.status == 0) << r.output;
  return out;
}

// What the host keeps of a drawing, less geometry (the exports compare that): each entity of
// model space, paper space and the blocks (type, class, layer, handle, colour), the layers with
// their colours and states, the blocks, and the texts as decoded.
std::string describeContents(const cadrt::Database& db) {
  std::string out;
  const auto entity = [&](const char* where, OdDbObjectId id) {
    const cadrt::EntityInfo e = db.describe(id);
    out += std::string(where) + " " + e.dxfType + " " + ConvertUtf16ToUtf8(e.className) + " #" +
           std::to_string(e.handle) + " layer " + ConvertUtf16ToUtf8(e.layer) + "\n";
  };
  for (OdDbObjectId id : db.modelSpaceIds()) entity("model", id);
  for (OdDbObjectId id : db.paperSpaceIds()) entity("paper", id);
  for (const cadrt::LayerInfo& l : db.layers())
    out += "layer " + ConvertUtf16ToUtf8(l.name) + " colour " + std::to_string(l.colour) +
           (l.off ? " off" : "") + (l.frozen ? " frozen" : "") + "\n";
  // Blocks by name: the order of the BLOCKS section means nothing, and the writers differ in it.
  std::vector<std::string> blocks;
  for (const cadrt::BlockInfo& b : db.blocks())
    blocks.push_back("block " + ConvertUtf16ToUtf8(b.name) + " " + std::to_string(b.entityCount));
  std::sort(blocks.begin(), blocks.end());
  for (const std::string& b : blocks) out += b + "\n";
  for (const auto& t : db.store().texts) out += "text " + ConvertUtf16ToUtf8(t.text) + "\n";
  const cadrt::DrawingStore& s = db.store();
  for (uint32_t i = 0; i < s.records.size(); ++i)
    if (s.colourOf(i) != 256) out += "colour " + std::to_string(s.colourOf(i)) + "\n";
  return out;
}

// The lines of a description, less those of the kinds the twins hold and the DWG reader does not
// write, and the known differences.
std::vector<std::string> withoutLeftOut(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    bool leftOut = false;
    for (const char* kind :
         {" ACAD_TABLE ", " MULTILEADER ", " IMAGE ", " PDFUNDERLAY ", " WIPEOUT "})
      leftOut = leftOut || line.find(kind) != std::string::npos;
    // Known and harmless: the colour number nearest to a layer's true colour (125, 33, 79) is 245
    // by distance, 247 for the twin's program; LibreDWG names an anonymous block of a dynamic
    // block by the dynamic block.
    for (const char* known :
         {"layer color_125_33_79 colour ", "block *U17 ", "block my-dynamic-block "})
      leftOut = leftOut || line.starts_with(known);
    if (!leftOut) lines.push_back(line);
  }
  return lines;
}

// The lines only one side has, for the failure message.
std::string differences(std::vector<std::string> mine, std::vector<std::string> theirs) {
  std::string first;
  for (size_t i = 0; i < std::min(mine.size(), theirs.size()) && first.empty(); ++i)
    if (mine[i] != theirs[i])
      first = "first difference, line " + std::to_string(i + 1) + ": " + mine[i] +
              "\n  twin: " + theirs[i] + "\n";
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  std::vector<std::string> onlyMine, onlyTheirs;
  std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                      std::back_inserter(onlyMine));
  std::set_difference(theirs.begin(), theirs.end(), mine.begin(), mine.end(),
                      std::back_inserter(onlyTheirs));
  std::string text = first;
  if (onlyMine.empty() && onlyTheirs.empty()) text += "the same lines in another order\n";
  for (const std::string& l : onlyMine) text += "only the DWG: " + l + "\n";
  for (const std::string& l : onlyTheirs) text += "only the twin: " + l + "\n";
  return text;
}

TEST(DwgOpen, EverySampleOpens) {
  SKIP_WITHOUT_DWG_READER();
  for (const auto& entry : std::filesystem::directory_iterator(DWG_SAMPLES)) {
    if (entry.path().extension() != ".dwg") continue;
    const auto o = openFile(entry.path().string());
    ASSERT_TRUE(o.db) << o.error;
    EXPECT_EQ(o.db->fileFormat(), "DWG");
  }
}

// Entities, layers with their colours and states, blocks and texts as the twin DXF gives them. The
// samples' twins hold kinds that the DWG reader does not write (tables, multileaders, images,
// underlays, wipeouts): those entities are left out of the comparison, by type.
TEST(DwgOpen, HoldsWhatItsTwinHolds) {
  SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_twin");
  for (const char* name : {"sample_AC1015", "sample_AC1032", "dynamic-blocks_BLOCKXYPARAMETER"}) {
    SCOPED_TRACE(name);
    const auto dwg = openFile(samplePath(std::string(name) + ".dwg"));
    ASSERT_TRUE(dwg.db) << dwg.error;
    const auto twin = openFile(gunzipToTemp(samplePath(std::string(name) + ".twin.dxf.gz"), dir));
    ASSERT_TRUE(twin.db) << twin.error;
    const std::vector<std::string> mine = withoutLeftOut(describeContents(*dwg.db));
    const std::vector<std::string> theirs = withoutLeftOut(describeContents(*twin.db));
    EXPECT_EQ(mine, theirs) << differences(mine, theirs);
  }
}

// The format is the file's, whatever its name says.
TEST(DwgOpen, TheFirstBytesSayWhichReaderReads) {
  SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_names");
  std::filesystem::copy_file(samplePath("dynamic-blocks_BLOCKXYPARAMETER.dwg"), dir / "plan.dxf");
  std::ofstream(dir / "face.dwg")
      << "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n"
         "11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n0\nENDSEC\n0\nEOF\n";
  const auto dwg = openFile(dir / "plan.dxf");
  ASSERT_TRUE(dwg.db) << dwg.error;
  EXPECT_EQ(dwg.db->fileFormat(), "DWG");
  EXPECT_EQ(dwg.db->modelSpaceCount(), 2u);
  const auto dxf = openFile(dir / "face.dwg");
  ASSERT_TRUE(dxf.db) << dxf.error;
  EXPECT_EQ(dxf.db->fileFormat(), "DXF");
  EXPECT_EQ(dxf.db->modelSpaceCount(), 1u);
}

TEST(DwgOpen, ListNamesTheVersionAndCodePage) {
  SKIP_WITHOUT_DWG_READER();
  testsupport::TempDir dir("vantril_dwg_list");
  std::ofstream(dir / "list.scr") << "LIST\nQUIT\n";
  const testsupport::ChildResult r =
      dwgtest::runProgram({CADHOST_PROGRAM, "--no-startup", "--script", dir / "list.scr",
                           samplePath("sample_AC1015.dwg")});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("  DWG drawing, version AC1015, code page ANSI_1252\n"),
            std::string::npos)
      << r.output;
}

}  // namespace
