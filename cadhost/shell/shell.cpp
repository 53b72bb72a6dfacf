// A cadhost session: the open drawing, the loaded modules, the menu bar and the command loop,
// and the host services the runtime calls back into.
#include "cadhost/shell/shell.h"

#include "cadhost/runtime/drawing_store.h"
#include "cadhost/shell/diagnostic.h"
#include "cadhost/shell/drawing_report.h"
#include "cadhost/shell/presenter_lines.h"
#include "cadhost/shell/selection_prompt.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/shell/text.h"
#include "cadhost/shell/user_files.h"
#include "cadhost/view/obj_drawing.h"
#include "cadhost/view/start_view.h"
#include "host/od_ed_command.h"
#include "host/od_error.h"
#include "platform/files/read_file.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/presenter.h"
#include "platform/mfc/wnd.h"
#include "platform/mosk/obj_file.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"
#include "platform/text/utf_convert.h"
#include "platform/userbreak/user_break.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <new>
#include <ostream>

#include <unistd.h>

namespace cadshell {
namespace {

using Args = std::vector<std::u16string>;

// The model space of a drawing as the selection language sees it.
class ModelSpaceTable final : public EntityTable {
 public:
  explicit ModelSpaceTable(const cadrt::Database& db) : db_(db), ids_(db.modelSpaceIds()) {
    for (const cadrt::LayerInfo& layer : db.layers())
      if (layer.frozen) frozenLayers_.push_back(layer.name);
  }
  size_t size() const override { return ids_.size(); }
  bool selectable(size_t index) const override {
    if (frozenLayers_.empty()) return true;
    const std::u16string layer = db_.describe(ids_[index]).layer;
    return std::none_of(frozenLayers_.begin(), frozenLayers_.end(),
                        [&](const std::u16string& f) { return EqualsIgnoringAsciiCase(f, layer); });
  }
  bool allSelectable() const override { return frozenLayers_.empty(); }
  SelectableEntity entity(size_t index) const override {
    const cadrt::EntityInfo info = db_.describe(ids_[index]);
    return {ConvertUtf8ToUtf16(info.dxfType), info.className, info.layer, info.handle,
            db_.store().colourOf(entityOf(index))};
  }
  std::optional<bool> hasLayer(std::u16string_view name) const override {
    for (const cadrt::LayerInfo& layer : db_.layers())
      if (EqualsIgnoringAsciiCase(layer.name, name)) return true;
    return false;
  }
  std::vector<OdDbObjectId> takeIds() { return std::move(ids_); }
  // The database's own number of the entity at index.
  uint32_t entityOf(size_t index) const { return cadrt::keyEntity(ids_[index].key()); }

