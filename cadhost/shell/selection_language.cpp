// The answers a selection prompt takes: all, layer NAME, type NAME [NAME ...], color N,
// handle H [H ...].
#include "cadhost/shell/selection_language.h"

#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"
#include "platform/threads/ready_now.h"

#include <algorithm>
#include <numeric>

namespace cadshell {
namespace {

// Parses a typed selection answer, applies it to a growing selection and puts the result into
// words. parseSelectionAnswer looks at the text alone, SelectionBuilder::add matches it against
// the entity table, and describeAdded turns the counts and misses that add returns into messages.
// The builder holds the selection twice, as indices in the order taken and as a flag per entity;
// the two must change together, or duplicates and removals go wrong.
std::optional<uint64_t> parseHandle(std::u16string_view text) {
  // Sixteen hexadecimal digits fill 64 bits exactly, so this limit is what keeps the
  // multiplication below from overflowing. Leading zeros count towards it. 2F gives 2 * 16 + 15 =
  // 47.
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t value = 0;
  for (char16_t c : text) {
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return value;
}

// A colour as a colour filter takes it: 1 to 255, a name of the first seven, BYLAYER, BYBLOCK.
std::optional<int> parseColour(std::u16string_view text) {
  static constexpr std::u16string_view kNames[] = {u"red",  u"yellow",  u"green", u"cyan",
                                                   u"blue", u"magenta", u"white"};
  // A name's position plus one is its colour number, so the order of the table matters: green at
  // index 2 gives 3.
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (EqualsIgnoringAsciiCase(text, kNames[i])) return static_cast<int>(i) + 1;
  // 256 and 0 lie outside the range that digits may give, so they can be reached by name alone.
  if (EqualsIgnoringAsciiCase(text, u"bylayer")) return 256;
  if (EqualsIgnoringAsciiCase(text, u"byblock")) return 0;
  // Three digits keep the value at 999 or less, so it cannot overflow; the range check afterwards
  // refuses 0 and 256 to 999.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value < 1 || value > 255) return std::nullopt;
  return value;
}

std::u16string formatHandle(uint64_t handle) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  // Digits come out lowest first, so each goes in front: 47 gives F, then 2F. Testing at the end
  // of the loop lets zero come out as "0" and not as empty text.
  do {
    text.insert(text.begin(), kDigits[handle % 16]);
    handle /= 16;
  } while (handle != 0);
  return text;
}

}  // namespace

std::u16string selectionLanguageHint() {
  return u"answer all, layer NAME, type NAME [NAME ...], color N, handle H [H ...], remove "
         u"handle H [H ...], or an empty line to finish";
}

SelectionAnswer parseSelectionAnswer(std::u16string_view answer) {
  // The first word picks the form and each branch judges the rest. The drawing is not consulted,
  // so a layer or type that does not exist is noticed later, in add.
  const auto [keyword, rest] = splitFirstWord(answer);
  if (keyword.empty()) return FinishSelection{};
  if (EqualsIgnoringAsciiCase(keyword, u"all")) {
    if (!rest.empty()) return BadSelection{u"all takes nothing after it"};
    return SelectAll{};
  }
  if (EqualsIgnoringAsciiCase(keyword, u"layer")) {
    if (rest.empty()) return BadSelection{u"layer needs a layer name"};
    // The rest is taken whole and not split into words, so a layer name may contain spaces.
    return SelectLayer{std::u16string(rest)};
  }
  if (EqualsIgnoringAsciiCase(keyword, u"type")) {
    SelectType type{splitWords(rest)};
    if (type.names.empty())
      return BadSelection{u"type needs an entity type, e.g. 3DFACE or AcDbPolyFaceMesh"};
    return type;
  }
  if (EqualsIgnoringAsciiCase(keyword, u"color") || EqualsIgnoringAsciiCase(keyword, u"colour")) {
    const std::u16string_view given = TrimAsciiSpace(rest);
    const std::optional<int> colour = parseColour(given);
    if (!colour)
      return BadSelection{given.empty() ? u"color needs a colour: 1 to 255, red, BYLAYER, BYBLOCK"
                                        : Quoted(given) +
                                              u" is no colour: 1 to 255, red ... white, "
                                              u"BYLAYER or BYBLOCK"};
    // The text as typed travels with the number, so that a message can repeat the user's own word.
    return SelectColour{*colour, std::u16string(given)};
  }
  if (EqualsIgnoringAsciiCase(keyword, u"remove")) {
    const auto [what, handles] = splitFirstWord(rest);
    if (!EqualsIgnoringAsciiCase(what, u"handle"))
      return BadSelection{u"remove takes handles: remove handle 2F"};
    // The rest starts with the word handle, so this call ends in the handle branch and goes no
    // deeper. It returns either handles, repacked as a removal, or a complaint.
    const SelectionAnswer parsed = parseSelectionAnswer(rest);
    if (const auto* h = std::get_if<SelectHandles>(&parsed)) return RemoveHandles{h->handles};
    return parsed;  // the handles' own complaint
  }
  if (EqualsIgnoringAsciiCase(keyword, u"handle")) {
    SelectHandles handles;
    for (const auto& word : splitWords(rest)) {
      const auto value = parseHandle(word);
      // One bad word refuses the whole answer, so the good handles before it are not selected
      // either.
      if (!value)
        return BadSelection{u"'" + word + u"' is not a handle (hexadecimal digits, e.g. 2F)"};
      handles.handles.push_back(*value);
    }
    if (handles.handles.empty())
      return BadSelection{u"handle needs at least one handle, e.g. handle 2F"};
    return handles;
  }
  return BadSelection{u"unknown selection '" + std::u16string(TrimAsciiSpace(answer)) + u"'"};
}

// Adds one entity and keeps the counts. A frozen one is counted apart and not as found, while a
// duplicate counts both as found and as duplicate; found minus duplicates is therefore what was
// really added, which describeAdded relies on.
void SelectionBuilder::take(size_t index, Added& added) {
  if (!table_.selectable(index)) {
    ++added.frozen;
    return;
  }
  ++added.found;
  // The flags are sized at the first entity taken, for the whole table at once, so later calls
  // seldom need to grow them.
  if (index >= taken_.size()) taken_.resize(std::max(table_.size(), index + 1));
  if (!taken_[index]) {
    taken_[index] = true;
    selected_.push_back(index);
  } else {
    ++added.duplicates;
  }
}

std::optional<size_t> SelectionBuilder::indexOfHandle(uint64_t handle) {
  // The map from handle to index is built at the first lookup and kept, so sessions that name no
  // handle do not pay for it. The table must keep its order afterwards, or the stored indices
  // would point at other entities.
  if (!byHandle_) {
    byHandle_.emplace();
    byHandle_->reserve(table_.size());
    for (size_t i = 0; i < table_.size(); ++i) byHandle_->emplace(table_.entity(i).handle, i);
  }
  const auto it = byHandle_->find(handle);
  if (it == byHandle_->end()) return std::nullopt;
  return it->second;
}

SelectionBuilder::Added SelectionBuilder::add(const SelectionAnswer& answer) {
  Added added;
  const size_t count = table_.size();
  if (std::holds_alternative<SelectAll>(answer)) {
    // With nothing selected and nothing frozen there can be no duplicates and no skips, so take is
    // not needed. The selection may also be empty because everything was removed again; assign
    // below then sets every flag anew.
    if (selected_.empty() && table_.allSelectable()) {
      // The usual answer, first and alone: every entity in table order, with nothing to look up or
      // to skip. A million-entity drawing is selected without a check an entity.
      // Fresh memory of 8 bytes an entity, faulted in on the worker threads before it is filled.
      selected_.reserve(count);
      MakeReadyNow(selected_.data(), count * sizeof(size_t));
      selected_.resize(count);
      std::iota(selected_.begin(), selected_.end(), size_t{0});
      taken_.assign(count, true);
      added.found = count;
    } else {
      for (size_t i = 0; i < count; ++i) take(i, added);
    }
  } else if (const auto* layer = std::get_if<SelectLayer>(&answer)) {
    for (size_t i = 0; i < count; ++i) {
      if (EqualsIgnoringAsciiCase(table_.entity(i).layer, layer->name)) take(i, added);
    }
    // Matches that were all frozen are reported as such, so the layer is called empty only when
    // nothing on it was met. layerExists then tells a misspelt name from a layer without entities.
    if (added.found == 0 && added.frozen == 0) {
      added.emptyLayer = layer->name;
      added.layerExists = table_.hasLayer(layer->name);
    }
  } else if (const auto* type = std::get_if<SelectType>(&answer)) {
    std::vector<bool> matched(type->names.size(), false);
    for (size_t i = 0; i < count; ++i) {
      const SelectableEntity entity = table_.entity(i);
      // An entity can match several of the names, as a face does with 3DFACE and AcDbFace. Each
      // name is marked as matched, but the entity is taken once, or it would be counted as its own
      // duplicate.
      bool taken = false;
      for (size_t n = 0; n < type->names.size(); ++n) {
        const auto& name = type->names[n];
        if (EqualsIgnoringAsciiCase(entity.dxfType, name) ||
            EqualsIgnoringAsciiCase(entity.className, name)) {
          matched[n] = true;
          if (!taken) take(i, added);
          taken = true;
        }
      }
    }
    for (size_t n = 0; n < type->names.size(); ++n)
      if (!matched[n]) added.absentTypes.push_back(type->names[n]);
  } else if (const auto* colour = std::get_if<SelectColour>(&answer)) {
    for (size_t i = 0; i < count; ++i)
      if (table_.entity(i).colour == colour->colour) take(i, added);
    if (added.found == 0 && added.frozen == 0) added.absentColour = colour->asGiven;
  } else if (const auto* removed = std::get_if<RemoveHandles>(&answer)) {
    added.removing = true;
    for (uint64_t handle : removed->handles) {
      const auto index = indexOfHandle(handle);
      if (!index) {
        added.unknownHandles.push_back(handle);
      } else if (*index < taken_.size() && taken_[*index]) {
        // Flag and index go together, and the order of the others stays. A known entity that is
        // not selected, or is named a second time, is passed over without a message.
        taken_[*index] = false;
        selected_.erase(std::find(selected_.begin(), selected_.end(), *index));
        ++added.found;
      }
    }
  } else if (const auto* handles = std::get_if<SelectHandles>(&answer)) {
    for (uint64_t handle : handles->handles) {
      if (const auto index = indexOfHandle(handle))
        take(*index, added);
      else
        added.unknownHandles.push_back(handle);
    }
  }
  return added;
}

std::u16string describeAdded(const SelectionBuilder::Added& added, size_t total) {
  std::u16string text;
  for (uint64_t handle : added.unknownHandles) {
    text += u"no entity with handle " + formatHandle(handle) + u" in model space\n";
  }
  for (const std::u16string& type : added.absentTypes)
    text += u"no entity of type " + Quoted(type) + u" in model space\n";
  if (added.absentColour)
    text += u"no entity of colour " + Quoted(*added.absentColour) + u" in model space\n";
  if (added.emptyLayer) {
    text += added.layerExists == false
                ? u"no layer " + Quoted(*added.emptyLayer) + u" in the drawing\n"
                : u"layer " + Quoted(*added.emptyLayer) + u" holds nothing in model space\n";
  }
  if (added.frozen != 0)
    text += toU16(static_cast<long long>(added.frozen)) +
            (added.frozen == 1 ? u" is on a frozen layer, not selected\n"
                               : u" are on frozen layers, not selected\n");
  // For a removal, found holds the number taken out, so the wording differs and duplicates do not
  // arise.
  if (added.removing)
    return text + toU16(static_cast<long long>(added.found)) + u" removed, " +
           toU16(static_cast<long long>(total)) + u" total";
  text += toU16(static_cast<long long>(added.found)) + u" found";
  if (added.duplicates != 0) {
    text += u" (" + toU16(static_cast<long long>(added.duplicates)) +
            (added.duplicates == 1 ? u" duplicate)" : u" duplicates)");
  }
  // The total is left out when this answer made up the whole selection. With 5 selected before, an
  // answer finding 3 with 1 duplicate adds 3 - 1 = 2; the total of 7 differs, so the text is "3
  // found (1 duplicate), 7 total".
  if (total != added.found - added.duplicates)
    text += u", " + toU16(static_cast<long long>(total)) + u" total";
  return text;
}

}  // namespace cadshell
