// The whole export of a small drawing built in code, written by the real writer and compared with
// the OBJ text expected.
#include "tests/export/export_fixture.h"

#include <gtest/gtest.h>

namespace {

using cadrt::testing::faceRecord;
using cadrt::testing::vertex;

// Drives the export from selection to finished file and compares the complete text, so a change of
// order, numbering or number format shows. SetUp builds one drawing and keeps the ids in the order
// of adding. A test picks from them, queues the file name and the dialog answer, and then calls
// Run, which uses both.
class EndToEnd : public vt::ExportTest {
 protected:
  void SetUp() override {
    vt::ExportTest::SetUp();
    cadrt::testing::DrawingBuilder builder;
    ids.push_back(builder.addFace({1, 2, 3}, {4, 2, 3}, {4, 6, 3}, {1, 6, 3}));
    ids.push_back(builder.addLine({0, 0, 0}, {9, 9, 9}));
    // Equal third and fourth corners make this solid a triangle: three v lines and f 5 6 7.
    ids.push_back(builder.addSolid({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 1, 0}));
    ids.push_back(
        builder.addPolyFaceMesh({vertex(0, 0, 1), vertex(1, 0, 1), vertex(1, 1, 1),
                                 vertex(0.5, 2, 1), faceRecord(1, -2, 3), faceRecord(1, 3, 4)}));
    // The points come row by row, but the face goes round the cell, so the last two change places
    // in the output.
    ids.push_back(
        builder.addPolygonMesh(2, 2, false, false, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}));
    db = builder.finish();
  }
  std::unique_ptr<cadrt::Database> db;
  std::vector<OdDbObjectId> ids;
};

// The line gives no object, leaving 4 + 3 + 4 + 4 = 15 vertices. Numbers run on across objects: 7
// vertices precede mesh3, so its record (1, -2, 3) becomes f 8 9 10, without the sign.
TEST_F(EndToEnd, WritesEveryConvertedEntityAsOneObject) {
  host.queueSelection(ids);
  presenter.answerFileName(OutputPath("drawing.obj"));
  presenter.answerDialog(IDOK);
  ASSERT_EQ(Run(db.get()), 1);
  EXPECT_EQ(host.printedText(), u"Successfully exported 4 meshes");
  EXPECT_EQ(ReadOutput("drawing.obj"),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "# meshes: 4\n"
            "# vertices: 15\n"
            "# faces: 5\n"
            "o mesh1\n"
            "v 1 2 3\nv 4 2 3\nv 4 6 3\nv 1 6 3\n"
            "f 1 2 3 4\n"
            "o mesh2\n"
            "v 0 0 0\nv 2 0 0\nv 0 1 0\n"
            "f 5 6 7\n"
            "o mesh3\n"
            "v 0 0 1\nv 1 0 1\nv 1 1 1\nv 0.5 2 1\n"
            "f 8 9 10\nf 8 10 11\n"
            "o mesh4\n"
            "v 0 0 5\nv 1 0 5\nv 1 1 5\nv 0 1 5\n"
            "f 12 13 14 15\n");
}

TEST_F(EndToEnd, YUpWritesTheTurnedMeshes) {
  StoreYUp(1);
  host.queueSelection({ids[0], ids[4]});
  presenter.answerFileName(OutputPath("turned.obj"));
  presenter.answerDialog(IDOK);  // opens checked from the stored setting
  ASSERT_EQ(Run(db.get()), 1);
  EXPECT_EQ(host.printedText(), u"Successfully exported 2 meshes");
  EXPECT_EQ(ReadOutput("turned.obj"),
            "# Wavefront OBJ file written by MoskLib80U\n"
            "# meshes: 2\n"
            "# vertices: 8\n"
            "# faces: 2\n"
            "o mesh1\n"
            "v 1 -3 2\nv 4 -3 2\nv 4 -3 6\nv 1 -3 6\n"
            "f 1 2 3 4\n"
            "o mesh2\n"
            "v 0 -5 0\nv 1 -5 0\nv 1 -5 1\nv 0 -5 1\n"
            "f 5 6 7 8\n");
}

}  // namespace
