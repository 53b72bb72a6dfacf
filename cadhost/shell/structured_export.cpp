// The structured OBJ export: parts planned from the drawing's store, the module's export run once
// a part with the host answering for it, the parts assembled by the writer library.
#include "cadhost/shell/structured_export.h"

#include "cadhost/product/exported_kinds.h"
#include "cadhost/product/product.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/shell/module_failure.h"
#include "cadhost/shell/shell.h"
#include "host/od_ed_command.h"
#include "platform/mfc/presenter.h"
#include "platform/mosk/obj_assembly.h"
#include "platform/text/utf_convert.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

namespace cadshell {
namespace {

// A colour as a key of the materials: a true colour by its value, an index by itself (which
// names its colour in the view's table), apart from each other.
uint32_t colourKey(const cadview::DrawnColour& colour) {
  if (!colour.trueColour) return static_cast<uint32_t>(colour.index);
  return 0x1000000u | (uint32_t{colour.rgb.r} << 16) | (uint32_t{colour.rgb.g} << 8) | colour.rgb.b;
}

// Group names of layers, one each: two layers whose names give the same group name
// ("Level 1" and "Level_1") get "_2", "_3", ... on the later ones.
class GroupNames {
 public:
  const std::string& of(uint16_t layer, const cadrt::DrawingStore& store) {
    auto it = byLayer_.find(layer);
    if (it != byLayer_.end()) return it->second;
    const std::string base =
        objGroupName(layer < store.layerNames.size() ? store.layerNames[layer] : u"0");
    std::string name = base;
    for (int n = 2; used_.count(name); ++n) name = base + "_" + std::to_string(n);
    used_[name] = true;
    return byLayer_.emplace(layer, std::move(name)).first->second;
  }

