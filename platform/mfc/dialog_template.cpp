// Dialog templates registered by modules.
#include "platform/mfc/dialog_template.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps one list of template arrays, each tagged with the resource handle of the module that
// registered it. Lookup returns a pointer into the registered array, not a copy, so it is good
// only while that array exists. The access-key functions are separate from the list and read label
// text alone.
struct Registration {
  HINSTANCE resources;
  const DialogTemplate* templates;
  std::size_t count;
};

std::vector<Registration>& Registrations() {
  // Allocated once and never deleted, so registrars destroyed at exit can still remove their
  // entries, whatever the order of static destruction.
  static auto* registrations = new std::vector<Registration>;
  return *registrations;
}

}  // namespace

void AfxRegisterDialogTemplates(AFX_MODULE_STATE* state, const DialogTemplate* templates,
                                std::size_t count) {
  Registrations().push_back({state->m_hCurrentResourceHandle, templates, count});
}

void AfxUnregisterDialogTemplates(AFX_MODULE_STATE* state, const DialogTemplate* templates) {
  std::erase_if(Registrations(), [&](const Registration& r) {
    return r.resources == state->m_hCurrentResourceHandle && r.templates == templates;
  });
}

// If one handle has the same id twice, the earliest registration wins.
const DialogTemplate* AfxFindDialogTemplate(HINSTANCE resourceHandle, UINT id) {
  for (const Registration& r : Registrations()) {
    if (r.resources != resourceHandle) continue;
    for (std::size_t i = 0; i < r.count; ++i)
      if (r.templates[i].id == id) return &r.templates[i];
  }
  return nullptr;
}

std::u16string AfxStripAccessKey(const char16_t* text) {
  std::u16string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    // "Save && E&xit" becomes "Save & Exit"; a lone "&" at the end is dropped.
    if (*p == u'&') {
      if (p[1] == u'&') {
        out.push_back(u'&');
        ++p;
      }
      continue;
    }
    out.push_back(*p);
  }
  return out;
}

char16_t AfxAccessKey(const char16_t* text) {
  if (text == nullptr) return 0;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p != u'&') continue;
    // Both characters of "&&" are skipped, so the second is not taken for a marker: "A&&B &C"
    // gives 'C'.
    if (p[1] == u'&') {
      ++p;
      continue;
    }
    return p[1];
  }
  return 0;
}
