// Helpers of the shell's session tests: drawings written as DXF text, scripts run through the
// shell library, the test modules' paths.
#pragma once

#include "cadhost/shell/input_source.h"
#include "cadhost/shell/options.h"
#include "cadhost/shell/shell.h"
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace shelltest {

inline const std::string kModule = SHELL_TEST_MODULE;
inline const std::string kModuleV3 = SHELL_TEST_MODULE_V3;
inline const std::string kModuleBare = SHELL_TEST_MODULE_BARE;

// A DXF of model-space entities: a 3D face 2F on layer Mesh, a line 30 on layer 0, a 2D solid 3A on
// layer Mesh.
inline const char* kSmallDrawing =
    "0\nSECTION\n2\nENTITIES\n"
    "0\n3DFACE\n5\n2F\n8\nMesh\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n"
    "0\n23\n1\n33\n0\n"
    "0\nLINE\n5\n30\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n2\n31\n-1\n"
    "0\nSOLID\n5\n3A\n8\nMesh\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n1"
    "\n23\n1\n33\n0\n"
    "0\nENDSEC\n0\nEOF\n";

struct SessionResult {
  int status = -1;
  std::string out;
};

// A fresh directory for one test, unique per run, removed at its end.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    temp_ = std::make_unique<testsupport::TempDir>(std::string("shell_") + info->test_suite_name() +
                                                   "_" + info->name());
    dir_ = temp_->path();
  }
  void TearDown() override { temp_.reset(); }

  std::string file(const std::string& name, const std::string& contents) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static SessionResult run(const std::string& script, cadshell::ShellOptions options = {}) {
    std::istringstream in(script);
    std::ostringstream out;
    cadshell::StreamInputSource source(in, out);
    SessionResult result;
    result.status = cadshell::runShell(options, source, out);
    result.out = out.str();
    return result;
  }

  std::unique_ptr<testsupport::TempDir> temp_;
  std::filesystem::path dir_;
};

}  // namespace shelltest
