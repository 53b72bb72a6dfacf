// The fixture of the export tests: a recording host, a scripted presenter, a private settings
// file and output directory, and RunExport run as a command on a drawing.
#pragma once

#include "export/product_title.h"
#include "export/run_export.h"
#include "platform/mfc/scripted_presenter.h"
#include "platform/tvogui/tvo_registry.h"
#include "tests/convert/test_support.h"
#include "testsupport/files.h"
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace vt {

inline const char16_t kTitle[] = u"Vantril for Bricscad 10 version 1.0";

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp = std::make_unique<testsupport::TempDir>("vantril_export");
    dir = temp->path();
    setenv("VANTRIL_REGISTRY", (dir / "registry.ini").c_str(), 1);
    std::char_traits<char16_t>::copy(ProductTitle, kTitle,
                                     std::char_traits<char16_t>::length(kTitle) + 1);
  }
  void TearDown() override {
    unsetenv("VANTRIL_REGISTRY");
    temp.reset();
  }

  // RunExport as the body of a command on db (null: no drawing); checks that every counted
  // object of the host is released afterwards, whatever happened.
  int Run(cadrt::Database* db, HWND* owner = nullptr) {
    const long live = cadrt::liveObjectCount();
    int result = -1;
    BodyCommand command([&](OdEdCommandContext* context) { result = RunExport(owner, context); });
    try {
      cadrt::executeCommand(&command, db);
    } catch (...) {
      EXPECT_EQ(cadrt::liveObjectCount(), live);
      throw;
    }
    EXPECT_EQ(cadrt::liveObjectCount(), live);
    return result;
  }

  std::u16string OutputPath(const char* name = "out.obj") const {
    return OdString::fromUtf8((dir / name).string()).str();
  }
  // A name the Save As dialog takes but the writer cannot create: longer than a file system allows.
  std::u16string WriterFailingPath() const {
    return OdString::fromUtf8((dir / (std::string(300, 'x') + ".obj")).string()).str();
  }
  std::string ReadOutput(const char* name = "out.obj") const {
    return testsupport::readFile(dir / name);
  }
  bool OutputExists(const char* name = "out.obj") const {
    return std::filesystem::exists(dir / name);
  }

  // The stored setting, through the maker's registry class.
 public:
  static int StoredYUp(int missing = -1) {
    TVORegistry registry;
    registry.SetKey(u"Software\\TELVANO\\Vantril for IntelliCAD", 1);
    return registry.ReadInt(u"Y Up", missing);
  }
  static void StoreYUp(int value) { ASSERT_EQ(StoreYUpUnchecked(value), 1); }
  static int StoreYUpUnchecked(int value) {
    TVORegistry registry;
    registry.SetKey(u"Software\\TELVANO\\Vantril for IntelliCAD", 1);
    return registry.WriteInt(u"Y Up", value);
  }

 protected:
  std::unique_ptr<testsupport::TempDir> temp;
  std::filesystem::path dir;
  cadrt::testing::RecordingHostServices host;
  ScriptedPresenter presenter;
  ScopedPresenter scoped{&presenter};
};

}  // namespace vt
