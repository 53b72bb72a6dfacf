// libFuzzer target: the bytes are a script for a whole cadhost session with the Vantril module
// loaded and a small drawing of every mesh kind open: commands, selection answers, file and
// dialog answers, menu items. Whatever the script, the session ends with status 0 or 1, never a
// crash, a hang or an escaped exception.
#include "cadhost/shell/input_source.h"
#include "cadhost/shell/options.h"
#include "cadhost/shell/shell.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// A 3D face, a 2D solid, a line, a polyface mesh (two faces) and a 2 x 2 polygon mesh, on layers
// Mesh and 0, handles 2F to 60.
const char kDrawing[] =
    "0\nSECTION\n2\nENTITIES\n"
    "0\n3DFACE\n5\n2F\n8\nMesh\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n1\n22\n1\n32\n0\n13\n"
    "0\n23\n1\n33\n0\n"
    "0\nLINE\n5\n30\n8\n0\n10\n0\n20\n0\n30\n0\n11\n5\n21\n2\n31\n-1\n"
    "0\nSOLID\n5\n3A\n8\nMesh\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n12\n0\n22\n1\n32\n0\n13\n1"
    "\n23\n1\n33\n0\n"
    "0\nPOLYLINE\n5\n40\n8\nMesh\n66\n1\n70\n64\n71\n4\n72\n2\n"
    "0\nVERTEX\n5\n41\n8\nMesh\n10\n0\n20\n0\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\n42\n8\nMesh\n10\n1\n20\n0\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\n43\n8\nMesh\n10\n1\n20\n1\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\n44\n8\nMesh\n10\n0\n20\n1\n30\n1\n70\n192\n"
    "0\nVERTEX\n5\n45\n8\nMesh\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n"
    "0\nVERTEX\n5\n46\n8\nMesh\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n-3\n73\n4\n"
    "0\nSEQEND\n5\n47\n8\nMesh\n"
    "0\nPOLYLINE\n5\n50\n8\n0\n66\n1\n70\n16\n71\n2\n72\n2\n"
    "0\nVERTEX\n5\n51\n8\n0\n10\n0\n20\n0\n30\n5\n70\n64\n"
    "0\nVERTEX\n5\n52\n8\n0\n10\n1\n20\n0\n30\n5\n70\n64\n"
    "0\nVERTEX\n5\n53\n8\n0\n10\n0\n20\n1\n30\n5\n70\n64\n"
    "0\nVERTEX\n5\n54\n8\n0\n10\n1\n20\n1\n30\n5\n70\n64\n"
    "0\nSEQEND\n5\n55\n8\n0\n"
    "0\nENDSEC\n0\nEOF\n";

struct Session {
  std::filesystem::path dir;
  cadshell::ShellOptions options;
};

const Session& session() {
  static const Session made = [] {
    Session s;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantril_shell_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    s.dir = pattern;
    std::ofstream(s.dir / "drawing.dxf", std::ios::binary) << kDrawing;
    // Files the script names land here; the settings file and the help opener stay private.
    if (chdir(s.dir.c_str()) != 0) std::abort();
    setenv("VANTRIL_REGISTRY", (s.dir / "registry.ini").c_str(), 1);
    setenv("VANTRIL_OPENER", "true", 1);
    s.options.drawing = (s.dir / "drawing.dxf").string();
    // libFuzzer keeps counters in every instrumented object; a module unmapped at the end of a
    // session would leave them dangling, so it stays mapped for the whole run.
    if (dlopen(VANTRIL_MODULE_FILE, RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
    s.options.modules.push_back(VANTRIL_MODULE_FILE);
    return s;
  }();
  return made;
}

// Removes what the previous script wrote (OBJ files, directories), so runs do not depend on each
// other beyond the settings file.
void clearOutputs(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "drawing.dxf") continue;
    std::error_code ignored;
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Session& s = session();
  clearOutputs(s.dir);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  cadshell::StreamInputSource source(in, out);
  const int status = cadshell::runShell(s.options, source, out);
  // A script ends in success, a failed command, or a drawing that cannot be opened; nothing else.
  if (status != 0 && status != 1 && status != cadshell::Shell::kDrawingStatus) std::abort();
  return 0;
}