 private:
  const cadrt::Database& db_;
  std::vector<OdDbObjectId> ids_;
  std::vector<std::u16string> frozenLayers_;
};

// The ids at the indices `picked`, in that order. Picked in the table's own order and most of it
// (every "all"), they are gathered within the table's vector, which is then handed over: a
// million-entity selection is not copied into 16 MB of new memory, which costs more in first
// touches of its pages than in copying. Otherwise they are copied, so that a few entities picked
// from a large drawing do not hold the whole table.
std::vector<OdDbObjectId> pickIds(std::vector<OdDbObjectId> ids,
                                  const std::vector<size_t>& picked) {
  // adjacent_find looks for a neighbour pair that does not increase; finding none proves the
  // indices strictly increasing, and so free of duplicates. An empty or one-element list counts as
  // in order.
  const bool inOrder =
      std::adjacent_find(picked.begin(), picked.end(), std::greater_equal<>()) == picked.end();
  // With 5 ids and picked {1, 3, 4}, 3 >= 5 / 2 = 2 holds, so places 0, 1 and 2 take ids 1, 3 and
  // 4 and the vector is cut to 3. Picked {1} fails the test and is copied.
  if (inOrder && picked.size() >= ids.size() / 2) {
    // Strictly increasing indices never point below their own place, so nothing not yet read is
    // overwritten.
    for (size_t k = 0; k < picked.size(); ++k) ids[k] = ids[picked[k]];
    // Shrinking the vector keeps its capacity, which is why a small selection does not take this
    // path.
    ids.resize(picked.size());
    return ids;
  }
  std::vector<OdDbObjectId> chosen;
  chosen.reserve(picked.size());
  for (size_t index : picked) chosen.push_back(ids[index]);
  return chosen;
}

}  // namespace

std::vector<std::string> Shell::commandNames() const {
  std::vector<std::string> names;
  for (const Builtin* builtin : builtins()) names.push_back(ConvertUtf16ToUtf8(builtin->name));
  OdEdCommandStackPtr stack = odedRegCmds();
  for (OdRxIteratorPtr it = stack->newIterator(); !it->done(); it->next())
    if (OdEdCommandPtr command = OdEdCommand::cast(it->object().get()))
      names.push_back(ConvertUtf16ToUtf8(command->globalName().str()));
  return names;
}

Shell::Shell(CommandLine& commandLine) : commandLine_(commandLine) {
  cadrt::setHostServices(this);
  commandLine_.setTransparentCommands(
      [this](std::u16string_view line) { return runTransparentLine(line); });
}

Shell::~Shell() {
  close();
  commandLine_.setTransparentCommands(nullptr);
  cadrt::setHostServices(nullptr);
}

ShellView& Shell::view() {
  if (!view_) view_ = std::make_unique<ShellView>();
  return *view_;
}

void Shell::shareView(std::shared_ptr<cadview::ViewOwner> owner) {
  view().owner = std::move(owner);
}

void Shell::closeDrawing() {
  drawing_.reset();
  view().owner->startAfresh();
}

// The drawing is released after the last module, so shut-down code still finds it open. A second
// call finds no modules and no drawing and does nothing, which lets runShell() call this ahead of
// the destructor.
void Shell::close() {
  while (!modules_.empty()) {
    // The module leaves the list before its shut-down runs, so modules_ never holds one that is
    // half unloaded.
    std::unique_ptr<LoadedModule> last = std::move(modules_.back());
    modules_.pop_back();
    endModule(std::move(last));
  }
  drawing_.reset();
}

// Takes ownership, so the module is gone from the shell when this returns. An error among the
// diagnostics marks the session failed, even during close().
void Shell::endModule(std::unique_ptr<LoadedModule> module) {
  for (const Diagnostic& diagnostic : cadshell::unloadModule(std::move(module))) report(diagnostic);
}

int Shell::exitStatus() const {
  if (scriptExitStatus_) return *scriptExitStatus_;
  if (interrupted_) return kInterruptedStatus;
  if (commandLine_.interactive() || !failed()) return 0;
  return firstFailure_ && firstFailure_->drawingFailed ? kDrawingStatus : kFailedStatus;
}

void Shell::startAfresh() {
  failed_ = false;
  quit_ = false;
  interrupted_ = false;
  firstFailure_.reset();
  outcome_ = CommandOutcome{};
  writtenFiles_.clear();
  commandLine_.forgetInputEndedInsidePrompt();
}

std::u16string Shell::scriptPlace() const {
  if (commandLine_.interactive() || outcome_.position.empty()) return {};
  return ConvertUtf8ToUtf16(outcome_.position) + u": ";
}

void Shell::noteFailure(CommandOutcome failure) {
  failed_ = true;
  outcome_.outOfMemory = outcome_.outOfMemory || failure.outOfMemory;
  // The first failure of a command is its outcome; what went wrong after it follows from it.
  if (!outcome_.failed()) {
    outcome_.status = CommandOutcome::Status::Failed;
    outcome_.said = failure.said;
    outcome_.message = failure.message;
    outcome_.reason = failure.reason;
    outcome_.moduleReason = failure.moduleReason;
    outcome_.drawingFailed = failure.drawingFailed;
  }
  if (!firstFailure_) firstFailure_ = outcome_;
}

void Shell::noteModuleFailure(std::u16string reason) {
  CommandOutcome failure;
  failure.reason = reason;
  failure.moduleReason = std::move(reason);
  noteFailure(std::move(failure));
}

size_t Shell::reportWrittenFiles() {
  if (!presenter_) return 0;
  std::vector<WrittenFile> written = presenter_->reportWrittenFiles();
  const size_t count = written.size();
  noteWrittenFiles(std::move(written));
  return count;
}

void Shell::noteWrittenFiles(std::vector<WrittenFile> files) {
  // The writer library notes every OBJ file it wrote: the counts come from it, not from the file.
  const std::vector<ObjFileWritten> counted = TakeObjFilesWritten();
  for (WrittenFile& file : files) {
    const std::string path = ConvertUtf16ToUtf8(file.path);
    for (auto it = counted.rbegin(); it != counted.rend(); ++it) {
      if (it->path != path) continue;
      file.counted = true;
      file.meshes = it->meshes;
      file.faces = it->faces;
      break;
    }
    outcome_.files.push_back(file);
    writtenFiles_.push_back(std::move(file));
  }
}

void Shell::report(const Diagnostic& diagnostic) { report(diagnostic, false); }

void Shell::report(const Diagnostic& diagnostic, bool outOfMemory) {
  // In a script an error names the line of the command that met it.
  const std::u16string line =
      (diagnostic.severity == Severity::Error ? scriptPlace() : u"") + formatDiagnostic(diagnostic);
  commandLine_.printLine(line);
  if (diagnostic.severity == Severity::Warning) outcome_.warnings.push_back(diagnostic.message);
  if (diagnostic.severity == Severity::Error) {
    CommandOutcome failure;
    failure.said = line;
    failure.message = diagnostic.message;
    failure.outOfMemory = outOfMemory;
    noteFailure(std::move(failure));
  }
}

void Shell::error(std::u16string_view message) {
  report({Severity::Error, std::u16string(message)});
}

void Shell::reportEscapedException() {
  try {
    throw;
  } catch (const OdEdCancel&) {
    // A cancel that nothing caught ends the command; in a script that is a failure too.
    commandLine_.printLine(u"*Cancel*");
    CommandOutcome failure;
    failure.said = failure.message = u"*Cancel*";
    failure.reason = u"cancelled";
    noteFailure(std::move(failure));
  } catch (const std::bad_alloc&) {
    report({Severity::Error, describeCurrentException()}, true);
  } catch (...) {
    error(describeCurrentException());
  }
}

void Shell::print(std::u16string_view text) {
  if (moduleCommandDepth_ > 0) moduleFailure_.watch(text);
  commandLine_.print(text);
}

std::optional<std::vector<OdDbObjectId>> Shell::select(cadrt::Database& db,
                                                       std::u16string_view prompt) {
  ModelSpaceTable table(db);
  selectionSoFar_.clear();
  const PromptKind kind =
      moduleCommandDepth_ > 0 ? PromptKind::ModuleSelection : PromptKind::Selection;
  const auto picked = runSelectionPrompt(commandLine_, prompt, kind, table,
                                         [&](const std::vector<size_t>& selected) {
                                           if (!keepSelectionSoFar_) return;
                                           selectionSoFar_.resize(selected.size());
                                           for (size_t i = 0; i < selected.size(); ++i)
                                             selectionSoFar_[i] = table.entityOf(selected[i]);
                                         });
  selectionSoFar_.clear();
  if (!picked) return std::nullopt;
  return pickIds(table.takeIds(), *picked);
}

// The way in for commands issued by module code. MENULOAD is tested before the built-in table
// because menuLoadCommand() would report a missing file as an error and ask for a name that was
// not given.
void Shell::runCommand(std::u16string_view name, std::span<const std::u16string> args) {
  const std::u16string_view bare = commandName(name);
  if (EqualsIgnoringAsciiCase(bare, u"MENULOAD")) {
    // A module loads its menu at start-up without looking at the outcome, so a missing menu file
    // is worth a warning but does not fail the session.
    if (args.size() != 1) {
      report({Severity::Warning, u"host command _menuload wants one file name, got " +
                                     toU16(static_cast<long long>(args.size()))});
      return;
    }
    loadMenuFile(args[0], true);
    return;
  }
  if (const Builtin* builtin = findBuiltin(bare)) {
    // A built-in takes the arguments directly, while a module command further down gets them as
    // queued answers.
    runBuiltin(*builtin, Args(args.begin(), args.end()));
    return;
  }
  // A module command: the arguments answer its prompts, as they would in a script.
  commandLine_.queueAnswers(std::deque<std::u16string>(args.begin(), args.end()));
  // The rest of the line is passed as empty because runModuleCommand() refuses a command that has
  // text after its name.
  runModuleCommand(bare, u"");
}

void Shell::runMenuCommand(std::u16string_view text) {
  // The menu bar returns a text only when something went wrong; it is shown as a warning, so a bad
  // menu command does not fail the session.
  const std::u16string problem = menuBar_.runMenuCommand(text);
  if (!problem.empty()) report({Severity::Warning, problem});
}

// Looks among the built-ins first, so a module command with the same name as one of them cannot be
// reached from here. The result says whether to go on, not whether the command succeeded.
bool Shell::runCommandLine(std::u16string_view line) {
  const auto [word, rest] = splitFirstWord(line);
  // A line starting with ";" is a comment, as in CAD scripts.
  if (word.empty() || word.front() == u';') return !quit_;
  const std::u16string_view name = commandName(word);
  if (const Builtin* builtin = findBuiltin(name)) {
    runBuiltin(*builtin, splitWords(rest));
  } else {
    runModuleCommand(name, rest);
  }
  return !quit_;
}

bool Shell::runTransparentLine(std::u16string_view line) {
  const auto [word, rest] = splitFirstWord(line);
  const Builtin* builtin = findBuiltin(commandName(word));
  if (builtin == nullptr || !builtin->transparent) return false;
  runBuiltin(*builtin, splitWords(rest));
  return true;
}

void Shell::runBuiltin(const Builtin& builtin, const Args& args) {
  if (args.size() > builtin.maxArgs) {
    std::u16string message(builtin.name);
    if (builtin.maxArgs == 0) {
      message += u" takes no arguments";
    } else {
      appendAll(message, u" takes at most ", toU16(static_cast<long long>(builtin.maxArgs)), u" (",
                builtin.synopsis, u"); quote a value that holds spaces");
    }
    error(message);
    return;
  }
  const Builtin* const outer = runningBuiltin_;
  runningBuiltin_ = &builtin;
  try {
    builtin.run(*this, args);
  } catch (...) {
    reportEscapedException();
  }
  runningBuiltin_ = outer;
}

void Shell::runModuleCommand(std::u16string_view name, std::u16string_view rest) {
  OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(name));
  if (!command) {
    error(unknownCommandText(name));
    return;
  }
  if (!rest.empty()) {
    error(u"command " + Quoted(name) +
          u" takes nothing on its command line; answer its prompts on the lines "
          u"that follow");
    return;
  }
  if (moduleCommandDepth_ == 0) {
    moduleFailure_.start();
    TakeOpenProblem();  // what an earlier command left is not this one's
    if (presenter_) presenter_->takeWarning();
  }
  ++moduleCommandDepth_;
  try {
    cadrt::executeCommand(command.get(), drawing_.get());
    --moduleCommandDepth_;
  } catch (...) {
    --moduleCommandDepth_;
    commandLine_.dropQueuedAnswers();
    reportEscapedException();
  }
  if (moduleCommandDepth_ > 0) return;
  // The module's own "Error displaying help file" does not say why; the host does.
  if (const std::optional<std::u16string> problem = TakeOpenProblem())
    commandLine_.printLine(*problem);
  if (reportWrittenFiles() > 0 && drawing_) {
    if (const auto note = describePrecisionLoss(*drawing_)) {
      commandLine_.printLine(*note);
      outcome_.warnings.push_back(*note);
    }
  }
  // The module says its outcome in its own words (its failure line, cadhost/product); the host
  // reads that line so that a script does not go on as if the command had worked.
  std::optional<std::u16string> reason = moduleFailure_.finish();
  // Given no drawing, the module says so in a warning box instead of a failure line; the command
  // did nothing, which a script must not take for success either.
  std::optional<std::u16string> warning = presenter_ ? presenter_->takeWarning() : std::nullopt;
  if (!reason && warning && isNoDrawingRefusal(*warning)) reason = std::move(warning);
  if (reason) {
    CommandOutcome failure;
    failure.reason = *reason;
    failure.moduleReason = std::move(reason);
    noteFailure(std::move(failure));
  }
}

