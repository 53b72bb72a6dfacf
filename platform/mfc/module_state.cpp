// Module state: the current module's handles, switched per scope.
#include "platform/mfc/module_state.h"

#include "platform/mfc/app.h"
#include "platform/mfc/load_base.h"

#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace {

// The host program's base: the start of the first object the dynamic linker lists.
int FindProgramBase(struct dl_phdr_info* info, size_t, void* data) {
  auto* base = static_cast<HINSTANCE*>(data);
  *base = reinterpret_cast<HINSTANCE>(LoadBaseOf(*info));
  return 1;  // the first entry is the program
}

AFX_MODULE_STATE MakeAppModuleState() {
  AFX_MODULE_STATE state;
  HINSTANCE base = nullptr;
  // The callback returns nonzero, so the walk stops after the first object.
  dl_iterate_phdr(FindProgramBase, &base);
  state.m_hCurrentInstanceHandle = base;
  state.m_hCurrentResourceHandle = base;
  return state;
}

// Each thread starts at null, which stands for the host program's state; a switch on one thread
// leaves the others as they are.
thread_local AFX_MODULE_STATE* currentState = nullptr;

}  // namespace

AFX_MODULE_STATE* AfxGetAppModuleState() {
  // Built on first use and only once, even with several threads, so static initialisers in other
  // files can call this too.
  static AFX_MODULE_STATE state = MakeAppModuleState();
  return &state;
}

AFX_MODULE_STATE* AfxGetModuleState() {
  return currentState != nullptr ? currentState : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  // Read before the switch and already resolved: a null current state is handed back as the host
  // program's.
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  currentState = state;
  return previous;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state)
    : m_pPrevious(AfxSetModuleState(state)) {}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevious); }

AFX_MODULE_STATE* AfxInitStaticModuleState(AFX_MODULE_STATE& storage, const void* address) {
  Dl_info info{};
  // When no loaded object holds the address, storage goes back with its handles unchanged.
  if (dladdr(address, &info) == 0) return &storage;
  const auto instance = static_cast<HINSTANCE>(info.dli_fbase);
  // The comparison works because LoadBaseOf yields the same page-aligned start that dladdr
  // reports.
  if (instance == AfxGetAppModuleState()->m_hCurrentInstanceHandle) return AfxGetAppModuleState();
  storage.m_hCurrentInstanceHandle = instance;
  storage.m_hCurrentResourceHandle = instance;
  return &storage;
}
