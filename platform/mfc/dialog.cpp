// CDialog: modal dialogs from module templates, shown by the presenter, with data exchange.
#include "platform/mfc/dialog.h"

#include "platform/mfc/dialog_template.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/presenter.h"

namespace {

// Thrown by CDataExchange::Fail and caught by UpdateData, as the framework does it.
struct DataExchangeFailure {};

}  // namespace

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate),
      m_pDlgWnd(dialog),
      m_pSession(dialog != nullptr ? dialog->m_session.get() : nullptr) {}

void CDataExchange::Fail() { throw DataExchangeFailure{}; }

void DDX_Check(CDataExchange* pDX, int controlId, int& value) {
  DialogSession* session = pDX->m_pSession;
  const DialogControlTemplate* control =
      session != nullptr ? session->findControl(controlId) : nullptr;
  if (control == nullptr) pDX->Fail();
  if (pDX->m_bSaveAndValidate) {
    value = static_cast<int>(session->checkState(controlId));
  } else {
    const UINT state = value >= 0 && value <= 2 ? static_cast<UINT>(value) : BST_UNCHECKED;
    session->setCheckState(controlId, state);
  }
}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_pParentWnd(parent), m_nIDTemplate(templateId) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
  const DialogTemplate* dialogTemplate =
      AfxFindDialogTemplate(AfxGetResourceHandle(), m_nIDTemplate);
  if (dialogTemplate == nullptr) return -1;

  const HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
  m_session = std::make_unique<DialogSession>(*dialogTemplate, owner);
  m_ended = false;
  m_result = -1;
  AttachNewHandle();
  // Whatever leaves the loop, the dialog is no longer shown afterwards.
  struct Closer {
    CDialog* dialog;
    ~Closer() {
      dialog->DetachHandle();
      dialog->m_session.reset();
    }
  } closer{this};

  OnInitDialog();
  while (!m_ended) {
    Presenter* presenter = currentPresenter();
    const std::optional<int> button =
        presenter != nullptr ? presenter->runDialog(*m_session) : std::nullopt;
    if (!button) {
      // Nobody is there to answer: cancel, and close even when OnCancel keeps the dialog open.
      OnCancel();
      if (!m_ended) EndDialog(IDCANCEL);
    } else if (*button == IDOK) {
      OnOK();
    } else if (*button == IDCANCEL) {
      OnCancel();
    }
    // Other buttons have no handler here: the dialog is shown again.
  }
  return m_result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  if (!m_session) return FALSE;
  CDataExchange exchange(this, saveAndValidate);
  try {
    DoDataExchange(&exchange);
  } catch (const DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

void CDialog::EndDialog(int result) {
  m_ended = true;
  m_result = result;
}

UINT CDialog::IsDlgButtonChecked(int controlId) const {
  return m_session ? m_session->checkState(controlId) : 0;
}

void CDialog::CheckDlgButton(int controlId, UINT check) {
  if (m_session) m_session->setCheckState(controlId, check);
}

void CDialog::DoDataExchange(CDataExchange*) {}
