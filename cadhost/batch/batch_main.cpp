// cadbatch: exports a whole folder of drawings, each in a host process apart from the others.
// Parses the options, finds the drawings, skips those that are up to date, runs the rest in
// workers, prints the summary and writes the report.
#include "cadhost/batch/batch_options.h"
#include "cadhost/batch/batch_report.h"
#include "cadhost/batch/drawing_list.h"
#include "cadhost/batch/file_hash.h"
#include "cadhost/batch/html_report.h"
#include "cadhost/batch/job_script.h"
#include "cadhost/batch/progress.h"
#include "cadhost/batch/run_batch.h"
#include "cadhost/batch/scratch_folder.h"
#include "cadhost/batch/up_to_date.h"
#include "cadhost/product/product.h"
#include "platform/files/read_file.h"
#include "platform/files/replace_file.h"
#include "platform/text/terminal_text.h"
#include "platform/tvogui/tvo_registry.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace cadbatch;

namespace {

// Turns one command line into a batch of exports and an exit status. main parses the options,
// finds the drawings and gives each its output path, gathers the export choices with the modules
// and their hashes, and prepares the launch settings of the workers. A first pass then settles the
// drawings that need no run and queues the others; runDrawings works through the queue. The
// vectors drawings, sizes and results share one index, and a result's done flag separates what is
// settled from what is still open. Report, page, summary and exit status are all made from results
// at the end.
const std::string kModuleName(cadproduct::kModuleFile);
// A script's lines go to every worker: far more than any script of answers needs.
constexpr uint64_t kMaxScriptBytes = 16u << 20;

// A line for the standard error, which names drawings: on a terminal their control characters are
// shown escaped, so that a name cannot move the cursor or hide a line.
void sayOnError(const std::string& kind, const std::string& message) {
  // Asked once and kept, since the standard error does not change between a terminal and a file
  // while the batch runs.
  static const bool terminal = isatty(STDERR_FILENO) != 0;
  std::cerr << "cadbatch: " << kind << ": "
            << (terminal ? EscapeControlCharacters(message) : message) << "\n";
}

// Gives back 2, the exit status for a batch that cannot begin as asked, so that main can write
// "return usage(...)".
int usage(const std::string& message) {
  sayOnError("error", message);
  std::cerr << "Try 'cadbatch --help'.\n";
  return 2;
}

// The folder of the running program itself, not of argv[0], which may be a bare name found through
// PATH. The module and the worker are looked for from here; when the link cannot be read, the
// current folder stands in.
std::string programFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "." : self.parent_path().string();
}

// Whatever went to the standard output must have arrived: a list written to a full disk is no
// list. False with an error said when it did not.
bool outputArrived() {
  // The stream is emptied first, because its text may pass through stdout's own buffer, which
  // fflush then writes out. ferror also catches a write that failed earlier.
  std::cout.flush();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good()) return true;
  // errno may be 0 when the failure happened long before, so EIO is named in its place rather than
  // "Success".
  std::cerr << "cadbatch: error: cannot write to the standard output: "
            << std::strerror(errno ? errno : EIO) << "\n";
  return false;
}

// The drawing `report` would overwrite, if it names one of them.
const BatchDrawing* drawingAt(const std::string& report,
                              const std::vector<BatchDrawing>& drawings) {
  // A report that does not exist yet cannot overwrite anything, so a failed stat means no clash.
  struct stat target {};
  if (stat(report.c_str(), &target) != 0) return nullptr;
  for (const BatchDrawing& drawing : drawings) {
    // Device and inode are compared, not the text of the paths: "a.dxf", "./a.dxf", a symbolic
    // link and a hard link to it all count as the same drawing.
    struct stat info {};
    if (stat(drawing.path.c_str(), &info) == 0 && info.st_dev == target.st_dev &&
        info.st_ino == target.st_ino)
      return &drawing;
  }
  return nullptr;
}

// The affinity mask comes first, so that a batch started under "taskset -c 0-7" counts 8
// processors on a larger machine. The result is at least 1; main divides by the number of jobs,
// which may come from here.
int processorsWeMayUse() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)) > 0
             ? static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)))
             : 1;
}

