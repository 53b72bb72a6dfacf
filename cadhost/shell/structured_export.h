// The OBJ export with the drawing's structure: the selection cut into parts (a layer, a run of one
// colour), the module's export run once per part, and the parts assembled into one OBJ file with a
// group per layer and an MTL file of the colours (platform/mosk/obj_assembly.h).
#pragma once

#include "cadhost/runtime/runtime.h"
#include "cadhost/view/entity_colour.h"
#include "platform/mosk/obj_assembly.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OdEdCommand;

namespace cadshell {

class Shell;

struct ExportStructure {
  bool groupByLayer = false;
  bool colours = false;
};

// One run of the module's export: its entities, and the group and material its meshes go to.
struct ExportPart {
  std::string group;     // empty without grouping by layer
  std::string material;  // empty without colours
  size_t first = 0;      // its entities are the plan's ids at order[first .. first + count)
  size_t count = 0;
};

struct ExportPlan {
  std::vector<OdDbObjectId> ids;  // the selection, as selected
  std::vector<uint32_t> order;    // positions in ids, part after part
  std::vector<ExportPart> parts;
  std::vector<ObjAssembly::Material> materials;  // the colours that occur, in order of first use
  size_t groups = 0;

  // The part's entities, in their order.
  std::vector<OdDbObjectId> idsOf(const ExportPart& part) const;
};

// Cuts the selection (model-space ids, in the order selected) into parts. Only the kinds the
// export converts are kept (3D faces, 2D solids, polyface and polygon meshes): a part of lines
// alone would only make the module say it found no meshes. Grouped by layer, the layers come in
// the order of their first entity selected and each layer's entities in the order selected; with
// colours, a part ends where the colour changes, so that the meshes keep that order within their
// layer (a layer whose entities change colour at every one costs a run of the module each).
ExportPlan planStructuredExport(const cadrt::Database& db, std::vector<OdDbObjectId> ids,
                                ExportStructure structure);

// A layer's name as an OBJ group name: the characters that OBJ readers split a "g" line on or take
// for a comment or a line's continuation (space and every other ASCII control or white space,
// no-break space, '#', '\') become '_'; an empty name becomes "_". UTF-8.
std::string objGroupName(std::u16string_view layer);
// The material of a colour: "aci_1" for colour index 1, "rgb_ff8000" for that true colour.
std::string materialName(const cadview::DrawnColour& colour);

// What one structured export came to.
struct StructuredExportOutcome {
  bool written = false;
  bool cancelled = false;        // the person cancelled the module's options dialog
  std::u16string failure;        // why not, when not written and not cancelled
  bool nothingToExport = false;  // the failure is cadproduct::isNothingToExport
  long long meshes = 0;
  size_t materials = 0;  // in the MTL
};

// Runs `exportCommand` (the module's export) once per part of `plan` on the open drawing, each
// run's selection answered with the part's entities, its file dialog with a path routed into one
// ObjAssembly, and its options dialog by the person the first time and with the same answers
// after; the module's own lines are not shown. Then replaces `objPath` (and `mtlPath` unless
// empty) with the whole. Any part that fails fails the whole, and the old files stay.
StructuredExportOutcome runStructuredExport(Shell& shell, OdEdCommand& exportCommand,
                                            ExportPlan plan, const std::string& objPath,
                                            const std::string& mtlPath);

// The export without structure: the module's export run once on `ids`, its file dialog answered
// with `objPath` (which the person chose and confirmed already), its options dialog and its lines
// the person's, as the module's own command gives them. False when the module said it failed.
bool runPlainExport(Shell& shell, OdEdCommand& exportCommand, std::vector<OdDbObjectId> ids,
                    const std::string& objPath);

}  // namespace cadshell
