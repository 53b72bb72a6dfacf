// Dialog templates: the dialog resources a module owns as data, registered under the module's
// instance handle so that CDialog::DoModal finds them in the current module state.
#pragma once

#include "platform/mfc/module_state.h"
#include "platform/mfc/win_types.h"

#include <cstddef>
#include <string>

// One control of a dialog, in tab order. Positions and sizes are in dialog units.
struct DialogControlTemplate {
  int id;                     // control id; -1 for none (a static line or label)
  const char16_t* className;  // u"Button", u"Static", u"Edit", ...
  const char16_t* text;       // "&" marks the access key; "&&" is a literal "&"
  DWORD style;                // WS_*, BS_*, SS_* bits
  short x, y, cx, cy;
  DWORD helpId;
  DWORD exStyle;
};

// A dialog resource. All pointers refer to static data of the module that registers it.
struct DialogTemplate {
  UINT id;  // the resource id CDialog is constructed with
  DWORD helpId;
  DWORD exStyle;
  DWORD style;  // WS_POPUP | WS_CAPTION | DS_MODALFRAME ...
  short x, y, cx, cy;
  const char16_t* caption;
  const char16_t* fontName;
  WORD fontSize;  // points
  const DialogControlTemplate* controls;
  std::size_t controlCount;
};

// Registers `count` templates under `state`'s resource handle; they stay registered until
// AfxUnregisterDialogTemplates with the same arguments (a module's registrar does both).
void AfxRegisterDialogTemplates(AFX_MODULE_STATE* state, const DialogTemplate* templates,
                                std::size_t count);
void AfxUnregisterDialogTemplates(AFX_MODULE_STATE* state, const DialogTemplate* templates);

// The template `id` among the resources of `resourceHandle`, or null.
const DialogTemplate* AfxFindDialogTemplate(HINSTANCE resourceHandle, UINT id);

// Registers a module's templates while the module is loaded. Use at namespace scope of one source
// file of the module, with an array of DialogTemplate:
//   AFX_REGISTER_DIALOG_TEMPLATES(kDialogTemplates);
#define AFX_REGISTER_DIALOG_TEMPLATES(array)                                                   \
  namespace {                                                                                  \
  struct AfxDialogTemplateRegistrar {                                                          \
    AfxDialogTemplateRegistrar() {                                                             \
      AfxRegisterDialogTemplates(AfxGetStaticModuleState(), array,                             \
                                 sizeof(array) / sizeof((array)[0]));                          \
    }                                                                                          \
    ~AfxDialogTemplateRegistrar() {                                                            \
      AfxUnregisterDialogTemplates(AfxGetStaticModuleState(), array);                          \
    }                                                                                          \
    AfxDialogTemplateRegistrar(const AfxDialogTemplateRegistrar&) = delete;                    \
    AfxDialogTemplateRegistrar& operator=(const AfxDialogTemplateRegistrar&) = delete;         \
  };                                                                                           \
  const AfxDialogTemplateRegistrar AFX_STATE_CONCAT(afxDialogTemplateRegistrar_, __COUNTER__); \
  }

// Texts shown to a person: "&OK" reads "OK", "&&" reads "&".
std::u16string AfxStripAccessKey(const char16_t* text);
// The access key of a text ("&Cancel" -> 'C'), or 0.
char16_t AfxAccessKey(const char16_t* text);
