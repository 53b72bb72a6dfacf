// Module state: which shared object's instance and resources are current, switched per scope with
// AFX_MANAGE_STATE.
#pragma once

#include "platform/mfc/win_types.h"

class CWinApp;

// The state of one module (the host program or a shared object that links vantril_mfc_module).
// Trivially destructible on purpose: a module's state outlives every static object of the module.
struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle = nullptr;  // load address of the module's file
  HINSTANCE m_hCurrentResourceHandle = nullptr;  // where its dialog templates are registered
  CWinApp* m_pCurrentWinApp = nullptr;           // the module's application object, if any
  BOOL m_bInstanceInitDone = FALSE;
};

// This module's own state. Defined in the static library vantril_mfc_module, with hidden
// visibility, so each shared object and executable that links it has its own state whose handles
// are its own load address. Never null.
__attribute__((visibility("hidden"))) AFX_MODULE_STATE* AfxGetStaticModuleState();

// The state of the host program (the executable), current when no module switched it.
AFX_MODULE_STATE* AfxGetAppModuleState();

// The current state on this thread. Never null.
AFX_MODULE_STATE* AfxGetModuleState();

// Makes `state` current (null: the host program's) and returns the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// The current module's instance and resource handles.
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();

// Makes a state current for its lifetime and restores the previous one on every exit.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
  ~AFX_MAINTAIN_STATE2();
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevious;
};

#define AFX_STATE_CONCAT_INNER(a, b) a##b
#define AFX_STATE_CONCAT(a, b) AFX_STATE_CONCAT_INNER(a, b)
// Makes `state` current until the end of the enclosing scope.
#define AFX_MANAGE_STATE(state) \
  AFX_MAINTAIN_STATE2 AFX_STATE_CONCAT(afxManagedState_, __COUNTER__)(state)

// Fills `storage` as the state of the module whose file holds `address` and returns it; for the
// executable itself returns the host program's state instead, so there is one state per file.
// Used by vantril_mfc_module.
AFX_MODULE_STATE* AfxInitStaticModuleState(AFX_MODULE_STATE& storage, const void* address);

// Runs the initialisation of application objects constructed since the last call, with `state`
// current, and makes them `state`'s application. vantril_mfc_module calls it once the module's
// static objects are constructed, the way the framework initialises a library's application
// object when the library loads.
void AfxRunInstanceInit(AFX_MODULE_STATE* state);
