// The export options dialog: its template 200 as the module's own resource data, and its class.
#include "export/vantril_options_dlg.h"

#include "platform/mfc/dialog_template.h"
#include "platform/tvogui/tvo_registry.h"

namespace {

const char16_t kSettingsKey[] = u"Software\\TELVANO\\Vantril for IntelliCAD";
const char16_t kYUpValue[] = u"Y Up";

// Resource IDD_OPTIONS: an extended dialog template (version 1, signature 0xFFFF) in U.S. English
// (1033), 160 x 54 dialog units, "MS Sans Serif" 8 pt (weight 0, not italic, character set 0),
// four controls in tab order: check box, OK, Cancel, then the etched line between the check box
// and the buttons. The framework's template record keeps no version, language or font weight.
const DialogControlTemplate kOptionsControls[] = {
    {IDC_Y_UP, u"Button", u"Y axis points upwards", 0x50010003, 7, 7, 84, 10, 0, 0},
    {IDOK, u"Button", u"&OK", 0x50010001, 25, 33, 50, 14, 0, 0},
    {IDCANCEL, u"Button", u"&Cancel", 0x50010000, 83, 33, 50, 14, 0, 0},
    {-1, u"Static", u"", 0x50000010, 7, 23, 146, 1, 0, 0},
};
static_assert(0x50010003 == (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX));
static_assert(0x50010001 == (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON));
static_assert(0x50010000 == (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON));
static_assert(0x50000010 == (WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ));

const DialogTemplate kDialogTemplates[] = {
    {IDD_OPTIONS, 0, 0, 0x80C800C0, 0, 0, 160, 54, u"Vantril Options", u"MS Sans Serif", 8,
     kOptionsControls, sizeof(kOptionsControls) / sizeof(kOptionsControls[0])},
};
static_assert(0x80C800C0 == (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));

}  // namespace

// Registered while the module is loaded. It sits beside the dialog class that AskExportOptions
// constructs, so a static link of the module always keeps it.
AFX_REGISTER_DIALOG_TEMPLATES(kDialogTemplates);

CVantrilOptionsDlg::CVantrilOptionsDlg(CWnd* pParent) : CDialog(IDD_OPTIONS, pParent), m_bYUp(0) {}

CVantrilOptionsDlg::~CVantrilOptionsDlg() = default;

BEGIN_MESSAGE_MAP(CVantrilOptionsDlg, CDialog)
END_MESSAGE_MAP()

void CVantrilOptionsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_Y_UP, m_bYUp);
}

BOOL CVantrilOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  {
    TVORegistry registry;
    registry.SetKey(kSettingsKey, 1);
    m_bYUp = registry.ReadInt(kYUpValue, 0);
  }
  UpdateData(FALSE);
  return TRUE;
}

void CVantrilOptionsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  {
    TVORegistry registry;
    registry.SetKey(kSettingsKey, 1);
    registry.WriteInt(kYUpValue, m_bYUp);
  }
  CDialog::OnOK();
}
