// The presenter in use, the state of a shown dialog, and opening a document with the opener.
#include "platform/mfc/presenter.h"

#include "platform/mfc/win32.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Holds the process-wide presenter pointer and the rules that presenters share: the check states
// of a running dialog, its default button, the buttons of a message box and its answer when nobody
// gives one. A document is opened by spawning a helper program, polling it for a limited time and
// turning its exit status into a ShellExecute code. A failed start or a bad exit status also
// leaves a sentence in a single slot, which TakeOpenProblem empties. Children that outlive the
// wait go on a list and are collected when a later document is opened.
extern char** environ;

namespace {

Presenter* installedPresenter = nullptr;

// Openers are given 3 seconds to say whether they found a program for the document.
constexpr int kOpenerWaitTicks = 300;
// 300 ticks of 10000 microseconds make up the 3 seconds, so changing either constant changes the
// limit.
constexpr useconds_t kOpenerWaitTickMicroseconds = 10000;

// The vector is allocated once and never freed, so it stays usable even while other static objects
// are destroyed at exit.
std::vector<pid_t>& StartedOpeners() {
  static auto* pids = new std::vector<pid_t>;
  return *pids;
}

void ReapStartedOpeners() {
  // waitpid gives 0 only while the child still runs, so a child just collected and one that can no
  // longer be waited for (-1) both leave the list. WNOHANG keeps an open viewer from blocking the
  // call.
  std::erase_if(StartedOpeners(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

std::u16string_view ClassOf(const DialogControlTemplate& control) {
  return control.className != nullptr ? std::u16string_view(control.className) : u"";
}

// Win32 class names compare without regard to case.
bool IsClass(const DialogControlTemplate& control, std::u16string_view name) {
  return EqualsIgnoringAsciiCase(ClassOf(control), name);
}

}  // namespace

// Keeps a pointer to the template, not a copy, so the template must outlive the session. Every
// control gets a slot, check box or not, so that one index serves both arrays.
DialogSession::DialogSession(const DialogTemplate& dialogTemplate, HWND owner)
    : m_template(&dialogTemplate), m_owner(owner), m_checkStates(dialogTemplate.controlCount, 0) {}

const DialogControlTemplate* DialogSession::findControl(int controlId) const {
  for (std::size_t i = 0; i < m_template->controlCount; ++i)
    if (m_template->controls[i].id == controlId) return &m_template->controls[i];
  return nullptr;
}

UINT DialogSession::checkState(int controlId) const {
  // If an id occurs twice, the first control wins here, in findControl and in setCheckState alike.
  for (std::size_t i = 0; i < m_template->controlCount; ++i)
    if (m_template->controls[i].id == controlId) return m_checkStates[i];
  return 0;
}

bool DialogSession::setCheckState(int controlId, UINT state) {
  for (std::size_t i = 0; i < m_template->controlCount; ++i) {
    if (m_template->controls[i].id != controlId) continue;
    // For a control that is not a check box the state is dropped and the call still returns true:
    // the result tells only whether the id exists.
    if (IsCheckBox(m_template->controls[i])) m_checkStates[i] = state;
    return true;
  }
  return false;
}

bool IsPushButton(const DialogControlTemplate& control) {
  if (!IsClass(control, u"Button")) return false;
  // The button kind is a number in the low style bits, not a set of flags, so it is masked and
  // compared whole. Testing a bit would take BS_AUTOCHECKBOX (3) for BS_DEFPUSHBUTTON (1).
  const DWORD type = control.style & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool IsCheckBox(const DialogControlTemplate& control) {
  if (!IsClass(control, u"Button")) return false;
  const DWORD type = control.style & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
         type == BS_AUTO3STATE;
}

// A BS_DEFPUSHBUTTON ends the search wherever it stands; the other two candidates count only after
// the whole loop. Plain buttons Help, OK, Cancel give OK, and Yes, No give Yes. The result points
// into the template's own array, so a caller can compare it by address.
const DialogControlTemplate* FindDefaultButton(const DialogTemplate& dialogTemplate) {
  const DialogControlTemplate* first = nullptr;
  const DialogControlTemplate* ok = nullptr;
  for (std::size_t i = 0; i < dialogTemplate.controlCount; ++i) {
    const DialogControlTemplate& control = dialogTemplate.controls[i];
    if (!IsPushButton(control)) continue;
    if ((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return &control;
    if (first == nullptr) first = &control;
    if (control.id == IDOK && ok == nullptr) ok = &control;
  }
  return ok != nullptr ? ok : first;
}

std::span<const MessageBoxButton> MessageBoxButtons(UINT style) {
  // The tables are static because the returned span only refers to them and must stay valid after
  // the call.
  static constexpr MessageBoxButton kOk[] = {{IDOK, "OK", "o"}};
  static constexpr MessageBoxButton kOkCancel[] = {{IDOK, "OK", "o"}, {IDCANCEL, "Cancel", "c"}};
  static constexpr MessageBoxButton kAbortRetryIgnore[] = {
      {IDABORT, "Abort", "a"}, {IDRETRY, "Retry", "r"}, {IDIGNORE, "Ignore", "i"}};
  static constexpr MessageBoxButton kYesNoCancel[] = {
      {IDYES, "Yes", "y"}, {IDNO, "No", "n"}, {IDCANCEL, "Cancel", "c"}};
  static constexpr MessageBoxButton kYesNo[] = {{IDYES, "Yes", "y"}, {IDNO, "No", "n"}};
  static constexpr MessageBoxButton kRetryCancel[] = {{IDRETRY, "Retry", "r"},
                                                      {IDCANCEL, "Cancel", "c"}};
  // Icon and default-button bits are masked off first, so MB_YESNO | MB_ICONWARNING still gives
  // Yes and No. A type not listed gets a single OK.
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return kOkCancel;
    case MB_ABORTRETRYIGNORE:
      return kAbortRetryIgnore;
    case MB_YESNOCANCEL:
      return kYesNoCancel;
    case MB_YESNO:
      return kYesNo;
    case MB_RETRYCANCEL:
      return kRetryCancel;
    default:
      return kOk;
  }
}

// Has to stay in step with MessageBoxButtons: each result here belongs to a button which that
// function gives for the same style, so a caller never gets an answer the box did not offer.
int UnansweredMessageBoxResult(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

// Handing back the previous pointer is what lets ScopedPresenter nest; scopes must end in the
// reverse of the order in which they began.
Presenter* setPresenter(Presenter* presenter) {
  Presenter* previous = installedPresenter;
  installedPresenter = presenter;
  return previous;
}

Presenter* currentPresenter() { return installedPresenter; }

bool Presenter::refuseFileName(const FileDialogRequest& request, const std::u16string&,
                               const std::u16string& why) {
  MessageBoxW(request.owner, why.c_str(), request.title.c_str(), MB_OK | MB_ICONWARNING);
  return true;
}

int Presenter::openDocument(const std::u16string& path, HWND) {
  return OpenDocumentWithOpener(path);
}

namespace {

std::optional<std::u16string>& OpenProblem() {
  static std::optional<std::u16string> problem;
  return problem;
}

}  // namespace

std::optional<std::u16string> TakeOpenProblem() {
  return std::exchange(OpenProblem(), std::nullopt);
}

// There is one slot, so a new problem replaces one that nobody has taken yet.
void NoteOpenProblem(std::u16string problem) { OpenProblem() = std::move(problem); }

std::u16string DescribeDocument(const std::u16string& path) {
  // The length is tested first because size() - 4 would wrap around for a shorter path and substr
  // would throw. A path of just ".chm" has length 4 and counts as a plain document.
  const bool help =
      path.size() > 4 &&
      EqualsIgnoringAsciiCase(std::u16string_view(path).substr(path.size() - 4), u".chm");
  return (help ? u"the help is " : u"the document is ") + path + u"; install " +
         (help ? u"a CHM viewer" : u"a viewer for it");
}

int OpenDocumentWithOpener(const std::u16string& path) {
  const char* configured = std::getenv("VANTRIL_OPENER");
  const std::string opener = configured != nullptr && *configured != 0 ? configured : "xdg-open";
  const std::u16string openerName = ConvertUtf8ToUtf16(opener);
  // Adds the document's place and the remedy to each reason, and passes the code through so that a
  // failure is noted and returned in one statement.
  const auto fail = [&](int code, const std::u16string& why) {
    NoteOpenProblem(why + u"; " + DescribeDocument(path) + u" or set VANTRIL_OPENER");
    return code;
  };
  const std::string document = ConvertUtf16ToUtf8(path);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
  // The opener and the viewer it starts are detached from the shell: they read nothing of its
  // script or terminal, write nothing onto its command line and hold none of its output open (a
  // pipe after cadhost ends when cadhost does), and a Ctrl-C on the terminal does not reach them.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return SE_ERR_OOM;
  }
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // argv takes pointers to writable characters, which the const strings cannot give, so these
  // copies are made; they must live until posix_spawnp returns.
  std::string program = opener;
  std::string argument = document;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = -1;
  // posix_spawnp searches PATH for a bare name; a name with "/" is used as given.
  const int spawnError =
      posix_spawnp(&child, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawnError == ENOENT) return fail(SE_ERR_NOASSOC, openerName + u" is not installed");
  if (spawnError != 0)
    return fail(SE_ERR_NOASSOC, u"cannot run " + openerName + u": " +
                                    ConvertUtf8ToUtf16(std::strerror(spawnError)));

  // Wait for the opener's verdict, but not for a viewer it runs in the foreground: an opener still
  // running after a while has started the document, and is reaped on a later call.
  ReapStartedOpeners();
  int status = 0;
  for (int tick = 0; tick < kOpenerWaitTicks; ++tick) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited < 0 && errno == EINTR) continue;
    if (waited < 0) return fail(SE_ERR_NOASSOC, u"lost track of " + openerName);
    if (waited == child) {
      // WEXITSTATUS has a meaning only after a normal exit, so an end by signal is handled first.
      if (!WIFEXITED(status))
        return fail(SE_ERR_NOASSOC, openerName + u" was ended by signal " +
                                        ConvertUtf8ToUtf16(std::to_string(WTERMSIG(status))));
      switch (WEXITSTATUS(status)) {
        case 0:
          return 42;
        case 2:  // xdg-open: the file does not exist
          return fail(ERROR_FILE_NOT_FOUND, openerName + u" found no such file");
        case 3:  // xdg-open: no program for it
          return fail(SE_ERR_NOASSOC, openerName + u" found no program for it");
        default:
          return fail(SE_ERR_NOASSOC, openerName + u" failed (exit status " +
                                          ConvertUtf8ToUtf16(std::to_string(WEXITSTATUS(status))) +
                                          u")");
      }
    }
    usleep(kOpenerWaitTickMicroseconds);
  }
  // Without this entry a foreground viewer would remain a zombie after it closes, as nothing else
  // here waits for it.
  StartedOpeners().push_back(child);
  return 42;
}
