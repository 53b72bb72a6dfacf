// CVantrilOptionsDlg: the export options dialog with its one option, "Y axis points upwards",
// stored as "Y Up" in the maker's settings.
#pragma once

#include "export/resource.h"
#include "platform/mfc/dialog.h"

class CVantrilOptionsDlg : public CDialog {
 public:
  enum { IDD = IDD_OPTIONS };

  // `pParent` may be null (no owner window). m_bYUp starts at 0.
  explicit CVantrilOptionsDlg(CWnd* pParent = nullptr);
  ~CVantrilOptionsDlg() override;

  BOOL m_bYUp;  // the check box: 0 unchecked, 1 checked

 protected:
  DECLARE_MESSAGE_MAP()

 protected:
  // Check box IDC_Y_UP <-> m_bYUp, both ways.
  void DoDataExchange(CDataExchange* pDX) override;
  // Shows the stored "Y Up" (0 when none was stored yet).
  BOOL OnInitDialog() override;
  // Takes the check box state and stores it as "Y Up", changed or not, then ends with IDOK.
  void OnOK() override;
};
