// Makes every entity's handle unique once a drawing is read, as a CAD program's audit does: an
// entity without a handle (read as 0) or with one an earlier entity has gets a fresh handle above
// every entity's and block's handle, and the drawing's warnings say which.
#include "cadhost/dxf/dxf_values.h"
#include "cadhost/runtime/drawing_store.h"
#include "cadhost/runtime/runtime.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace cadrt {
namespace {

// Handles in increasing order, none 0: unique without a set (nearly every drawing is so written).
bool increasing(const DrawingStore& s) {
  uint64_t previous = 0;
  for (uint32_t e = 0; e < s.records.size(); ++e) {
    const uint64_t handle = s.handleOf(e);
    if (handle <= previous) return false;
    previous = handle;
  }
  return true;
}

void setHandle(DrawingStore& s, uint32_t entity, uint64_t handle) {
  EntityRecord& r = s.records[entity];
  if (r.flags & flag::kWideHandle) s.wideHandles.erase(entity);
  r.flags &= static_cast<uint8_t>(~flag::kWideHandle);
  r.handle = static_cast<uint32_t>(handle);
  if (handle > 0xFFFFFFFFull) {
    r.flags |= flag::kWideHandle;
    s.wideHandles.emplace(entity, handle);
  }
}

// "3DFACE #2F as #1A0, LINE as #1A1, ..." for the first few, then how many more.
struct Renamed {
  size_t count = 0;
  std::string examples;
  void note(const std::string& was, uint64_t now) {
    constexpr size_t kShown = 5;
    if (count++ < kShown)
      examples += (examples.empty() ? "" : ", ") + was + " as #" + cad::dxf::handleText(now);
  }
  std::string tail() const {
    constexpr size_t kShown = 5;
    return count > kShown ? " and " + std::to_string(count - kShown) + " more" : std::string();
  }
};

}  // namespace

void Database::makeHandlesUnique() {
  DrawingStore& s = *m_store;
  if (increasing(s)) return;
  uint64_t highest = 0;
  for (uint32_t e = 0; e < s.records.size(); ++e) highest = std::max(highest, s.handleOf(e));
  for (const BlockInfo& b : s.blocks) highest = std::max(highest, b.handle);
  std::unordered_set<uint64_t> seen;
  seen.reserve(s.records.size());
  Renamed missing, repeated;
  for (uint32_t e = 0; e < s.records.size(); ++e) {
    const uint64_t handle = s.handleOf(e);
    if (handle != 0 && seen.insert(handle).second) continue;
    const uint64_t fresh = ++highest;
    if (handle == 0)
      missing.note(dxfTypeOf(s, e), fresh);
    else
      repeated.note(dxfTypeOf(s, e) + " #" + cad::dxf::handleText(handle), fresh);
    setHandle(s, e, fresh);
  }
  s.handleIndexValid = false;
  const std::string& name = s.name;
  // A drawing without any handles (R12 may leave them out) gets them as it is read, unsaid; one
  // that has them for some entities only is damaged, and that is said.
  if (missing.count > 0 && missing.count < s.records.size())
    addWarning(name + ": warning: " + std::to_string(missing.count) +
               (missing.count == 1 ? " entity has no handle" : " entities have no handle") +
               "; given fresh ones: " + missing.examples + missing.tail());
  if (repeated.count > 0)
    addWarning(name + ": warning: " + std::to_string(repeated.count) +
               (repeated.count == 1 ? " entity repeats the handle of another"
                                    : " entities repeat the handle of another") +
               "; given fresh ones: " + repeated.examples + repeated.tail());
}

}  // namespace cadrt
