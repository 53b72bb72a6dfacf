// openDrawing: a DXF file read into a database, and the reader's diagnostic when it cannot be.
#include "cadhost/runtime/runtime.h"
#include "host/host.h"
#include "platform/userbreak/progress.h"
#include "testsupport/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes `text` as `name` in this run's own temporary folder.
std::string writeTemp(const std::string& name, const std::string& text) {
  static const testsupport::TempDir scratch("host_open_drawing");
  const std::string path = scratch / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Groups as "code\nvalue\n" pairs.
std::string dxf(std::initializer_list<std::pair<int, const char*>> groups) {
  std::string text;
  for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

TEST(OpenDrawing, ReadsEntitiesInDrawingOrder) {
  const std::string path = writeTemp(
      "host_open_drawing_test.dxf",
      dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "3DFACE"}, {5, "2A"}, {8, "Mesh"}, {10, "0"},
           {20, "0"},      {30, "0"},       {11, "1"},     {21, "0"}, {31, "0"},   {12, "1"},
           {22, "1"},      {32, "0"},       {13, "1"},     {23, "1"}, {33, "0"},   {0, "LINE"},
           {5, "2B"},      {8, "0"},        {10, "0"},     {20, "0"}, {30, "0"},   {11, "2"},
           {21, "3"},      {31, "4"},       {0, "ENDSEC"}, {0, "EOF"}}));
  std::string error;
  std::unique_ptr<cadrt::Database> db = cadrt::openDrawing(path, error);
  ASSERT_TRUE(db) << error;
  const std::vector<OdDbObjectId> ids = db->modelSpaceIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(db->describe(ids[0]).className, u"AcDbFace");
  EXPECT_EQ(db->describe(ids[0]).handle, 0x2Au);
  EXPECT_EQ(db->describe(ids[0]).layer, u"Mesh");
  EXPECT_EQ(db->describe(ids[1]).className, u"AcDbLine");
  OdDbFacePtr face(ids[0].safeOpenObject());
  OdGePoint3d p;
  face->getVertexAt(3, p);
  EXPECT_EQ(p, OdGePoint3d(1, 1, 0));
  ASSERT_TRUE(db->extents());
  EXPECT_EQ(db->extents()->max.z, 4);
  std::remove(path.c_str());
}

TEST(OpenDrawing, ReportsTheBytesReadForAProgressBar) {
  const std::string text = dxf({{0, "SECTION"},
                                {2, "ENTITIES"},
                                {0, "LINE"},
                                {5, "2B"},
                                {8, "0"},
                                {0, "ENDSEC"},
                                {0, "EOF"}});
  const std::string path = writeTemp("host_open_drawing_progress.dxf", text);
  ClearProgress();
  std::string error;
  ASSERT_TRUE(cadrt::openDrawing(path, error)) << error;
  const Progress progress = CurrentProgress();
  EXPECT_EQ(progress.kind, ProgressKind::Reading);
  EXPECT_EQ(progress.done, text.size());
  EXPECT_EQ(progress.total, text.size());
  ClearProgress();
  EXPECT_EQ(CurrentProgress().kind, ProgressKind::None);
  std::remove(path.c_str());
}

TEST(OpenDrawing, MissingFileGivesTheReadersDiagnostic) {
  std::string error;
  EXPECT_FALSE(cadrt::openDrawing("/nonexistent/dir/none.dxf", error));
  EXPECT_NE(error.find("none.dxf"), std::string::npos) << error;
}

// Every entity's handle names it alone once the drawing is read: one without a handle, or with a
// handle an earlier entity has, gets a fresh one above every handle, and the warnings say so (a
// drawing with no handles at all, as R12 may be written, gets them unsaid).
TEST(OpenDrawing, HandlesAreMadeUniqueAsTheDrawingIsRead) {
  struct Case {
    const char* name;
    std::vector<std::string> handles;  // of the lines in the file; empty: no group 5
    std::vector<uint64_t> read;
    std::vector<std::string> warnings;  // after "<file>: warning: "
  };
  const Case cases[] = {
      {"unique", {"2A", "2B", "10"}, {0x2A, 0x2B, 0x10}, {}},
      {"repeated",
       {"2A", "2A", "2B", "2A"},
       {0x2A, 0x2C, 0x2B, 0x2D},
       {"2 entities repeat the handle of another; given fresh ones: LINE #2A as #2C, LINE #2A as "
        "#2D"}},
      {"some missing",
       {"2A", "", "2B"},
       {0x2A, 0x2C, 0x2B},
       {"1 entity has no handle; given fresh ones: LINE as #2C"}},
      {"none at all", {"", "", ""}, {0x1, 0x2, 0x3}, {}},
      {"wide",
       {"1FFFFFFFF", "1FFFFFFFF"},
       {0x1FFFFFFFF, 0x200000000},
       {"1 entity repeats the handle of another; given fresh ones: LINE #1FFFFFFFF as "
        "#200000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (const std::string& handle : c.handles) {
      text += "0\nLINE\n";
      if (!handle.empty()) text += "5\n" + handle + "\n";
      text += "8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n1\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    const std::string path = writeTemp(std::string("handles-") + c.name + ".dxf", text);
    std::string error;
    const std::unique_ptr<cadrt::Database> db = cadrt::openDrawing(path, error);
    ASSERT_TRUE(db) << error;
    const std::vector<OdDbObjectId> ids = db->modelSpaceIds();
    ASSERT_EQ(ids.size(), c.read.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(db->describe(ids[i]).handle, c.read[i]) << i;
      EXPECT_EQ(db->findByHandle(c.read[i]), ids[i]) << i;  // each handle finds its own entity
    }
    std::vector<std::string> warnings;
    for (const std::string& warning : db->warnings())
      warnings.push_back(warning.substr(warning.find(": warning: ") + 11));
    EXPECT_EQ(warnings, c.warnings);
  }
}

}  // namespace