void Shell::run() {
  while (!quit_) {
    const Answer answer = commandLine_.askCommand();
    // A SIGINT that ended the prompt has done its work; the next command starts afresh.
    ClearUserBreak();
    if (answer.kind == Answer::Kind::EndOfInput) break;
    if (answer.kind == Answer::Kind::Cancelled) {
      commandLine_.printLine(u"*Cancel*");
      continue;
    }
    std::u16string line = answer.text;
    if (const auto [word, rest] = splitFirstWord(line); !word.empty()) {
      // Only what ran is worth repeating: Enter after a slip of the keyboard would say the same
      // error again.
      const std::u16string_view name = commandName(word);
      if (word.front() != u';' &&
          (findBuiltin(name) || odedRegCmds()->lookupCmd(OdString(name)).get() != nullptr))
        lastCommand_ = std::u16string(word);
    } else if (commandLine_.interactive() && !lastCommand_.empty()) {
      // Enter at the prompt runs the last command again, as in CAD programs; it asks for its
      // arguments anew. A script's blank lines do nothing, so that a script reads as it is written.
      commandLine_.printLine(lastCommand_);
      line = lastCommand_;
    }
    outcome_ = CommandOutcome{};
    outcome_.position = commandLine_.position();
    outcome_.command = std::u16string(commandName(splitFirstWord(line).first));
    if (const Builtin* builtin = findBuiltin(outcome_.command)) {
      outcome_.command = builtin->name;
    } else if (OdEdCommandPtr command = odedRegCmds()->lookupCmd(OdString(outcome_.command))) {
      outcome_.command = command->globalName().str();
    }
    const bool endedInsidePrompt = commandLine_.inputEndedInsidePrompt();
    const bool hadFailed = firstFailure_.has_value();
    runCommandLine(line);
    const bool broken = UserBreakRaised();
    const char* cause = UserBreakCause();
    ClearUserBreak();
    if (broken && !commandLine_.interactive()) {
      // Ctrl-C while the command ran: the command has ended (cancelled, or failed as the writer
      // does). A person goes on at the prompt; a script's next lines were meant for what was
      // cancelled, so the script ends here. A break of another cause (the window closed) says so.
      commandLine_.printLine(u"error: " +
                             (cause ? ConvertUtf8ToUtf16(cause) : u"interrupted by Ctrl-C") +
                             u"; the rest of the input is not read");
      interrupted_ = true;
      break;
    }
    if (!outcome_.failed() && !endedInsidePrompt && commandLine_.inputEndedInsidePrompt()) {
      CommandOutcome failure;
      failure.reason = u"the input ended inside its prompts";
      noteFailure(std::move(failure));
    }
    if (!outcome_.failed() || commandLine_.interactive()) continue;
    if (!endedInsidePrompt && !commandLine_.refusal().empty()) {
      // The line that refused the answer named the place already.
      outcome_.said = commandLine_.refusal();
      outcome_.message = commandLine_.refusalReason();
      if (!hadFailed) {
        firstFailure_->said = outcome_.said;
        firstFailure_->message = outcome_.message;
      }
    } else if (!outcome_.reason.empty()) {
      const std::u16string message = outcome_.command + u" failed: " + outcome_.reason;
      const std::u16string said = scriptPlace() + u"error: " + message;
      commandLine_.printLine(said);
      if (outcome_.said.empty()) {
        outcome_.said = said;
        outcome_.message = message;
      }
      if (firstFailure_ && firstFailure_->said.empty()) {
        firstFailure_->said = said;
        firstFailure_->message = message;
      }
    }
    outcome_.position.clear();
    // The lines after a failed command were written for what should have happened.
    if (!keepGoing_) {
      scriptStoppedByFailure_ = true;
      break;
    }
  }
  outcome_.position.clear();
}

