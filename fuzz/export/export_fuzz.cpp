// libFuzzer target: DXF bytes read into a drawing, every model-space entity selected and exported
// by RunExport to an OBJ file, dialogs answered by a scripted presenter. Whatever the bytes, the
// export either fails with one "Failure [...]" line or writes an OBJ whose header counts the meshes
// it reported, and every host reference is released.
#include "cadhost/dxf/dxf_reader.h"
#include "cadhost/runtime/runtime.h"
#include "cadhost/runtime/testing.h"
#include "export/run_export.h"
#include "host/host.h"
#include "platform/mfc/scripted_presenter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

class BodyCommand : public OdStaticRxObject<OdEdCommand> {
 public:
  explicit BodyCommand(int& result) : m_result(result) {}
  OdString groupName() const override { return OdString(u"Vantril Fuzz"); }
  OdString globalName() const override { return OdString(u"Export"); }
  void execute(OdEdCommandContext* context) override { m_result = RunExport(nullptr, context); }

 private:
  int& m_result;
};

std::filesystem::path workDirectory() {
  static const std::filesystem::path dir = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantril_export_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("VANTRIL_REGISTRY", (std::filesystem::path(pattern) / "registry.ini").c_str(), 1);
    return std::filesystem::path(pattern);
  }();
  return dir;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path out = workDirectory() / "out.obj";
  std::filesystem::remove(out);

  cadrt::Database db("fuzz.dxf");
  if (cad::readDxfBytes(std::span<const char>(reinterpret_cast<const char*>(data), size),
                        "fuzz.dxf", db))
    return 0;
  db.compact();

  const long live = cadrt::liveObjectCount();
  int result = -1;
  {
    cadrt::testing::RecordingHostServices host;
    ScriptedPresenter presenter;
    ScopedPresenter scoped(&presenter);
    host.queueSelection(db.modelSpaceIds());
    presenter.answerFileName(OdString::fromUtf8(out.string()).str());
    // The first byte picks "Y Up" on or off, so both paths are exercised.
    presenter.answerDialog(IDOK, {{1023, size > 0 && (data[0] & 1) ? 1u : 0u}});
    BodyCommand command(result);
    cadrt::executeCommand(&command, &db);

    const std::string printed = host.printedUtf8();
    if (result == 1) {
      const std::string obj = readFile(out);
      // "Successfully exported N meshes" and the file's "# meshes: N" must agree.
      const std::string prefix = "Successfully exported ";
      if (printed.rfind(prefix, 0) != 0) std::abort();
      const std::string count =
          printed.substr(prefix.size(), printed.find(' ', prefix.size()) - prefix.size());
      if (obj.find("# meshes: " + count + "\n") == std::string::npos) std::abort();
    } else if (result == 0) {
      if (printed.rfind("Failure [", 0) != 0 || printed.back() != '\n') std::abort();
      if (std::filesystem::exists(out)) std::abort();
    } else {
      std::abort();
    }
  }
  if (cadrt::liveObjectCount() != live) std::abort();
  return 0;
}
