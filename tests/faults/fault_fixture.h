// The fixture of the fault tests: a scratch directory, drawings written as DXF text, and the
// cadhost program run with the Vantril module and a script in a child process.
#pragma once

#include "testsupport/child_process.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace faults {

using testsupport::ChildLimits;
using testsupport::ChildResult;
using testsupport::ChildRun;

inline const std::string kCadhost = CADHOST_BINARY;
inline const std::string kVantrilModule = VANTRIL_MODULE;

// DXF text: an ENTITIES section around `entities` (and a BLOCKS section when `blocks` is given).
std::string drawing(const std::string& entities, const std::string& blocks = "");
// A 3D face with handle `handle` (hex) on layer 0, corners (0,0,z) (1,0,z) (1,1,z) (0,1,z).
std::string face(const std::string& handle, double z = 0);
// A polygon mesh (POLYLINE flag 16) that declares m x n vertices and holds the grid of
// present.first x present.second vertices.
std::string polygonMesh(int m, int n, std::pair<int, int> present);
// A polyface mesh that declares `vertices` and `faces` in its header and holds four vertices and
// the face records given (1-based, signed vertex references).
std::string polyfaceMesh(int vertices, int faces, const std::vector<std::vector<int>>& records);

// The answers of one export of everything to `obj` with "Y Up" off.
std::string exportAllScript(const std::string& obj);

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string file(const std::string& name, const std::string& contents) const;
  static std::string read(const std::string& path);
  // The names in the scratch directory (or in `sub`), sorted.
  std::vector<std::string> listing(const std::string& sub = "") const;

  // cadhost --load <Vantril module> [drawing] --script <script>, in the scratch directory, with
  // the settings file at settingsPath().
  ChildRun cadhostRun(const std::string& drawingPath, const std::string& script,
                      const std::vector<std::string>& modules = {kVantrilModule});
  ChildResult cadhost(const std::string& drawingPath, const std::string& script,
                      ChildLimits limits = {});
  std::string settingsPath() const { return path("registry.ini"); }

  std::unique_ptr<testsupport::TempDir> temp_;
  std::filesystem::path dir_;
  int scripts_ = 0;
};

}  // namespace faults