std::optional<std::u16string> Shell::argument(const Args& args, size_t index,
                                              std::u16string_view prompt,
                                              std::u16string_view accepted) {
  const bool fileName = index == 0 && runningBuiltin_ && runningBuiltin_->fileArgument;
  // A file name is read as a shell or a file dialog reads it: "~/house.dxf" is in the home folder.
  if (index < args.size()) return fileName ? ExpandHomeFolder(args[index]) : args[index];
  const auto ask = [&] {
    return fileName ? commandLine_.askFileName(prompt) : commandLine_.ask(prompt);
  };
  Answer answer = ask();
  while (answer.isText() && TrimAsciiSpace(answer.text) == u"?") {
    commandLine_.showAnswers(accepted);
    answer = ask();
  }
  if (answer.kind == Answer::Kind::Cancelled) commandLine_.printLine(u"*Cancel*");
  if (!answer.isText()) return std::nullopt;
  // A typed answer may be quoted as on the command line: "my drawing.dxf".
  const std::u16string_view text = TrimAsciiSpace(answer.text);
  if (text.empty()) {
    // These prompts have no default: nothing given, nothing done, and said so.
    error(std::u16string(runningBuiltin_ ? runningBuiltin_->name : u"the command") + u" needs " +
          std::u16string(accepted) + u"; nothing was done");
    return std::nullopt;
  }
  const Args words = splitWords(text);
  std::u16string value =
      words.size() == 1 && text.front() == u'"' ? words[0] : std::u16string(text);
  return fileName ? ExpandHomeFolder(value) : value;
}