 private:
  std::unordered_map<uint16_t, std::string> byLayer_;
  std::map<std::string, bool> used_;
};

}  // namespace

std::string objGroupName(std::u16string_view layer) {
  std::u16string safe(layer);
  for (char16_t& c : safe)
    if (c <= u' ' || c == 0x7F || c == 0xA0 || c == u'#' || c == u'\\') c = u'_';
  if (safe.empty()) safe = u"_";
  return ConvertUtf16ToUtf8(safe);
}

std::string materialName(const cadview::DrawnColour& colour) {
  if (!colour.trueColour) return "aci_" + std::to_string(colour.index);
  char name[16];
  std::snprintf(name, sizeof name, "rgb_%02x%02x%02x", colour.rgb.r, colour.rgb.g, colour.rgb.b);
  return name;
}

std::vector<OdDbObjectId> ExportPlan::idsOf(const ExportPart& part) const {
  std::vector<OdDbObjectId> chosen;
  chosen.reserve(part.count);
  for (size_t k = part.first; k < part.first + part.count; ++k) chosen.push_back(ids[order[k]]);
  return chosen;
}

ExportPlan planStructuredExport(const cadrt::Database& db, std::vector<OdDbObjectId> ids,
                                ExportStructure structure) {
  const cadrt::DrawingStore& store = db.store();
  const cadview::EntityColours colours(store);
  ExportPlan plan;
  plan.ids = std::move(ids);
  const std::vector<OdDbObjectId>& all = plan.ids;
  // The entity of each selected id, or none for the kinds the export does not convert.
  const auto exported = [&](size_t i) -> const cadrt::EntityRecord* {
    const uint32_t entity = cadrt::keyEntity(all[i].key());
    if (entity >= store.records.size()) return nullptr;
    const cadrt::EntityRecord& r = store.records[entity];
    return cadproduct::isExportedKind(r.kind) ? &r : nullptr;
  };
  // The layers are numbered (slots) in the order their first entity was selected, and the
  // positions are sorted by slot, a counting sort keeping the selection's order within a layer:
  // two passes over the selection and one array of positions, since the first touch of fresh
  // memory is most of what this costs for a million entities.
  constexpr uint32_t kNoSlot = UINT32_MAX;
  std::vector<uint16_t> layerOfSlot;
  std::vector<size_t> bucketStart{0, 0};  // slot s: order[bucketStart[s] .. bucketStart[s + 1])
  if (structure.groupByLayer) {
    std::vector<uint32_t> slotOfLayer(65536, kNoSlot);
    std::vector<size_t> counts;
    for (size_t i = 0; i < all.size(); ++i) {
      const cadrt::EntityRecord* r = exported(i);
      if (!r) continue;
      uint32_t& slot = slotOfLayer[r->layer];
      if (slot == kNoSlot) {
        slot = static_cast<uint32_t>(layerOfSlot.size());
        layerOfSlot.push_back(r->layer);
        counts.push_back(0);
      }
      ++counts[slot];
    }
    bucketStart.assign(layerOfSlot.size() + 1, 0);
    for (size_t s = 0; s < counts.size(); ++s) bucketStart[s + 1] = bucketStart[s] + counts[s];
    plan.order.resize(bucketStart.back());
    std::vector<size_t> next(bucketStart.begin(), bucketStart.end() - 1);
    for (size_t i = 0; i < all.size(); ++i)
      if (const cadrt::EntityRecord* r = exported(i))
        plan.order[next[slotOfLayer[r->layer]]++] = static_cast<uint32_t>(i);
  } else {
    for (size_t i = 0; i < all.size(); ++i)
      if (exported(i)) plan.order.push_back(static_cast<uint32_t>(i));
    bucketStart = {0, plan.order.size()};
  }

  // The parts: a layer's bucket, cut where the colour changes.
  GroupNames groupNames;
  std::unordered_map<uint32_t, size_t> materialOfKey;
  for (size_t slot = 0; slot + 1 < bucketStart.size(); ++slot) {
    if (bucketStart[slot] == bucketStart[slot + 1]) continue;
    const std::string group =
        structure.groupByLayer ? groupNames.of(layerOfSlot[slot], store) : std::string();
    if (structure.groupByLayer) ++plan.groups;
    std::optional<uint32_t> lastKey;
    for (size_t k = bucketStart[slot]; k < bucketStart[slot + 1]; ++k) {
      if (structure.colours) {
        const cadview::DrawnColour drawn = colours.of(cadrt::keyEntity(all[plan.order[k]].key()));
        const uint32_t key = colourKey(drawn);
        if (key != lastKey) {
          const auto [it, added] = materialOfKey.emplace(key, plan.materials.size());
          if (added)
            plan.materials.push_back({materialName(drawn), drawn.rgb.r / 255.0f,
                                      drawn.rgb.g / 255.0f, drawn.rgb.b / 255.0f});
          plan.parts.push_back({group, plan.materials[it->second].name, k, 0});
          lastKey = key;
        }
      } else if (k == bucketStart[slot]) {
        plan.parts.push_back({group, {}, k, 0});
      }
      ++plan.parts.back().count;
    }
  }
  return plan;
}

namespace {

// The host services while a part runs: the module's selection is the part's entities, what it
// prints is watched for its failure line and not shown, host commands go to the shell.
class PartServices final : public cadrt::HostServices {
 public:
  // shown: what the module prints is shown too (a plain export, one run).
  PartServices(Shell& shell, bool shown) : shell_(shell), shown_(shown) {}
  void start(std::vector<OdDbObjectId> ids) {
    ids_ = std::move(ids);
    watch_.start();
  }
  std::optional<std::u16string> finish() { return watch_.finish(); }

  void print(std::u16string_view text) override {
    watch_.watch(text);
    if (shown_) shell_.print(text);
  }
  std::optional<std::vector<OdDbObjectId>> select(cadrt::Database&, std::u16string_view) override {
    // Each part is selected once: its entities are handed over, not copied.
    return std::move(ids_);
  }
  void runCommand(std::u16string_view name, std::span<const std::u16string> args) override {
    shell_.runCommand(name, args);
  }
  void runMenuCommand(std::u16string_view text) override { shell_.runMenuCommand(text); }

