// The presenter: where every dialog, file dialog, message box, About box and open-document
// request of the framework goes. The shell installs one (a terminal presenter); tests install a
// scripted one. With none installed, dialogs and file dialogs cancel, message boxes give their
// cancel answer and documents are opened directly.
#pragma once

#include "platform/mfc/dialog_template.h"
#include "platform/mfc/win_types.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A modal dialog while it is shown: its template and the states of its controls.
class DialogSession {
 public:
  DialogSession(const DialogTemplate& dialogTemplate, HWND owner);

  const DialogTemplate& dialogTemplate() const { return *m_template; }
  HWND owner() const { return m_owner; }

  // Null when the dialog has no control with that id.
  const DialogControlTemplate* findControl(int controlId) const;
  // Check state of a check box (BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE); 0 for others.
  UINT checkState(int controlId) const;
  // Returns false when there is no such control.
  bool setCheckState(int controlId, UINT state);

 private:
  const DialogTemplate* m_template;
  HWND m_owner;
  std::vector<UINT> m_checkStates;  // parallel to the template's controls
};

struct FileDialogRequest {
  bool openFile = false;            // false: a Save As dialog
  std::u16string title;             // "Save As"
  std::u16string defaultExtension;  // without the dot; may be empty
  std::u16string initialName;
  // The filter's (description, pattern) pairs, "Wavefront OBJ Files (*.obj)" with "*.obj".
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  DWORD flags = 0;
  HWND owner = nullptr;
};

struct MessageBoxRequest {
  std::u16string text;
  std::u16string caption;
  UINT style = MB_OK;
  HWND owner = nullptr;
};

struct AboutBoxRequest {
  std::u16string title;
  std::u16string version;  // "Version 1.0.0"
  std::u16string description;
  HWND owner = nullptr;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Shows the dialog; the person may change check states. Returns the id of the push button
  // chosen (IDOK, IDCANCEL, ...), or nullopt when the person gave no more answers (end of input,
  // the cancel word), which cancels the dialog.
  virtual std::optional<int> runDialog(DialogSession& dialog) = 0;

  // Asks for a file name (as typed: relative or absolute); nullopt cancels. An empty answer
  // stands for the initial name.
  virtual std::optional<std::u16string> askFileName(const FileDialogRequest& request) = 0;
  // `path` exists: replace it? nullopt cancels the file dialog.
  virtual std::optional<bool> confirmReplace(const std::u16string& path, HWND owner) = 0;
  // The dialog refuses the name answered (as typed) for `why` ("The folder '/x' does not exist").
  // True: ask for a name again; false: cancel the dialog. The default shows `why` in a warning
  // message box titled as the dialog and asks again.
  virtual bool refuseFileName(const FileDialogRequest& request, const std::u16string& answer,
                              const std::u16string& why);
  // The dialog ends with `path` (absolute) chosen. Nothing by default.
  virtual void noteFileChosen(const FileDialogRequest& request, const std::u16string& path) {
    (void)request;
    (void)path;
  }

  // Shows a message box and returns the button chosen (IDOK for MB_OK).
  virtual int showMessageBox(const MessageBoxRequest& request) = 0;

  virtual void showAbout(const AboutBoxRequest& request) = 0;

  // Opens the existing document at absolute `path` with the desktop's opener; returns a
  // ShellExecute code (above 32 on success). The default runs the opener (OpenDocumentWithOpener).
  virtual int openDocument(const std::u16string& path, HWND owner);
};

// Installs `presenter` (null: none); the caller keeps ownership and must keep it alive while it
// is installed. Returns the previous one.
Presenter* setPresenter(Presenter* presenter);
Presenter* currentPresenter();

// Installs a presenter for the life of a scope and restores the previous one.
class ScopedPresenter {
 public:
  explicit ScopedPresenter(Presenter* presenter) : m_previous(setPresenter(presenter)) {}
  ~ScopedPresenter() { setPresenter(m_previous); }
  ScopedPresenter(const ScopedPresenter&) = delete;
  ScopedPresenter& operator=(const ScopedPresenter&) = delete;

 private:
  Presenter* m_previous;
};

// Opens absolute `path` with $VANTRIL_OPENER, or xdg-open when that is unset or empty. The opener
// gets the path as its one argument (an argument vector, never a shell), runs in a session of its
// own, and has /dev/null as standard input, output and error. Returns 42 when it succeeded (or
// still runs after 3 seconds: it then runs a viewer in the foreground), ERROR_FILE_NOT_FOUND (2)
// when the opener says the file does not exist, SE_ERR_NOASSOC (31) when the opener cannot be
// started or finds no program for the file.
int OpenDocumentWithOpener(const std::u16string& path);

// Why the last ShellExecute of a document failed, in words for the user ("xdg-open is not
// installed; the help is /x/Vantril_Bricscad.chm; install a CHM viewer or set VANTRIL_OPENER"),
// and clears it; nullopt when none failed since the last call. The caller of ShellExecute sees
// only a code, so a host that shows the reason asks for it after the command.
std::optional<std::u16string> TakeOpenProblem();
// Sets what TakeOpenProblem gives (the stand-ins of ShellExecute and the opener do).
void NoteOpenProblem(std::u16string problem);
// "the help is /x/a.chm; install a CHM viewer" for a help file, "the document is ..." otherwise.
std::u16string DescribeDocument(const std::u16string& path);

// One button of a message box: the result it gives, its label and its access key (folded).
struct MessageBoxButton {
  int result;
  std::string_view label;
  std::string_view key;
};
// The buttons of a message box of `style` (its MB_TYPEMASK part: MB_OK, MB_YESNO, ...), in the
// order the box shows them; every presenter shows these.
std::span<const MessageBoxButton> MessageBoxButtons(UINT style);

// The answer of a message box nobody answered: its Cancel, else No, else Abort, else OK.
int UnansweredMessageBoxResult(UINT style);

// Whether a template control is a push button, a check box (two- or three-state).
bool IsPushButton(const DialogControlTemplate& control);
bool IsCheckBox(const DialogControlTemplate& control);
// The default push button of a dialog: BS_DEFPUSHBUTTON, else IDOK, else the first; null if none.
const DialogControlTemplate* FindDefaultButton(const DialogTemplate& dialogTemplate);