bool Shell::openDrawing(const std::u16string& path) {
  if (moduleCommandDepth_ > 0) {
    error(u"OPEN cannot run while a module's command runs");
    return false;
  }
  std::string problem;
  // An OBJ file opens for looking at (an export's result, say); DWG and DXF are the drawing
  // formats.
  const std::string file = ConvertUtf16ToUtf8(path);
  std::unique_ptr<cadrt::Database> db = cadview::isObjPath(file)
                                            ? cadview::readObjDrawing(file, problem)
                                            : cadrt::openDrawing(file, problem);
  if (!db && UserBreakRaised()) {
    // Ctrl-C stopped the read: the drawing open before stays, as after any cancelled command.
    commandLine_.printLine(u"*Cancel*");
    failed_ = true;
    return false;
  }
  if (!db) {
    // The reader's diagnostic names the file and the place ("house.dxf:4711: error: ...").
    const std::u16string said = ConvertUtf8ToUtf16(problem);
    commandLine_.printLine(said);
    CommandOutcome failure;
    // In a script the line after it names the script's line too.
    if (scriptPlace().empty()) failure.said = failure.message = said;
    failure.reason = u"cannot open " + Quoted(path);
    failure.drawingFailed = true;
    noteFailure(std::move(failure));
    return false;
  }
  drawing_ = std::move(db);
  view().owner->startAfresh(cadview::startViewOf(*drawing_));
  commandLine_.printLine(summariseDrawing(*drawing_));
  return true;
}

