// A layer name with malformed UTF-8, read from a drawing, is found again when a script types the
// same bytes: the reader and the shell decode alike.
#include "session_fixture.h"
#include "testsupport/malformed_utf8.h"

namespace {

class MalformedNames : public shelltest::SessionTest {};

// A 3D face 2F on layer "L" + `bytes` and a 2D solid 3A on layer "L", in a drawing whose text is
// UTF-8.
std::string drawingWithLayer(const std::string& bytes) {
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n"
         "0\n3DFACE\n5\n2F\n8\nL" +
         bytes +
         "\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n"
         "0\nSOLID\n5\n3A\n8\nL\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n"
         "13\n1\n23\n1\n33\n0\n"
         "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

TEST_F(MalformedNames, TypedBackTheLayerNameSelectsItsEntity) {
  for (const auto& c : testsupport::kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    cadshell::ShellOptions options;
    options.drawing = file("names.dxf", drawingWithLayer(c.bytes));
    options.modules = {shelltest::kModule};
    const auto result = run("shelltestselect\nlayer L" + c.bytes + "\n\nQUIT\n", options);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\n1 found\nPick things: \npicked 1: 2F/AcDbFace\n"),
              std::string::npos)
        << result.out;
  }
}
