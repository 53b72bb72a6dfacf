// OdRxModule, the object through which the host starts and stops a loaded module, and the
// signatures of the two entry points the host looks up in a module's shared object.
#pragma once

#include "host/od_rx_object.h"
#include "platform/mfc/win_types.h"

// A loaded module. The host calls, in this order: initApp() once it has created the module object,
// uninitApp() before it lets the module go, deleteModule() last; after deleteModule() the pointer
// is dangling. References on a module object are bookkeeping only: the host never deletes a module
// through release(); only deleteModule() ends it.
class ODHOST_API OdRxModule : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdRxModule);

  // The module's instance handle (the HINSTANCE the host passed to odrxCreateModuleObject), as an
  // untyped pointer; the module keeps ownership.
  virtual void* sysData() = 0;
  // Clears the module's own singleton and destroys the module object.
  virtual void deleteModule() = 0;
  // Start-up: register commands, load menus.
  virtual void initApp() = 0;
  // Shut-down: remove what initApp added.
  virtual void uninitApp() = 0;
  // The full path of the module's shared object.
  virtual OdString moduleName() const = 0;
};
using OdRxModulePtr = OdSmartPtr<OdRxModule>;

// Exported with C linkage by every module, found by these names:
//   extern "C" OdRxModule* odrxCreateModuleObject(HINSTANCE& instance);
//     The module object; the module sets instance to null when it takes the handle over. The host
//     passes the load address of the shared object. The result is owned by the module (see above).
//   extern "C" void odrxGetAPIVersion(int& major, int& minor, int& build, int& patch);
//     The host API version the module was built for; the host refuses versions it does not serve.
using OdRxCreateModuleObjectFunc = OdRxModule* (*)(HINSTANCE& instance);
using OdRxGetAPIVersionFunc = void (*)(int& major, int& minor, int& build, int& patch);
constexpr const char* kOdRxCreateModuleObjectName = "odrxCreateModuleObject";
constexpr const char* kOdRxGetAPIVersionName = "odrxGetAPIVersion";
// The version this host serves.
constexpr int kOdHostApiMajor = 2, kOdHostApiMinor = 5, kOdHostApiBuild = 1, kOdHostApiPatch = 0;
