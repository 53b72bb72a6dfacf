// The answers a selection prompt takes: all, layer NAME, type NAME [NAME ...], color N,
// handle H [H ...], remove handle H [H ...].
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace cadshell {

// What the selection needs to know of one entity.
struct SelectableEntity {
  std::u16string dxfType;    // "3DFACE", "POLYLINE"
  std::u16string className;  // "AcDbFace", "AcDbPolyFaceMesh"
  std::u16string layer;
  uint64_t handle = 0;
  int colour = 256;  // its own colour number (group 62): 1..255, 0 by block, 256 by layer
};

// The model-space entities by their index in drawing order.
class EntityTable {
 public:
  virtual ~EntityTable() = default;
  virtual size_t size() const = 0;
  virtual SelectableEntity entity(size_t index) const = 0;
  // Whether the drawing has a layer of this name (any case), even one that holds nothing in model
  // space; unknown (nullopt) by default.
  virtual std::optional<bool> hasLayer(std::u16string_view name) const {
    (void)name;
    return std::nullopt;
  }
  // Whether the entity may be selected at all: one on a frozen layer never is (one on a layer
  // that is off is, by any answer that names it, "all" too).
  virtual bool selectable(size_t index) const {
    (void)index;
    return true;
  }
  // Every entity is selectable (no layer is frozen).
  virtual bool allSelectable() const { return true; }
};

struct SelectAll {};
struct SelectLayer {
  std::u16string name;
};
struct SelectType {
  std::vector<std::u16string> names;  // DXF types or class names
};
// "color N" (or "colour N"): the entities whose own colour is N, 1 to 255 (or its name, red to
// white for 1 to 7), BYLAYER or BYBLOCK, as a CAD program's colour filter takes it.
struct SelectColour {
  int colour = 256;
  std::u16string asGiven;  // for messages
};
struct SelectHandles {
  std::vector<uint64_t> handles;  // in the order given
};
// "remove handle H [H ...]": takes entities out of the selection so far (a Shift+click in a view).
struct RemoveHandles {
  std::vector<uint64_t> handles;
};
struct FinishSelection {};
struct BadSelection {
  std::u16string message;  // e.g. "'2G' is not a handle (hexadecimal digits, e.g. 2F)"
};
using SelectionAnswer = std::variant<SelectAll, SelectLayer, SelectType, SelectColour,
                                     SelectHandles, RemoveHandles, FinishSelection, BadSelection>;

// Keywords are case-insensitive; an empty answer finishes the selection.
SelectionAnswer parseSelectionAnswer(std::u16string_view answer);

// Accumulates the entities of successive answers in the order given, without duplicates.
class SelectionBuilder {
 public:
  explicit SelectionBuilder(const EntityTable& table) : table_(table) {}

  struct Added {
    size_t found = 0;       // entities the answer named
    size_t duplicates = 0;  // of those, already selected
    size_t frozen = 0;      // named, but on a frozen layer: not taken
    std::vector<uint64_t> unknownHandles;
    // The names of a type answer that matched nothing in model space.
    std::vector<std::u16string> absentTypes;
    // A colour answer that matched nothing in model space, as given.
    std::optional<std::u16string> absentColour;
    // A layer answer that found nothing: the layer, and whether the drawing has it at all.
    std::optional<std::u16string> emptyLayer;
    std::optional<bool> layerExists;
    bool removing = false;  // a remove answer: found counts the entities taken out
  };
  // Adds what one answer names. Layer and type names compare case-insensitively (ASCII).
  Added add(const SelectionAnswer& answer);

  const std::vector<size_t>& selected() const { return selected_; }
  // The selection, handed over (a million-entity one is not copied); the builder is done then.
  std::vector<size_t> takeSelected() { return std::move(selected_); }

 private:
  void take(size_t index, Added& added);
  std::optional<size_t> indexOfHandle(uint64_t handle);

  const EntityTable& table_;
  std::vector<size_t> selected_;
  std::vector<bool> taken_;  // one bit an entity of the table: a million-entity "all" costs 125 KB
  std::optional<std::unordered_map<uint64_t, size_t>> byHandle_;
};

// "3 found", "2 found (1 duplicate), 4 total", "0 found"; before it, a line for each thing named
// that is not there: "no entity with handle 2F in model space", "no entity of type 'FOO' in model
// space", "no layer 'NOSUCH' in the drawing" (or "layer 'Empty' holds nothing in model space").
std::u16string describeAdded(const SelectionBuilder::Added& added, size_t total);

// The help line shown after a bad answer.
std::u16string selectionLanguageHint();

}  // namespace cadshell
