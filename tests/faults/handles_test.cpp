// A drawing whose entities repeat a handle or have none (written by ezdxf, then damaged as other
// programs' drawings are: tests/corpus/make_duplicate_handles.py): each entity gets a handle of its
// own as it is read, so "handle H" and "remove handle H" name one entity each.
#include "tests/faults/fault_fixture.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using testsupport::ChildResult;

class Handles : public faults::FaultTest {};

TEST_F(Handles, EachHandleOfADrawingWithRepeatedAndMissingOnesNamesOneEntity) {
  const std::string drawing = std::string(CORPUS_DIR) + "/duplicate_handles.dxf";
  struct Case {
    const char* selection;  // the answers to "Select mesh objects:"
    int meshes;
  };
  // The faces were #2F, #2F again and one without a handle: now #2F, #30 and #31, above every
  // handle of an entity or block.
  const Case cases[] = {
      {"handle 2F", 1},
      {"handle 30", 1},
      {"handle 2F 30 31", 3},
      {"all\nremove handle 2F", 2},
      {"all\nremove handle 30 31", 1},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    const std::string obj = "out" + std::to_string(++run) + ".obj";
    const ChildResult result = cadhost(
        drawing, std::string("Vantril\n") + c.selection + "\n\n" + obj + "\nNo\nOK\nQUIT\n");
    ASSERT_TRUE(result.exited) << testsupport::describe(result);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Successfully exported " + std::to_string(c.meshes) + " meshes"),
              std::string::npos)
        << result.output;
  }
  const ChildResult listed = cadhost(drawing, "LIST\nQUIT\n");
  EXPECT_NE(listed.output.find(
                "duplicate_handles.dxf: warning: 1 entity repeats the handle of another; given "
                "fresh ones: 3DFACE #2F as #30\n"),
            std::string::npos)
      << listed.output;
  EXPECT_NE(
      listed.output.find("duplicate_handles.dxf: warning: 1 entity has no handle; given fresh "
                         "ones: 3DFACE as #31\n"),
      std::string::npos)
      << listed.output;
}

}  // namespace
