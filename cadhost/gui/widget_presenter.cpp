// The presenter of the window: dialogs, file dialogs, message boxes and About as widgets.
#include "cadhost/gui/widget_presenter.h"

#include "cadhost/gui/template_dialog.h"
#include "platform/mfc/win_types.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace cadgui {
namespace {

// Answers requests for dialogs, file names, message boxes and help with Qt widgets, translating
// platform styles and ids on the way in and results on the way out. Each modal request builds its
// widget under owner(), hands it to observe() and only then enters exec(), which blocks until the
// widget is closed. askFileName leaves in confirmedPath_ a replacement already agreed to, and
// confirmReplace uses it up so that nobody is asked twice. Documents go to the base presenter
// first, with the help window as the fallback for .chm files.
QString toQString(const std::u16string& text) { return QString::fromStdU16String(text); }

QMessageBox::Icon iconOf(UINT style) {
  // The icon is a number within the mask, not a set of flags: MB_ICONWARNING (0x30) contains the
  // bits of both MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so only the whole masked value
  // tells them apart.
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Keeps the platform's result beside the Qt button that stands for it, so that showMessageBox can
// turn a click back into that result.
struct ButtonChoice {
  QMessageBox::StandardButton button;
  int result;
};

// Qt's own button for each result, so that the box looks and reads as the desktop's boxes do.
QMessageBox::StandardButton standardButtonOf(int result) {
  switch (result) {
    case IDCANCEL:
      return QMessageBox::Cancel;
    case IDABORT:
      return QMessageBox::Abort;
    case IDRETRY:
      return QMessageBox::Retry;
    case IDIGNORE:
      return QMessageBox::Ignore;
    case IDYES:
      return QMessageBox::Yes;
    case IDNO:
      return QMessageBox::No;
    // IDOK arrives here, as does any result not listed above.
    default:
      return QMessageBox::Ok;
  }
}

// The platform's buttons of the box (MessageBoxButtons), in its order.
std::vector<ButtonChoice> buttonsOf(UINT style) {
  std::vector<ButtonChoice> choices;
  for (const MessageBoxButton& button : MessageBoxButtons(style))
    choices.push_back({standardButtonOf(button.result), button.result});
  return choices;
}

}  // namespace

QStringList nameFiltersOf(const FileDialogRequest& request) {
  QStringList filters;
  for (const auto& [description, pattern] : request.filters) {
    QString text = toQString(description);
    QString patterns = toQString(pattern);
    // The platform separates patterns with semicolons, Qt with spaces. Qt reads the patterns from
    // the parentheses, so a description that has none gets them appended, while one that already
    // has some is kept as it is.
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (!text.contains(QLatin1Char('('))) text += QStringLiteral(" (%1)").arg(patterns);
    filters << text;
  }
  return filters;
}

WidgetPresenter::WidgetPresenter(QWidget* mainWindow) : mainWindow_(mainWindow) {}

// A dialog opened on top of another modal one must belong to that one, since the main window is
// blocked meanwhile. mainWindow_ reads as null once the window is destroyed, and the dialog then
// has no parent.
QWidget* WidgetPresenter::owner() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWindow_;
}

void WidgetPresenter::observe(QWidget* dialog) const {
  if (observer_) observer_(dialog);
}

std::optional<int> WidgetPresenter::runDialog(DialogSession& session) {
  TemplateDialog dialog(session, owner());
  observe(&dialog);
  dialog.exec();
  // The states go back whichever button ended the dialog, Cancel included; the result tells the
  // caller which it was.
  dialog.storeCheckStates();
  return dialog.chosenButton();
}

std::optional<std::u16string> WidgetPresenter::askFileName(const FileDialogRequest& request) {
  QFileDialog dialog(owner(), toQString(request.title));
  dialog.setObjectName(QStringLiteral("fileDialog"));
  // Qt's own dialog, not the desktop's: the same everywhere, and tests can drive it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.openFile ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Only an open request with OFN_FILEMUSTEXIST insists on an existing file; a save, or an open
  // without the flag, may name a new one.
  dialog.setFileMode(request.openFile && (request.flags & OFN_FILEMUSTEXIST) != 0
                         ? QFileDialog::ExistingFile
                         : QFileDialog::AnyFile);
  // Qt asks about replacing only for a save with OFN_OVERWRITEPROMPT while replaceSilently_ is
  // off. The same condition decides below whether an existing file counts as confirmed.
  const bool confirm = !request.openFile && (request.flags & OFN_OVERWRITEPROMPT) != 0;
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirm || replaceSilently_);
  const QStringList filters = nameFiltersOf(request);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExtension.empty())
    dialog.setDefaultSuffix(toQString(request.defaultExtension));
  dialog.setDirectory(startFolder_ ? startFolder_() : QDir::currentPath());
  if (!request.initialName.empty()) dialog.selectFile(toQString(request.initialName));
  observe(&dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  if (fileChosen_) fileChosen_(chosen);
  // Qt's dialog asked already whether to replace an existing file: not again.
  confirmedPath_ = confirm && !replaceSilently_ && QFileInfo::exists(chosen) ? chosen : QString();
  return chosen.toStdU16String();
}

