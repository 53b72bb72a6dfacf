// CFileDialog: the common file dialog, here a Save As dialog asked through the presenter.
#pragma once

#include "platform/mfc/dialog.h"

#include <string>
#include <string_view>

class CFileDialog : public CDialog {
 public:
  // `filter`: "|"-separated description and pattern pairs ending in "||", e.g.
  // u"Wavefront OBJ Files (*.obj)|*.obj||". `defExt` without the dot. Any pointer may be null.
  CFileDialog(BOOL openFileDialog, LPCWSTR defExt = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
              CWnd* parent = nullptr);
  ~CFileDialog() override;

  // IDOK with a chosen path, or IDCANCEL. One pair of quotes around the name is dropped (a pasted
  // path), a leading "~" is the home folder (ExpandHomeFolder); the name is made absolute against
  // the current directory and gets the default extension when its last component has none. With
  // OFN_OVERWRITEPROMPT an existing file must be confirmed; No asks for a name again. The
  // presenter's refuseFileName gets a name that is an existing directory (".", "..", "/tmp", with
  // or without a slash, before any extension is added), a missing file with OFN_FILEMUSTEXIST, and
  // for a Save As a folder that does not exist ("The folder '/x/y' does not exist") or cannot be
  // written.
  INT_PTR DoModal() override;

  // The full absolute path chosen; empty before DoModal returned IDOK.
  CString GetPathName() const;
  // The last component of the path ("Export.obj").
  CString GetFileName() const;

 private:
  BOOL m_bOpenFileDialog;
  CString m_defExt;
  CString m_initialName;
  DWORD m_flags;
  CString m_filter;
  CString m_path;
};

// A file name as a person types it in a file dialog or a shell: "~" and "~/x" are in the home
// folder ($HOME, else the account's), "~name/x" in that user's; anything else, and a "~name" of no
// known user, is given back as it is.
std::u16string ExpandHomeFolder(std::u16string_view name);
