// What a command ended with, as a value: the shell fills it in while the command runs, and what
// runs on the session (the script runner, the window, cadbatch's worker) reads it instead of the
// lines the command printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cadshell {

// A file a command wrote (one its file dialog chose and it then wrote), with what the writer
// library said it put in it when it was an OBJ file.
struct WrittenFile {
  std::u16string path;  // as the file dialog chose it
  unsigned long long bytes = 0;
  bool counted = false;  // the writer library gave the counts below
  long long meshes = 0;
  long long faces = 0;
};

struct CommandOutcome {
  enum class Status { Succeeded, Failed };

  std::u16string command;  // as registered ("OPEN", a module's NAME); empty outside a command line
  std::string position;    // where its line came from in a script ("export.scr:4"); empty else
  Status status = Status::Succeeded;
  // Once failed: the line that said so, as printed ("export.scr:1: error: NAME failed: <reason>",
  // or the reader's "house.dxf:4: error: ..."), and what failed without the
  // script's place and the "error: " before it ("NAME failed: <reason>").
  std::u16string said;
  std::u16string message;
  // The reason said after the command in a script ("<place>: error: NAME failed: <reason>"),
  // when no line said it while the command ran (the module's reason, "cancelled").
  std::u16string reason;
  // The module's own reason, when the module said the command failed (its failure line, or its
  // warning box that it needs a drawing).
  std::optional<std::u16string> moduleReason;
  bool drawingFailed = false;  // a drawing could not be opened
  bool outOfMemory = false;    // memory ran out while the command ran
  std::vector<WrittenFile> files;
  // What the command warned of, without the "warning: " before it (EXPLODE's remarks, a menu
  // file's), and the single-precision note after an export.
  std::vector<std::u16string> warnings;

  bool failed() const { return status == Status::Failed; }
};

}  // namespace cadshell
