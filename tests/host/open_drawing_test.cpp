// openDrawing: a DXF file read into a database, and the reader's diagnostic when it cannot be.
#include "cadhost/runtime/runtime.h"
#include "host/host.h"
#include "platform/userbreak/progress.h"
#include "testsupport/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Writes `text` as `name` in this run's own temporary folder.
std::string writeTemp(const std::string& name, const std::string& text) {
  // Static, so one folder serves every call in the run and is removed when the program ends.
  static const testsupport::TempDir scratch("host_open_drawing");
  const std::string path = scratch / name;
  // Binary mode keeps each newline as one byte, so the file's size equals text.size(), which the
  // progress test relies on. The unnamed stream closes at the end of this statement, so the file
  // is complete before the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Groups as "code\nvalue\n" pairs.
std::string dxf(std::initializer_list<std::pair<int, const char*>> groups) {
  std::string text;
  // {5, "2A"} becomes "5\n2A\n": the group code on one line, its value on the next.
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
  // DXF handles are hexadecimal text, so "2A" is 42, not a decimal number.
  EXPECT_EQ(db->describe(ids[0]).handle, 0x2Au);
  EXPECT_EQ(db->describe(ids[0]).layer, u"Mesh");
  EXPECT_EQ(db->describe(ids[1]).className, u"AcDbLine");
  OdDbFacePtr face(ids[0].safeOpenObject());
  OdGePoint3d p;
  // Vertices count from 0, so index 3 is the fourth corner, given by groups 13, 23 and 33 as (1,
  // 1, 0).
  face->getVertexAt(3, p);
  EXPECT_EQ(p, OdGePoint3d(1, 1, 0));
  ASSERT_TRUE(db->extents());
  // The face lies flat at z 0, so the 4 comes from the line's end point (2, 3, 4), which shows
  // that the extents cover both entities.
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
  // Progress outlives the call that reports it, so what an earlier test left is cleared first.
  ClearProgress();
  std::string error;
  ASSERT_TRUE(cadrt::openDrawing(path, error)) << error;
  const Progress progress = CurrentProgress();
  EXPECT_EQ(progress.kind, ProgressKind::Reading);
  // The last report stays readable after openDrawing returns, and it has to reach the full byte
  // count, even though the reader could stop at EOF.
  EXPECT_EQ(progress.done, text.size());
  EXPECT_EQ(progress.total, text.size());
  ClearProgress();
  EXPECT_EQ(CurrentProgress().kind, ProgressKind::None);
  std::remove(path.c_str());
}

TEST(OpenDrawing, MissingFileGivesTheReadersDiagnostic) {
  std::string error;
  // The folder is missing too. The result is null, and the message has to name the file.
  EXPECT_FALSE(cadrt::openDrawing("/nonexistent/dir/none.dxf", error));
  EXPECT_NE(error.find("none.dxf"), std::string::npos) << error;
}

}  // namespace
