// The application object of the framework: CObject, CCmdTarget, CWinThread, CWinApp, and the
// lookup of the current thread, application and main window.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/message_map.h"
#include "platform/mfc/win_types.h"

class CWnd;

class CObject {
 public:
  CObject() = default;
  virtual ~CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

// Base of everything that handles commands; its message map is the root of every chain.
class CCmdTarget : public CObject {
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The thread the host runs its commands on. There is one: the host's.
class CWinThread : public CCmdTarget {
 public:
  CWinThread() = default;
  ~CWinThread() override = default;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // m_pMainWnd; null when there is no main window.
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }

  CWnd* m_pMainWnd = nullptr;
};

// A library's application object. Construct one at namespace scope in the library; once the
// library's static objects are constructed, the framework runs InitInstance with the library's
// module state current (see AfxRunInstanceInit). A failed InitInstance is reported on stderr.
class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override { return TRUE; }

  CString m_pszAppName;  // the name given at construction; empty when none
};

// The current module's application object, or null.
CWinApp* AfxGetApp();
// The host's command thread, or null when the host set none up (see AfxSetHostMainWindow).
CWinThread* AfxGetThread();
// The current thread's main window, or null when there is no thread or no main window.
CWnd* AfxGetMainWnd();
