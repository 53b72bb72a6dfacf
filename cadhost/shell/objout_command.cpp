// OBJOUT: the OBJ export with the drawing's structure, a group per layer and the colours in an MTL
// file, made by running the module's export once per part (structured_export.h).
#include "cadhost/product/product.h"
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/drawing_report.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/structured_export.h"
#include "cadhost/shell/text.h"
#include "host/od_ed_command.h"
#include "host/od_error.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mosk/mtl_path.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"
#include "platform/text/utf_convert.h"

#include <filesystem>

namespace cadshell {
namespace {

// Turns the words after OBJOUT into an ExportStructure, asks for the objects and the target file,
// and has the module's own export command write the result. With no word given the export runs
// once, plainly; otherwise a plan splits the selection into parts, which runStructuredExport works
// through. The checks on the drawing, the words and the module's command come before the first
// prompt, so a request they refuse asks the user nothing. A cancel leaves by throwing OdEdCancel,
// while errors are reported through the shell and return.
std::optional<ExportStructure> parseStructure(Shell& shell,
                                              const std::vector<std::u16string>& args) {
  ExportStructure structure;
  for (const std::u16string& word : args) {
    if (EqualsIgnoringAsciiCase(word, u"LAYERS")) {
      structure.groupByLayer = true;
    } else if (EqualsIgnoringAsciiCase(word, u"COLOURS") ||
               EqualsIgnoringAsciiCase(word, u"COLORS")) {
      structure.colours = true;
    } else {
      // One unknown word refuses the whole command, even after good ones. A known word given twice
      // just sets its flag again.
      shell.error(
          u"OBJOUT takes LAYERS (a group per layer) and COLOURS (an MTL file of the "
          u"colours), not " +
          Quoted(word));
      return std::nullopt;
    }
  }
  return structure;
}

std::u16string sizeOf(const std::string& path) {
  // With the error code overload a missing file does not throw; the message then shows a question
  // mark for the size.
  std::error_code ignored;
  const auto bytes = std::filesystem::file_size(path, ignored);
  return ignored ? u"?" : toU16(static_cast<long long>(bytes));
}

void objOutCommand(Shell& shell, const std::vector<std::u16string>& args) {
  cadrt::Database* drawing = shell.drawing();
  if (!drawing) {
    shell.error(u"no drawing is open; OPEN FILE opens one");
    return;
  }
  if (shell.moduleCommandRunning()) {
    shell.error(u"OBJOUT cannot run while a module's command runs");
    return;
  }
  const std::optional<ExportStructure> structure = parseStructure(shell, args);
  if (!structure) return;
  const std::u16string exportName = ConvertUtf8ToUtf16(std::string(cadproduct::kExportCommand));
  OdEdCommandPtr exportCommand = odedRegCmds()->lookupCmd(OdString(exportName));
  if (!exportCommand) {
    shell.error(u"OBJOUT runs the module's command " + Quoted(exportName) +
                u", which no loaded module gives; LOAD the module first");
    return;
  }
  // No value means the prompt was cancelled. An empty list is a finished selection and goes on.
  std::optional<std::vector<OdDbObjectId>> ids = shell.select(*drawing, u"Select objects:");
  if (!ids) throw OdEdCancel();
  CFileDialog saveAs(FALSE, u"obj", u"Export.obj", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                     u"Wavefront OBJ Files (*.obj)|*.obj||", nullptr);
  if (saveAs.DoModal() != IDOK) throw OdEdCancel();
  const std::string objPath = saveAs.GetPathName().ToUtf8();
  CommandLine& commandLine = shell.commandLine();
  // The ids are moved away here, so this branch has to return before the plan below would use
  // them.
  if (!structure->groupByLayer && !structure->colours) {
    if (runPlainExport(shell, *exportCommand, std::move(*ids), objPath)) shell.reportWrittenFiles();
    return;
  }
  ExportPlan plan = planStructuredExport(*drawing, std::move(*ids), *structure);
  const std::string mtlPath = structure->colours ? MtlPathOf(objPath) : "";
  // Read now, because the plan is moved into the run and the summary needs the count afterwards.
  const size_t groups = plan.groups;
  // An empty plan starts no run: its outcome is filled in by hand, as neither written nor
  // cancelled.
  const StructuredExportOutcome outcome =
      plan.parts.empty()
          ? StructuredExportOutcome{false, false, std::u16string(cadproduct::kNoMeshesSelected),
                                    true,  0,     0}
          : runStructuredExport(shell, *exportCommand, std::move(plan), objPath, mtlPath);
  // Tested before written, so that a stopped run ends as a cancel and not as an error message.
  if (outcome.cancelled) throw OdEdCancel();
  if (!outcome.written) {
    if (outcome.nothingToExport) {
      // As the module's own command says it; a script stops here as after that.
      shell.noteModuleFailure(outcome.failure);
      return;
    }
    shell.error(u"OBJOUT failed: " + outcome.failure + u"; nothing was written");
    return;
  }
  std::u16string summary = u"exported " + plural(outcome.meshes, u"mesh", u"meshes");
  if (structure->groupByLayer)
    appendAll(summary, u" in ", plural(groups, u"layer group", u"layer groups"));
  if (structure->colours)
    appendAll(summary, structure->groupByLayer ? u", " : u" with ",
              plural(outcome.materials, u"material", u"materials"));
  commandLine.printLine(summary);
  // The shell names the files it noted from the dialog; the line is printed here only if it named
  // none, which avoids reporting the OBJ file twice.
  if (shell.reportWrittenFiles() == 0)
    commandLine.printLine(u"wrote " + QuotedAsUtf16(objPath) + u" (" + sizeOf(objPath) +
                          u" bytes)");
  // The MTL path was derived and not chosen in a dialog, so it gets its own line; it is empty
  // without COLOURS.
  if (!mtlPath.empty())
    commandLine.printLine(u"wrote " + QuotedAsUtf16(mtlPath) + u" (" + sizeOf(mtlPath) +
                          u" bytes)");
  if (const auto note = describePrecisionLoss(*drawing)) commandLine.printLine(*note);
}

}  // namespace

extern constinit const Builtin kObjOutCommand{
    u"OBJOUT",
    nullptr,
    u"OBJOUT [LAYERS] [COLOURS]",
    u"export to OBJ through the module's export, with a group per layer (LAYERS) and the "
    u"colours in an MTL file (COLOURS)",
    2,
    false,
    &objOutCommand};

}  // namespace cadshell