 private:
  Shell& shell_;
  bool shown_;
  std::vector<OdDbObjectId> ids_;
  ModuleFailureWatch watch_;
};

// The presenter while a part runs: Save As is answered with the part's path (whose writes go to
// the assembly), the options dialog is the person's the first time and answered as they answered
// it after; everything else goes to the presenter of the session.
class PartPresenter final : public Presenter {
 public:
  PartPresenter(Presenter* outer, std::u16string partPath, ObjAssembly* assembly)
      : outer_(outer), partPath_(std::move(partPath)), assembly_(assembly) {}

  std::optional<int> runDialog(DialogSession& dialog) override {
    if (answered_) {
      const DialogTemplate& form = dialog.dialogTemplate();
      for (size_t i = 0; i < form.controlCount && i < states_.size(); ++i)
        if (IsCheckBox(form.controls[i])) dialog.setCheckState(form.controls[i].id, states_[i]);
      return result_;
    }
    result_ = outer_ ? outer_->runDialog(dialog) : std::nullopt;
    answered_ = true;
    const DialogTemplate& form = dialog.dialogTemplate();
    for (size_t i = 0; i < form.controlCount; ++i)
      states_.push_back(dialog.checkState(form.controls[i].id));
    return result_;
  }
  // Whether the person cancelled the dialog (it then cancels every part).
  bool cancelled() const { return answered_ && (!result_ || *result_ == IDCANCEL); }

  std::optional<std::u16string> askFileName(const FileDialogRequest&) override { return partPath_; }
  std::optional<bool> confirmReplace(const std::u16string&, HWND) override { return true; }
  bool refuseFileName(const FileDialogRequest&, const std::u16string&,
                      const std::u16string& why) override {
    refusal_ = why;
    return false;
  }
  void noteFileChosen(const FileDialogRequest&, const std::u16string& path) override {
    chosen_ = path;
    if (assembly_) RouteWritesToAssembly(ConvertUtf16ToUtf8(path), assembly_);
  }
  int showMessageBox(const MessageBoxRequest& request) override {
    return outer_ ? outer_->showMessageBox(request) : UnansweredMessageBoxResult(request.style);
  }
  void showAbout(const AboutBoxRequest& request) override {
    if (outer_) outer_->showAbout(request);
  }
  int openDocument(const std::u16string& path, HWND owner) override {
    return outer_ ? outer_->openDocument(path, owner) : Presenter::openDocument(path, owner);
  }

  const std::u16string& chosen() const { return chosen_; }
  const std::u16string& refusal() const { return refusal_; }

 private:
  Presenter* outer_;
  std::u16string partPath_;
  ObjAssembly* assembly_;
  bool answered_ = false;
  std::optional<int> result_;
  std::vector<UINT> states_;
  std::u16string chosen_, refusal_;
};

// Puts the session's services and presenter back, and ends the routing, on every path.
class PartScope {
 public:
  PartScope(Shell& shell, cadrt::HostServices& services, Presenter& presenter)
      : shell_(shell), previousPresenter_(setPresenter(&presenter)) {
    cadrt::setHostServices(&services);
  }
  ~PartScope() {
    RouteWritesToAssembly({}, nullptr);
    cadrt::setHostServices(&shell_);
    setPresenter(previousPresenter_);
  }
  PartScope(const PartScope&) = delete;
  PartScope& operator=(const PartScope&) = delete;

