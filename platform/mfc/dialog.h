// CDialog: a modal dialog driven by a template of the current module, with data exchange between
// its controls and members (DoDataExchange, DDX_Check).
#pragma once

#include "platform/mfc/message_map.h"
#include "platform/mfc/wnd.h"

#include <memory>

class CDialog;
class DialogSession;

// Which way UpdateData moves data: m_bSaveAndValidate TRUE = controls to members.
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate);

  // Ends the exchange as failed: UpdateData returns FALSE.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  DialogSession* m_pSession;  // the shown dialog's controls
};

// Check box `controlId` <-> `value` (0 unchecked, 1 checked, 2 indeterminate). Saving from a
// control that is not in the dialog fails the exchange; loading an out-of-range value shows 0.
void DDX_Check(CDataExchange* pDX, int controlId, int& value);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Finds template `templateId` among the resources of the current module state (-1 when it is
  // not there), runs OnInitDialog, lets the presenter show the dialog and change its controls,
  // and runs OnOK for the OK button and OnCancel for Cancel or when the person gives no answer,
  // until EndDialog is called. Returns EndDialog's result.
  virtual INT_PTR DoModal();

  // Base: UpdateData(FALSE); TRUE (focus to the first tab stop).
  virtual BOOL OnInitDialog();
  // Base: UpdateData(TRUE), and when that succeeds EndDialog(IDOK).
  virtual void OnOK();
  // Base: EndDialog(IDCANCEL).
  virtual void OnCancel();
  // Runs DoDataExchange; FALSE when the exchange failed or the dialog is not shown.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Ends the modal loop with `result` once the current handler returns.
  void EndDialog(int result);

  // Check state of a control of the shown dialog (0 when not shown or no such control).
  UINT IsDlgButtonChecked(int controlId) const;
  void CheckDlgButton(int controlId, UINT check);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);

  UINT m_nIDHelp;
  CWnd* m_pParentWnd;

 private:
  friend class CDataExchange;
  friend void DDX_Check(CDataExchange* pDX, int controlId, int& value);
  UINT m_nIDTemplate;
  std::unique_ptr<DialogSession> m_session;
  bool m_ended = false;
  int m_result = -1;
};
