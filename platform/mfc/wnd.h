// CWnd: a window object of the framework, here a name for a window the presenter shows.
#pragma once

#include "platform/mfc/app.h"
#include "platform/mfc/win_types.h"

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }

  // The window object for `handle`: the object attached to it, or a window object kept for that
  // handle for the rest of the process; null for a null handle. The caller does not own it.
  static CWnd* FromHandle(HWND handle);

  HWND m_hWnd = nullptr;

 protected:
  // Gives this object a fresh handle (a modal dialog while it runs) or drops it.
  void AttachNewHandle();
  void DetachHandle();
};

// The host main window: the shell says whether its session has one. Until the shell calls this,
// there is no current thread either (AfxGetThread() is null).
void AfxSetHostMainWindow(bool present);
// Forgets the host's thread and main window again (AfxGetThread() becomes null).
void AfxResetHostThread();