// The stored "Y Up" setting, as the options dialog reads it.
bool storedYUp() {
  // A key that cannot be opened counts as "no"; a number other than 0 counts as "yes".
  TVORegistry registry;
  if (!registry.SetKey(u"Software\\TELVANO\\Vantril for IntelliCAD", 0)) return false;
  return registry.ReadInt(u"Y Up", 0) != 0;
}

// An argument as a shell takes it back: quoted when it holds anything but plain characters.
std::string shellQuoted(const std::string& argument) {
  // An empty argument is not plain: unquoted it would vanish from the line, so it comes out as ''.
  const bool plain = !argument.empty() && argument.find_first_not_of(
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_-+=/.,:@%") == std::string::npos;
  if (plain) return argument;
  std::string quoted = "'";
  for (const char c : argument) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

// Starts with the bare program name whatever argv[0] held; the arguments follow, each quoted on
// its own, so the line can be pasted into a shell.
std::string commandLineOf(int argc, char** argv) {
  std::string text = "cadbatch";
  for (int i = 1; i < argc; ++i) {
    text.push_back(' ');
    text.append(shellQuoted(argv[i]));
  }
  return text;
}

// What each export does, as the page says it.
std::string describeChoices(const BatchOptions& o, const ExportChoices& c, int jobs) {
  // Parts are joined with ", " and selections with "; ". Two selections A and B with 4 jobs and
  // 600 seconds give "select A; B, Y up no, jobs 4, timeout 600 s".
  std::string text;
  const auto add = [&text](const std::string& part) {
    if (!text.empty()) text.append(", ");
    text.append(part);
  };
  // With a script neither the selection nor "Y up" is listed: parseBatchOptions refuses those
  // options beside --script, and main leaves yUp unset.
  if (o.script) {
    add("script " + *o.script);
  } else {
    std::string selection;
    for (const std::string& one : c.selections) {
      if (!selection.empty()) selection.append("; ");
      selection.append(one);
    }
    add("select " + (selection.empty() ? std::string("all") : selection));
    add(std::string("Y up ") + (c.yUp ? "yes" : "no"));
  }
  if (c.explode) add("explode");
  if (c.png) add("png");
  if (o.force) add("force");
  if (o.strict) add("strict");
  add("jobs " + std::to_string(jobs));
  add("timeout " + std::to_string(static_cast<long long>(o.timeoutSeconds)) + " s");
  return text;
}

// Only a dot after the last slash starts an extension: "out/house.obj" becomes "out/house.mtl",
// while "a.b/house" has none and becomes "a.b/house.mtl".
std::string withExtension(const std::string& path, const char* extension) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has ? path.substr(0, dot) : path) + extension;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedBatchOptions parsed =
      parseBatchOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return usage(parsed.error);
  const BatchOptions& o = parsed.options;
  if (o.showHelp) {
    std::cout << batchUsageText();
    return 0;
  }
  if (o.showVersion) {
    std::cout << batchVersionText();
    return 0;
  }

  // Only something that exists and is not a folder is refused. A missing folder is fine, since the
  // folders are made later, for each drawing that runs.
  if (o.out) {
    struct stat info {};
    if (stat(o.out->c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      return usage("the output folder '" + *o.out + "' is a file, not a folder");
  }

  FoundDrawings found = findDrawings(o.paths);
  // All errors are said before leaving, so that several wrong paths can be put right in one go.
  if (!found.errors.empty()) {
    for (const std::string& error : found.errors) sayOnError("error", error);
    return 2;
  }
  for (const std::string& warning : found.warnings) sayOnError("warning", warning);
  std::vector<BatchDrawing> drawings = std::move(found.drawings);
  std::string outFolder;
  if (o.out) {
    // Made absolute and without a slash at the end, so "out/" and "out" give the same folder; the
    // length test keeps "/" itself.
    outFolder = fs::absolute(*o.out).lexically_normal().string();
    while (outFolder.size() > 1 && outFolder.back() == '/') outFolder.pop_back();
    placeOutputs(drawings, outFolder);
  }
  // The shard is taken after the outputs are placed, so placeOutputs works on the full list and
  // not on one machine's share of it.
  drawings = takeShard(drawings, o.shardIndex, o.shardCount);
  // Listing ends here, before a module is looked for or a folder made. Past this point --out is
  // known to be given, as parseBatchOptions lets it be missing only with --list.
  if (o.list) {
    // One path a line, as it is for a program that reads them; escaped for a person's terminal.
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    for (const BatchDrawing& drawing : drawings) {
      std::cout << (terminal ? EscapeControlCharacters(drawing.path) : drawing.path) << "\n";
      if (!drawing.refused.empty()) sayOnError("warning", drawing.path + ": " + drawing.refused);
    }
    return outputArrived() ? 0 : 1;
  }
  if (o.report) {
    if (const BatchDrawing* drawing = drawingAt(*o.report, drawings))
      return usage("the report '" + *o.report + "' is the drawing '" + drawing->path +
                   "', which it would overwrite; name another file");
  }
  if (o.html) {
    if (const BatchDrawing* drawing = drawingAt(*o.html, drawings))
      return usage("the page '" + *o.html + "' is the drawing '" + drawing->path +
                   "', which it would overwrite; name another file");
  }

  const std::string here = programFolder();
  ExportChoices choices;
  choices.selections = o.selections;
  choices.explode = o.explode;
  choices.groupByLayer = o.groupByLayer;
  choices.colours = o.colours;
  choices.png = o.png;
  // Separate small pictures are wanted only for a page without --png; with --png the page shows
  // the pictures beside the OBJ files.
  if (o.html && !o.png) choices.thumbnails = picturesFolderOf(*o.html);
  if (o.script) {
    std::string text;
    FileReadError refused;
    if (!ReadRegularFile(*o.script, kMaxScriptBytes, text, refused))
      return usage("cannot read script '" + *o.script + "': " + refused.reason);
    choices.script = splitScriptLines(text);
    choices.scriptPath = *o.script;
  } else {
    // The stored setting is read only when neither --y-up nor --no-y-up was given.
    choices.yUp = o.yUp ? *o.yUp : storedYUp();
  }
  std::vector<std::string> modules = o.modules;
  if (modules.empty()) {
    // The first readable candidate wins: beside the program, then in the lib folder next to the
    // program's own folder.
    for (const std::string& candidate :
         {here + "/" + kModuleName, here + "/../lib/vantril/" + kModuleName}) {
      if (access(candidate.c_str(), R_OK) == 0) {
        modules.push_back(candidate);
        break;
      }
    }
    if (modules.empty())
      return usage(std::string("cannot find the module ") + kModuleName +
                   " beside cadbatch: name it with --load MODULE");
  }
  for (const std::string& module : modules) {
    std::error_code ec;
    // The full path with links resolved goes to the workers, so it does not depend on the folder
    // they run in. Path and hash are added together and keep the same order.
    const fs::path absolute = fs::canonical(module, ec);
    if (ec) return usage("module '" + module + "': " + ec.message());
    std::string problem;
    const auto hash = contentHashOf(absolute.string(), problem);
    if (!hash) return usage("cannot read the module '" + module + "': " + problem);
    choices.modules.push_back(absolute.string());
    choices.moduleHashes.push_back(*hash);
  }
  // Made only once choices is complete, module hashes included. The same key goes to upToDate and
  // to runDrawings, so a later change to choices would not be reflected in it.
  const std::string options = optionsKey(choices);

  const int jobs = o.jobs > 0 ? o.jobs : processorsWeMayUse();
  WorkerLaunch launch;
  launch.program = o.worker ? *o.worker : here + "/cadbatch-worker";
  if (access(launch.program.c_str(), X_OK) != 0)
    return usage("cannot run the host program '" + launch.program + "': " + std::strerror(errno));
  launch.jobs = jobs;
  launch.timeoutSeconds = o.timeoutSeconds;
  // Threads inside each worker: the processors shared out, so that N workers do not each start
  // a thread for every processor.
  launch.args = {"--jobs", std::to_string(std::max(1, processorsWeMayUse() / jobs))};
  for (const std::string& module : choices.modules)
    launch.args.insert(launch.args.end(), {"--load", module});
  // Tests whether the option was given, not its value: --memory 0 means no limit and must not fall
  // through to the default. By default 64 GiB and 8 jobs give 8 GiB each, while 16 GiB and 16 jobs
  // would give 1 GiB, which is raised to 2 GiB.
  if (o.memoryBytes) {
    launch.memoryBytes = *o.memoryBytes;
  } else {
    const uint64_t memory = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                            static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    launch.memoryBytes = std::max<uint64_t>(2ull << 30, memory / static_cast<uint64_t>(jobs));
  }
  launch.settingsToCopy = TVORegistry::SettingsPath();
  // With an error code the call reports a missing or unusable temporary folder instead of
  // throwing.
  std::error_code noTemporary;
  std::string temporary = fs::temp_directory_path(noTemporary).string();
  if (noTemporary || temporary.empty()) temporary = "/tmp";
  removeAbandonedScratchFolders(temporary);
  ScratchFolder scratch;
  if (std::string problem; !scratch.create(temporary, problem)) return usage(problem);
  launch.privateFolder = scratch.path();

  // Which drawings run; the others have their outcome already.
  std::vector<DrawingResult> results(drawings.size());
  std::vector<long long> sizes(drawings.size(), 0);
  std::vector<size_t> toRun;
  long long totalBytes = 0;
  for (size_t i = 0; i < drawings.size(); ++i) {
    struct stat info {};
    // A drawing that cannot be read here keeps size 0 and stays in the batch.
    if (stat(drawings[i].path.c_str(), &info) == 0) sizes[i] = info.st_size;
    totalBytes += sizes[i];
  }
  Progress progress(stdout, isatty(STDOUT_FILENO) != 0, o.quiet, o.strict, drawings.size(),
                    totalBytes);
  // Declared outside the if because progress keeps a pointer to it and it is finished after the
  // run. It is started before the first export, so a report that cannot be written stops the batch
  // early.
  ReportFile report;
  if (o.report) {
    std::string problem;
    if (!report.start(*o.report, problem)) {
      sayOnError("error", problem);
      return 1;
    }
    progress.setReport(&report);
  }
  // Stays null without --html; that is what the end of main tests.
  std::unique_ptr<HtmlReportFile> page;
  if (o.html) {
    std::vector<HtmlFiles> files(drawings.size());
    for (size_t i = 0; i < drawings.size(); ++i) {
      const BatchDrawing& d = drawings[i];
      files[i].drawing = d.path;
      files[i].relative = d.relative;
      files[i].obj = d.obj;
      if (!d.obj.empty()) files[i].mtl = withExtension(d.obj, ".mtl");
      if (!d.obj.empty())
        files[i].picture =
            o.png ? pngPathOf(d.obj) : thumbnailPathOf(choices.thumbnails, d.relative);
    }
    HtmlBatch batch;
    batch.commandLine = commandLineOf(argc, argv);
    batch.options = describeChoices(o, choices, jobs);
    page = std::make_unique<HtmlReportFile>(*o.html, batch, results, std::move(files),
                                            std::chrono::seconds(2));
    std::string problem;
    if (!page->start(problem)) {
      std::cerr << "cadbatch: error: " << problem << "\n";
      return 1;
    }
    progress.setPage(page.get());
  }
  // Each drawing leaves this loop either settled or in toRun, not both. The reference r stays good
  // because results already has its final size.
  for (size_t i = 0; i < drawings.size(); ++i) {
    DrawingResult& r = results[i];
    r.drawing = drawings[i].path;
    // Marks the result done, so that the sweep after the run leaves it alone, and hands its size
    // to progress, whose total counts skipped drawings too.
    const auto settle = [&](Outcome outcome, std::string message) {
      r.outcome = outcome;
      r.message = std::move(message);
      r.done = true;
      progress.finished(r, sizes[i], false);
    };
    const BatchDrawing& d = drawings[i];
    if (!d.refused.empty()) {
      settle(Outcome::Failed, d.refused);
      continue;
    }
    if ((d.path + d.obj).find_first_of("\n\r") != std::string::npos) {
      settle(Outcome::Failed, "a path with a line break cannot be given to the host");
      continue;
    }
    // A link in the output tree (one that came with the drawings, when --out is inside their
    // tree) would take the OBJ or its picture out of it, over whatever it names.
    std::string link = linkOnTheWay(outFolder, d.obj);
    // The picture and the material file are checked only when their option is on, and the first
    // link found is the one named.
    if (link.empty() && o.png) link = linkOnTheWay(outFolder, pngPathOf(d.obj));
    if (link.empty() && o.colours) link = linkOnTheWay(outFolder, mtlPathOf(d.obj));
    if (!link.empty()) {
      std::error_code ignored;
      settle(Outcome::Failed, "not exported: '" + link + "' is a symbolic link (to '" +
                                  fs::read_symlink(link, ignored).string() +
                                  "'); cadbatch writes nothing through a link: remove it, or "
                                  "choose another --out");
      continue;
    }
    if (!o.force) {
      // The counts come from the stamp, so a skipped drawing still reports its meshes and faces.
      // One without meshes keeps the outcome NoMeshes instead of UpToDate, so that --strict still
      // sees it.
      if (const auto stamp = upToDate(d.path, d.obj, options)) {
        r.meshes = stamp->meshes;
        r.faces = stamp->faces;
        if (stamp->outcome == Outcome::NoMeshes) {
          settle(Outcome::NoMeshes, "unchanged since a run that found no meshes");
        } else {
          settle(Outcome::UpToDate, "");
        }
        continue;
      }
    }
    std::error_code ec;
    // Comes after the link check, or folders could be made on the far side of a link. A folder
    // that exists already is no error.
    fs::create_directories(fs::path(d.obj).parent_path(), ec);
    if (ec) {
      settle(Outcome::Failed, "cannot make the folder '" + fs::path(d.obj).parent_path().string() +
                                  "': " + ec.message());
      continue;
    }
    toRun.push_back(i);
  }

  // What an earlier batch killed outright (SIGKILL) left of the outputs it was writing; a
  // temporary that a living writer holds stays.
  std::vector<std::string> outputs;
  for (const size_t i : toRun) {
    outputs.push_back(drawings[i].obj);
    if (choices.png) outputs.push_back(pngPathOf(drawings[i].obj));
    if (choices.colours) outputs.push_back(mtlPathOf(drawings[i].obj));
  }
  RemoveAbandonedTemporaries(outputs);

  const BatchEnd end =
      runDrawings(launch, choices, options, drawings, toRun, sizes, results, progress);
  // Gives an outcome to whatever runDrawings left open, before the status, the report and the
  // summary read results.
  for (DrawingResult& r : results) {
    if (r.done) continue;
    r.outcome = end.fatal.empty() ? Outcome::Cancelled : Outcome::Failed;
    r.message = end.fatal.empty() ? "not started: the batch was interrupted" : end.fatal;
    r.done = true;
  }
  progress.end();
  if (!end.fatal.empty()) sayOnError("error", end.fatal);
  // Removed by hand because raise below may end the process, and then no destructor runs.
  scratch.remove();

  int status = 0;
  for (const DrawingResult& r : results)
    if (isFailure(r.outcome, o.strict)) status = 1;
  if (o.report) {
    std::string problem;
    // A failure here sets the status and goes on, so that the page and the summary still come out.
    if (!report.finish(reportText(results), problem)) {
      sayOnError("error", problem);
      status = 1;
    }
  }
  if (page) {
    std::string problem;
    if (!page->finish(problem)) {
      std::cerr << "cadbatch: error: " << problem << "\n";
      status = 1;
    }
  }
  std::cout << summaryLine(results) << "\n";
  if (!outputArrived()) status = 1;
  if (end.interrupted) {
    // As a program stopped by that signal ends, so that a calling shell's loop stops too ($? is
    // 130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP).
    const int signal = end.signal > 0 ? end.signal : SIGINT;
    // The default action is put back first, or a handler still in place would take the signal and
    // the process would go on. The return below counts only if raise comes back.
    std::signal(signal, SIG_DFL);
    raise(signal);
    return 128 + signal;
  }
  return status;
}
