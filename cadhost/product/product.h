// What the stand-in hosts know of the product, in one place with exported_kinds.h: the module's
// file and export command, the answers its prompts and dialogs take in a script, and the texts by
// which it says its outcome. The module says its outcome only in its own words
// (a failure line, a warning box); this is where the host reads them, and
// tests/product/product_test.cpp holds every fact here against the built module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cadproduct {

// The module's file, as cadbatch looks for it beside itself.
inline constexpr std::string_view kModuleFile = "Vantril_Bricscad_2.05_8.drx";

// The export command (in ASCII, as command names are).
inline constexpr std::string_view kExportCommand = "Vantril";

// What the export asks, in its order, as the lines of a script answer it: the selection
// (`selections`, each an answer in the selection language, then the empty line that ends it),
// the Save As dialog (`objPath`), then the options dialog ("Y axis points upwards" Yes or No,
// then OK).
inline std::vector<std::string> exportAnswers(const std::vector<std::string>& selections,
                                              const std::string& objPath, bool yUp) {
  std::vector<std::string> lines(selections);
  lines.emplace_back();
  lines.push_back(objPath);
  lines.emplace_back(yUp ? "Yes" : "No");
  lines.emplace_back("OK");
  return lines;
}

// The module's failure line, "Failure [<reason>]".
inline constexpr std::u16string_view kFailureStart = u"Failure [";
inline constexpr std::u16string_view kFailureEnd = u"]";

// The reasons of a failure line that mean the selection held nothing to export: nothing of the
// kinds it converts, or nothing at all.
inline constexpr std::u16string_view kNoMeshesSelected = u"No meshes selected";
inline constexpr std::u16string_view kNoEntitiesSelected = u"No entities selected";
inline bool isNothingToExport(std::u16string_view reason) {
  return reason == kNoMeshesSelected || reason == kNoEntitiesSelected;
}

// The warning box by which a command refuses to run without a drawing.
inline constexpr std::u16string_view kNoDrawingRefusal = u"This command needs an active drawing";

}  // namespace cadproduct
