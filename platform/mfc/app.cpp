// The application object and the current thread's main window.
#include "platform/mfc/app.h"

#include "platform/mfc/module_state.h"
#include "platform/mfc/wnd.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <dlfcn.h>

namespace {

// Application objects constructed but not yet initialised.
// Registries live for the whole process: applications of modules are destroyed at unload or exit,
// after the framework's own static objects may be gone.
std::vector<CWinApp*>& PendingApps() {
  static auto* apps = new std::vector<CWinApp*>;
  return *apps;
}

// Which module state holds which application, so that a destroyed application is forgotten. An
// application is destroyed before its module is unloaded, so no entry outlives its state.
std::vector<std::pair<AFX_MODULE_STATE*, CWinApp*>>& StatesWithApps() {
  static auto* states = new std::vector<std::pair<AFX_MODULE_STATE*, CWinApp*>>;
  return *states;
}

struct HostThread {
  CWinThread thread;
  std::unique_ptr<CWnd> mainWindow;
};

std::unique_ptr<HostThread>& TheHostThread() {
  static auto* host = new std::unique_ptr<HostThread>;
  return *host;
}

class HostMainWindow : public CWnd {
 public:
  HostMainWindow() { AttachNewHandle(); }
  ~HostMainWindow() override { DetachHandle(); }
};

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName) { PendingApps().push_back(this); }

CWinApp::~CWinApp() {
  auto& pending = PendingApps();
  pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
  auto& states = StatesWithApps();
  for (auto& [state, app] : states)
    if (app == this && state->m_pCurrentWinApp == this) state->m_pCurrentWinApp = nullptr;
  std::erase_if(states, [this](const auto& entry) { return entry.second == this; });
}

void AfxRunInstanceInit(AFX_MODULE_STATE* state) {
  if (state == nullptr || state->m_bInstanceInitDone) return;
  state->m_bInstanceInitDone = TRUE;
  // Only the applications that live in this state's file: another module's object waits for its
  // own module's initialisation.
  std::vector<CWinApp*> apps;
  std::erase_if(PendingApps(), [&](CWinApp* app) {
    Dl_info info{};
    const bool ours = dladdr(app, &info) != 0 && info.dli_fbase == state->m_hCurrentInstanceHandle;
    if (ours) apps.push_back(app);
    return ours;
  });
  AFX_MANAGE_STATE(state);
  for (CWinApp* app : apps) {
    state->m_pCurrentWinApp = app;
    StatesWithApps().emplace_back(state, app);
    if (!app->InitInstance())
      std::fprintf(stderr,
                   "vantril_mfc: warning: the application object of the module at %p "
                   "failed to initialise\n",
                   static_cast<void*>(state->m_hCurrentInstanceHandle));
  }
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWinThread* AfxGetThread() {
  auto& host = TheHostThread();
  return host ? &host->thread : nullptr;
}

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread != nullptr ? thread->GetMainWnd() : nullptr;
}

void AfxSetHostMainWindow(bool present) {
  auto& host = TheHostThread();
  if (!host) host = std::make_unique<HostThread>();
  if (present && !host->mainWindow) {
    host->mainWindow = std::make_unique<HostMainWindow>();
  } else if (!present) {
    host->mainWindow.reset();
  }
  host->thread.m_pMainWnd = host->mainWindow.get();
}

void AfxResetHostThread() { TheHostThread().reset(); }