 private:
  Shell& shell_;
  Presenter* previousPresenter_;
};

// A path beside the OBJ that no one uses, for the module's Save As: the writes to it are routed
// into the assembly, and a file found there afterwards means a write went past it.
std::string partPathFor(const std::string& objPath) {
  const size_t slash = objPath.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  return objPath.substr(0, nameAt) + "." + objPath.substr(nameAt) + ".part.obj";
}

std::u16string describePart(const ExportPart& part) {
  std::u16string text;
  if (!part.group.empty()) text += u"group " + ConvertUtf8ToUtf16(part.group);
  if (!part.material.empty())
    text += (text.empty() ? u"material " : u", material ") + ConvertUtf8ToUtf16(part.material);
  return text.empty() ? u"the export" : text;
}

}  // namespace

StructuredExportOutcome runStructuredExport(Shell& shell, OdEdCommand& exportCommand,
                                            ExportPlan plan, const std::string& objPath,
                                            const std::string& mtlPath) {
  StructuredExportOutcome outcome;
  ObjAssembly assembly;
  std::string problem;
  if (!assembly.begin(objPath, mtlPath, problem)) {
    outcome.failure = ConvertUtf8ToUtf16(problem);
    return outcome;
  }
  const std::string partPath = partPathFor(objPath);
  PartServices services(shell, false);
  PartPresenter presenter(currentPresenter(), ConvertUtf8ToUtf16(partPath), &assembly);
  std::vector<bool> materialUsed(plan.materials.size());
  {
    PartScope scope(shell, services, presenter);
    for (const ExportPart& part : plan.parts) {
      assembly.startPart(part.group, part.material);
      services.start(plan.idsOf(part));
      const long long appendsBefore = assembly.appendCount();
      cadrt::executeCommand(&exportCommand, shell.drawing());
      const std::optional<std::u16string> reason = services.finish();
      std::error_code ignored;
      if (std::filesystem::remove(partPath, ignored)) {
        outcome.failure = describePart(part) + u": the export wrote " +
                          ConvertUtf8ToUtf16(partPath) + u" itself instead of the OBJ";
        return outcome;
      }
      if (presenter.cancelled()) {
        outcome.cancelled = true;
        return outcome;
      }
      const bool wrote = assembly.appendCount() > appendsBefore;
      // A part whose entities all fail to convert (invalid meshes, skipped in silence as in any
      // export) has no meshes; that is no failure of the whole.
      if (!wrote && reason && cadproduct::isNothingToExport(*reason)) continue;
      if (reason) {
        outcome.failure = describePart(part) + u": " + *reason;
        return outcome;
      }
      if (!wrote) {
        outcome.failure = describePart(part) + u": the export wrote no meshes" +
                          (presenter.refusal().empty() ? u"" : u" (" + presenter.refusal() + u")");
        return outcome;
      }
      for (size_t m = 0; m < plan.materials.size(); ++m)
        if (plan.materials[m].name == part.material) materialUsed[m] = true;
    }
  }
  if (assembly.meshCount() == 0) {
    outcome.failure = cadproduct::kNoMeshesSelected;
    outcome.nothingToExport = true;
    return outcome;
  }
  std::vector<ObjAssembly::Material> materials;
  for (size_t m = 0; m < plan.materials.size(); ++m)
    if (materialUsed[m]) materials.push_back(plan.materials[m]);
  if (!assembly.commit(materials, problem)) {
    outcome.failure = ConvertUtf8ToUtf16(problem);
    return outcome;
  }
  outcome.written = true;
  outcome.meshes = assembly.meshCount();
  outcome.materials = materials.size();
  return outcome;
}

bool runPlainExport(Shell& shell, OdEdCommand& exportCommand, std::vector<OdDbObjectId> ids,
                    const std::string& objPath) {
  PartServices services(shell, true);
  PartPresenter presenter(currentPresenter(), ConvertUtf8ToUtf16(objPath), nullptr);
  PartScope scope(shell, services, presenter);
  services.start(std::move(ids));
  cadrt::executeCommand(&exportCommand, shell.drawing());
  if (std::optional<std::u16string> reason = services.finish()) {
    // The module said it failed, in its own words, which are shown: the command fails as the
    // module's command would.
    shell.noteModuleFailure(std::move(*reason));
    return false;
  }
  return true;
}

}  // namespace cadshell
