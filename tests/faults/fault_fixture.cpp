// The fixture of the fault tests: scratch directory, DXF text, cadhost runs.
#include "tests/faults/fault_fixture.h"

#include "testsupport/files.h"

#include <algorithm>
#include <fstream>

#include <unistd.h>

namespace faults {

// Builds the input of the fault tests and starts cadhost on it. The entity functions return DXF
// text as lines of group code and value; this function wraps it in sections, with BLOCKS first and
// left out when empty. A test saves the result with file, and cadhostRun turns drawing, script and
// modules into a child process description that cadhost runs. The mesh functions do not compare
// declared counts with the content, so a test can make the two disagree.
std::string drawing(const std::string& entities, const std::string& blocks) {
  std::string text;
  if (!blocks.empty()) text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

std::string face(const std::string& handle, double z) {
  // std::to_string writes six decimals: 2.5 becomes 2.500000, and a height below half a millionth
  // becomes zero.
  const std::string h = std::to_string(z);
  return "0\n3DFACE\n5\n" + handle + "\n8\n0\n10\n0\n20\n0\n30\n" + h + "\n11\n1\n21\n0\n31\n" + h +
         "\n12\n1\n22\n1\n32\n" + h + "\n13\n0\n23\n1\n33\n" + h + "\n";
}

// The header takes m and n, the loops take present: 3, 3 and {2, 3} declare nine vertices and
// write six. The handle is fixed, so two meshes in one drawing share it.
std::string polygonMesh(int m, int n, std::pair<int, int> present) {
  std::string text = "0\nPOLYLINE\n5\n40\n8\n0\n66\n1\n70\n16\n71\n" + std::to_string(m) +
                     "\n72\n" + std::to_string(n) + "\n";
  for (int i = 0; i < present.first; ++i)
    for (int j = 0; j < present.second; ++j)
      text += "0\nVERTEX\n8\n0\n10\n" + std::to_string(i) + "\n20\n" + std::to_string(j) +
              "\n30\n0\n70\n64\n";
  return text + "0\nSEQEND\n8\n0\n";
}

std::string polyfaceMesh(int vertices, int faces, const std::vector<std::vector<int>>& records) {
  std::string text = "0\nPOLYLINE\n5\n40\n8\n0\n66\n1\n70\n64\n71\n" + std::to_string(vertices) +
                     "\n72\n" + std::to_string(faces) + "\n";
  const char* corners[] = {"10\n0\n20\n0\n", "10\n1\n20\n0\n", "10\n1\n20\n1\n", "10\n0\n20\n1\n"};
  for (const char* corner : corners)
    text += std::string("0\nVERTEX\n8\n0\n") + corner + "30\n0\n70\n192\n";
  for (const std::vector<int>& record : records) {
    text += "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n";
    // Corner k goes under code 71 + k: {1, -2, 3} gives 71, 72 and 73, with the sign kept.
    for (size_t k = 0; k < record.size(); ++k)
      text += std::to_string(71 + k) + "\n" + std::to_string(record[k]) + "\n";
  }
  return text + "0\nSEQEND\n8\n0\n";
}

// Answers are matched by position, one per line, so a new question in the export needs its line
// here.
std::string exportAllScript(const std::string& obj) {
  return "Vantril\nall\n\n" + obj + "\nNo\nOK\nQUIT\n";
}

void FaultTest::SetUp() {
  temp_ = std::make_unique<testsupport::TempDir>("vantril_faults");
  dir_ = temp_->path();
}

void FaultTest::TearDown() { temp_.reset(); }

std::string FaultTest::file(const std::string& name, const std::string& contents) const {
  const std::string p = path(name);
  // The stream closes with the statement, so a child started next reads the complete file.
  std::ofstream(p, std::ios::binary) << contents;
  return p;
}

std::string FaultTest::read(const std::string& p) { return testsupport::readFile(p); }

std::vector<std::string> FaultTest::listing(const std::string& sub) const {
  std::vector<std::string> names = testsupport::folderEntries(sub.empty() ? dir_ : dir_ / sub);
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

ChildRun FaultTest::cadhostRun(const std::string& drawingPath, const std::string& script,
                               const std::vector<std::string>& modules) {
  ChildRun run;
  run.argv = {kCadhost};
  for (const std::string& module : modules) run.argv.insert(run.argv.end(), {"--load", module});
  if (!drawingPath.empty()) run.argv.push_back(drawingPath);
  // Writes the script at once, under a new number, so several runs in one test keep their own.
  run.argv.insert(run.argv.end(),
                  {"--script", file("script" + std::to_string(++scripts_) + ".scr", script)});
  run.env = {{"VANTRIL_REGISTRY", settingsPath()}, {"VANTRIL_OPENER", "true"}};
  run.workingDirectory = dir_.string();
  return run;
}

ChildResult FaultTest::cadhost(const std::string& drawingPath, const std::string& script,
                               ChildLimits limits) {
  ChildRun run = cadhostRun(drawingPath, script);
  run.limits = limits;
  return runChild(run);
}

}  // namespace faults