bool Shell::loadModule(const std::u16string& path) {
  if (moduleCommandDepth_ > 0) {
    error(u"LOAD cannot run while a module's command runs");
    return false;
  }
  std::u16string why;
  const std::string absolute = resolvePath(ConvertUtf16ToUtf8(path), why);
  for (const auto& module : modules_) {
    if (!absolute.empty() && module->path == absolute) {
      error(u"module " + QuotedAsUtf16(absolute) + u" is already loaded");
      return false;
    }
  }
  std::vector<std::u16string> menuGroups;
  menuGroupsOfStartingModule_ = &menuGroups;
  ModuleLoadResult result = cadshell::loadModule(ConvertUtf16ToUtf8(path));
  menuGroupsOfStartingModule_ = nullptr;
  if (!result.loaded) {
    for (const std::u16string& group : menuGroups) menuBar_.removeMenuFile(group);
    error(result.error);
    return false;
  }
  commandLine_.printLine(u"loaded module " +
                         Quoted(baseName(ConvertUtf8ToUtf16(result.loaded->path))));
  noteModuleCommands(*result.loaded);
  if (!menuGroups.empty()) moduleMenuGroups_.emplace_back(result.loaded->path, menuGroups);
  modules_.push_back(std::move(result.loaded));
  return true;
}

bool Shell::unloadModule(std::u16string_view name) {
  if (moduleCommandDepth_ > 0) {
    error(u"UNLOAD cannot run while a module's command runs");
    return false;
  }
  for (auto it = modules_.begin(); it != modules_.end(); ++it) {
    const std::u16string path = ConvertUtf8ToUtf16((*it)->path);
    if (path == name || EqualsIgnoringAsciiCase(baseName(path), name) ||
        EqualsIgnoringAsciiCase(stem(path), name)) {
      std::unique_ptr<LoadedModule> module = std::move(*it);
      modules_.erase(it);
      const std::string modulePath = module->path;
      unloaded_.insert(modulePath);
      endModule(std::move(module));
      removeModuleMenuGroups(modulePath);
      commandLine_.printLine(u"unloaded module " + Quoted(baseName(path)));
      return true;
    }
  }
  error(u"no module " + Quoted(name) + u" is loaded");
  return false;
}

