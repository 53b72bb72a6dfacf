// This module's own framework state, linked into every module and executable (vantril_mfc_module).
// Its symbols are hidden, so each shared object resolves AfxGetStaticModuleState to its own copy.
#include "platform/mfc/module_state.h"

namespace {

// Any object of this module: its address tells the dynamic linker which file we are.
const char moduleAnchor = 0;

// Runs the module's application initialisation once the module's static objects exist. The
// linker places this library's initialisers after those of the module's own object files.
struct InstanceInitRunner {
  InstanceInitRunner() { AfxRunInstanceInit(AfxGetStaticModuleState()); }
};
const InstanceInitRunner instanceInitRunner;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static AFX_MODULE_STATE storage;
  static AFX_MODULE_STATE* const state = AfxInitStaticModuleState(storage, &moduleAnchor);
  return state;
}
