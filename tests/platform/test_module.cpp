// A module for the module-state tests: its own application object, dialog template and state.
#include "platform/mfc/afx.h"

namespace {

// InitInstance fills these three and the exported functions read them later. Their constant
// initialisers take effect before the constructor of theApp runs.
int initCount = 0;
HINSTANCE instanceDuringInit = nullptr;
CWinApp* appDuringInit = nullptr;

class CTestModuleApp : public CWinApp {
 public:
  // Takes the instance handle and application before calling the base class, so they show what was
  // current on entry; the count reveals a second run.
  BOOL InitInstance() override {
    ++initCount;
    instanceDuringInit = AfxGetInstanceHandle();
    appDuringInit = AfxGetApp();
    return CWinApp::InitInstance();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestModuleApp, CWinApp)
END_MESSAGE_MAP()

CTestModuleApp theApp;

constexpr UINT kModuleDialog = 300;
constexpr int kModuleCheck = 1500;

const DialogControlTemplate kControls[] = {
    {kModuleCheck, u"Button", u"Module option",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 7, 84, 10, 0, 0},
    {IDOK, u"Button", u"&OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 25, 33, 50, 14,
     0, 0},
};
// The closing 2 is the number of entries in kControls and must follow it.
const DialogTemplate kTemplates[] = {
    {kModuleDialog, 0, 0, WS_POPUP | WS_CAPTION, 0, 0, 100, 50, u"Module Dialog", u"MS Sans Serif",
     8, kControls, 2},
};
AFX_REGISTER_DIALOG_TEMPLATES(kTemplates)

class CModuleDialog : public CDialog {
 public:
  CModuleDialog() : CDialog(kModuleDialog) {}
  int m_checked = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, kModuleCheck, m_checked); }
};

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported, so it can be looked
// up by name in the loaded module.
extern "C" __attribute__((visibility("default"))) int TestModuleInitCount() { return initCount; }

extern "C" __attribute__((visibility("default"))) HINSTANCE TestModuleInstanceDuringInit() {
  return instanceDuringInit;
}

// The comparison is made here because theApp has internal linkage and cannot be named from
// outside.
extern "C" __attribute__((visibility("default"))) bool TestModuleAppWasCurrentDuringInit() {
  return appDuringInit == &theApp;
}

extern "C" __attribute__((visibility("default"))) AFX_MODULE_STATE* TestModuleState() {
  return AfxGetStaticModuleState();
}

// Runs the module's dialog 300, with the module's state current when `manageState`.
extern "C" __attribute__((visibility("default"))) INT_PTR TestModuleRunDialog(bool manageState) {
  // The state guard lasts only to the end of its block, so the dialog has to be created and run
  // inside it. Without the guard, dialog 300 is run under whatever state the caller left current.
  if (manageState) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CModuleDialog dialog;
    return dialog.DoModal();
  }
  CModuleDialog dialog;
  return dialog.DoModal();
}

// Throws with the module's state current; the state must be restored on the way out.
extern "C" __attribute__((visibility("default"))) void TestModuleThrowWithStateCurrent() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  throw 42;
}