bool Shell::loadMenuFile(const std::u16string& path, bool fromModule) {
  MenuFileResult result = readMenuFile(path);
  if (!result.ok) {
    report({fromModule ? Severity::Warning : Severity::Error, result.error});
    return false;
  }
  for (const auto& warning : result.menu.warnings) commandLine_.printLine(warning);
  const std::u16string group = result.menu.group;
  const size_t count = result.menu.pullDowns.size();
  if (fromModule && menuGroupsOfStartingModule_) menuGroupsOfStartingModule_->push_back(group);
  menuBar_.addMenuFile(std::move(result.menu));
  commandLine_.printLine(u"loaded menu group " + Quoted(group) + u" (" +
                         toU16(static_cast<long long>(count)) +
                         (count == 1 ? u" pull-down)" : u" pull-downs)"));
  return true;
}

void Shell::runStartupScript(const std::string& path) {
  FileReadError refused;
  if (IsUnreadableAsStream(path, refused)) {
    report({Severity::Warning, u"cannot read start-up script " + QuotedAsUtf16(path) + u": " +
                                   ConvertUtf8ToUtf16(refused.reason)});
    return;
  }
  if (!mayNestScript(path)) return;
  std::ifstream script(path, std::ios::binary);
  if (!script) {
    if (errno != ENOENT && errno != ENOTDIR)  // no such file: nothing to run
      report({Severity::Warning, u"cannot read start-up script " + QuotedAsUtf16(path) + u": " +
                                     ConvertUtf8ToUtf16(std::strerror(errno))});
    return;
  }
  StreamInputSource source(script, commandLine_.out(), path);
  source.endQuietly();
  // Before a person's session the start-up script's lines are a person's settings, each worth
  // trying; before a script it fails that script as any of its lines would.
  const bool keepGoing = keepGoing_;
  {
    const ScriptInput input(*this, source, false);
    if (!input.previous().echoesAnswers()) keepGoing_ = true;
    run();
  }
  keepGoing_ = keepGoing;
  lastCommand_.clear();  // Enter at the first prompt repeats nothing the person did not type
  // Ctrl-C cut the start-up script short: a person goes on at the prompt, a script run ends.
  if (interrupted_ && commandLine_.interactive()) interrupted_ = false;
}

Shell::ScriptInput::ScriptInput(Shell& shell, StreamInputSource& source, bool byLine)
    : shell_(shell), previous_(shell.commandLine_.useSource(source)) {
  shell_.runningScripts_.push_back({byLine ? &previous_ : nullptr});
}

Shell::ScriptInput::~ScriptInput() {
  shell_.runningScripts_.pop_back();
  shell_.commandLine_.useSource(previous_);
}

bool Shell::mayNestScript(const std::string& path) {
  if (runningScripts_.size() < kMaxScriptNesting) return true;
  // The chain: the line of each input that ran the next script, the outermost first, a line
  // that ran itself again and again said once with its count.
  std::vector<std::string> lines;
  for (const RunningScript& running : runningScripts_) {
    if (!running.from) continue;
    if (std::string from = running.from->position(); !from.empty())  // empty: a terminal
      lines.push_back(std::move(from));
  }
  lines.push_back(commandLine_.position());
  std::u16string chain;
  for (size_t i = 0; i < lines.size();) {
    size_t same = i + 1;
    while (same < lines.size() && lines[same] == lines[i]) ++same;
    appendAll(chain, chain.empty() ? u"" : u" -> ", ConvertUtf8ToUtf16(lines[i]));
    if (same - i > 1) appendAll(chain, u" (", toU16(static_cast<long long>(same - i)), u" times)");
    i = same;
  }
  error(u"cannot run script " + QuotedAsUtf16(path) + u": scripts run scripts at most " +
        toU16(static_cast<long long>(kMaxScriptNesting)) + u" deep (" + chain + u")");
  return false;
}

std::vector<std::string> Shell::modulePaths() const {
  std::vector<std::string> paths;
  for (const auto& module : modules_) paths.push_back(module->path);
  return paths;
}