// The remembered answer is tested before replaceSilently_, so it is used up even when no question
// would be asked.
std::optional<bool> WidgetPresenter::confirmReplace(const std::u16string& path, HWND) {
  const QString asked = toQString(path);
  // Comparing as QFileInfo matches the file rather than the text, so another spelling of the same
  // path still counts.
  if (!confirmedPath_.isEmpty() && QFileInfo(confirmedPath_) == QFileInfo(asked)) {
    // The answer holds for one replacement; a later one of the same file is asked about again.
    confirmedPath_.clear();
    return true;
  }
  if (replaceSilently_) return true;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Save As"),
                  QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(asked),
                  QMessageBox::Yes | QMessageBox::No, owner());
  box.setDefaultButton(QMessageBox::No);
  observe(&box);
  // Anything but Yes keeps the existing file.
  return box.exec() == QMessageBox::Yes;
}

int WidgetPresenter::showMessageBox(const MessageBoxRequest& request) {
  // The platform's message box without a caption is titled "Error".
  const QString caption =
      request.caption.empty() ? QStringLiteral("Error") : toQString(request.caption);
  QMessageBox box(iconOf(request.style), caption, toQString(request.text), QMessageBox::NoButton,
                  owner());
  box.setObjectName(QStringLiteral("messageBox"));
  const std::vector<ButtonChoice> choices = buttonsOf(request.style);
  for (const ButtonChoice& choice : choices) box.addButton(choice.button);
  // The default button's index sits in bits 8 and up: MB_DEFBUTTON2 is 0x100, which gives 1, the
  // second button. An index past the end, such as 3 in a box of two, falls back to the first, so
  // the list must hold at least one button.
  const std::size_t defaultIndex = (request.style & MB_DEFMASK) >> 8;
  box.setDefaultButton(choices[defaultIndex < choices.size() ? defaultIndex : 0].button);
  observe(&box);
  box.exec();
  // Where no button was clicked, none of the choices matches and the style alone settles the
  // result.
  const QAbstractButton* clicked = box.clickedButton();
  for (const ButtonChoice& choice : choices)
    if (clicked != nullptr && clicked == box.button(choice.button)) return choice.result;
  return UnansweredMessageBoxResult(request.style);
}

void WidgetPresenter::showAbout(const AboutBoxRequest& request) {
  QMessageBox box(owner());
  box.setObjectName(QStringLiteral("aboutBox"));
  box.setWindowTitle(toQString(request.title));
  box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
  // The title stands inside markup here, so a "<" or "&" in it has to be escaped to show as text.
  box.setText(QStringLiteral("<b>%1</b>").arg(toQString(request.title).toHtmlEscaped()));
  box.setInformativeText(toQString(request.version) + QLatin1Char('\n') +
                         toQString(request.description));
  box.setStandardButtons(QMessageBox::Ok);
  observe(&box);
  box.exec();
}

int WidgetPresenter::openDocument(const std::u16string& path, HWND owner) {
  const int code = Presenter::openDocument(path, owner);
  // As with ShellExecute, a code above 32 means the document was opened. The 42 below reports the
  // help window's success in the same terms, and when that fails too the caller gets the opener's
  // own code.
  if (code > 32) return code;
  return showHelpWindow(path) ? 42 : code;
}

bool WidgetPresenter::showHelpWindow(const std::u16string& path) {
  const std::u16string_view suffix =
      path.size() >= 4 ? std::u16string_view(path).substr(path.size() - 4) : u"";
  if (!EqualsIgnoringAsciiCase(suffix, u".chm")) return false;
  // helpWindow_ turns null when its window is destroyed, so the file is then loaded afresh even
  // though helpPath_ still names it.
  if (!helpWindow_ || helpPath_ != path) {
    std::unique_ptr<ChmFile> file = ChmFile::open(ConvertUtf16ToUtf8(path));
    // The new file is opened before the old window is closed, so an unreadable one leaves the help
    // on screen, and helpPath_, as they were.
    if (!file) return false;
    if (helpWindow_) helpWindow_->close();
    helpWindow_ = new HelpWindow(std::move(file), mainWindow_);
    helpPath_ = path;
  }
  helpWindow_->show();
  helpWindow_->raise();
  helpWindow_->activateWindow();
  // The command line still says why no viewer opened it and how to get one.
  if (std::optional<std::u16string> problem = TakeOpenProblem())
    NoteOpenProblem(u"shown in the help window: " + *problem);
  return true;
}

}  // namespace cadgui