void Shell::removeModuleMenuGroups(const std::string& modulePath) {
  const auto it = std::find_if(moduleMenuGroups_.begin(), moduleMenuGroups_.end(),
                               [&](const auto& entry) { return entry.first == modulePath; });
  if (it == moduleMenuGroups_.end()) return;
  for (const std::u16string& group : it->second)
    if (menuBar_.removeMenuFile(group))
      commandLine_.printLine(u"unloaded menu group " + Quoted(group));
  moduleMenuGroups_.erase(it);
}

void Shell::runScriptFile(const std::string& path, bool endSessionOnFailure) {
  // A script that cannot be run fails as its first line would.
  const auto refuse = [&](const std::u16string& message) {
    error(message);
    if (endSessionOnFailure) {
      quit_ = true;
      scriptExitStatus_ = kFailedStatus;  // as cadhost --script ends for a script it cannot read
    }
  };
  FileReadError refused;
  if (IsUnreadableAsStream(path, refused)) {
    refuse(u"cannot read script " + QuotedAsUtf16(path) + u": " +
           ConvertUtf8ToUtf16(refused.reason));
    return;
  }
  if (!mayNestScript(path)) return;
  std::ifstream script(path, std::ios::binary);
  if (!script) {
    refuse(u"cannot read script " + QuotedAsUtf16(path) + u": " +
           ConvertUtf8ToUtf16(std::strerror(errno)));
    return;
  }
  StreamInputSource source(script, commandLine_.out(), path);
  source.endQuietly();
  {
    const ScriptInput input(*this, source, true);
    scriptStoppedByFailure_ = false;
    run();
    if (scriptStoppedByFailure_ && endSessionOnFailure) quit_ = true;
    // Computed while the script is still the input, as cadhost --script FILE computes it.
    if (quit_) scriptExitStatus_ = exitStatus();
  }
  // Ctrl-C cut the script short: a person goes on at the prompt.
  if (interrupted_ && commandLine_.interactive()) interrupted_ = false;
}

int runShell(const ShellOptions& options, InputSource& input, std::ostream& out) {
  return runShell(options, input, out, SessionHooks{});
}

int runShell(const ShellOptions& options, InputSource& input, std::ostream& out,
             const SessionHooks& hooks) {
  CommandLine commandLine(input, out);
  const std::optional<std::u16string> previousVernum = cadrt::getVariable(u"_VERNUM");
  const std::optional<std::u16string> previousExpert = cadrt::getVariable(u"EXPERT");
  PresenterLines presenterLines(commandLine);
  ShellPresenter presenter(presenterLines, commandLine);
  Presenter* installed = hooks.presenter ? hooks.presenter(presenter, commandLine) : nullptr;
  Presenter* previousPresenter = setPresenter(installed ? installed : &presenter);
  AfxSetHostMainWindow(!options.noMainWindow);
  int status = 0;
  {
    Shell shell(commandLine);
    shell.setPresenter(&presenter);
    input.setCommandNames([&shell] { return shell.commandNames(); });
    shell.setKnownCommandsFile(options.knownCommandsFile);
    shell.setStartupScriptPath(options.startupScript);
    if (hooks.started) hooks.started(shell);
    if (options.vernum) cadrt::setVariable(u"_VERNUM", ConvertUtf8ToUtf16(*options.vernum));
    shell.setKeepGoing(options.keepGoing);
    // A script was written for the drawing and the modules it names: when one of them failed,
    // nothing of it runs (a person at a terminal goes on).
    const auto goOn = [&] {
      return !shell.interrupted() &&
             (commandLine.interactive() || options.keepGoing || !shell.failed());
    };
    if (options.drawing) shell.openDrawing(ConvertUtf8ToUtf16(*options.drawing));
    if (goOn() && options.startupScript && !options.noStartup)
      shell.runStartupScript(*options.startupScript);
    for (const auto& module : options.modules)
      if (goOn()) shell.loadModule(ConvertUtf8ToUtf16(module));
    if (goOn() && hooks.scriptInSession && options.script)
      shell.runScriptFile(*options.script, true);
    if (goOn() && !shell.quitting()) shell.run();
    shell.close();
    status = shell.exitStatus();
  }
  AfxResetHostThread();
  setPresenter(previousPresenter);
  if (previousVernum) cadrt::setVariable(u"_VERNUM", *previousVernum);
  if (previousExpert) cadrt::setVariable(u"EXPERT", *previousExpert);
  return status;
}

}  // namespace cadshell
