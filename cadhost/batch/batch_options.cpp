// The command-line options of cadbatch and their parsing.
#include "cadhost/batch/batch_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace cadbatch {
namespace {

// Describes the options once, in a table that serves both parsing and the help text, and checks
// the values that need more than storing. The handlers in the table write straight into the
// BatchOptions they were built over, so that object must outlive the table. The handlers written
// out here answer with an empty string for a value they accept and with a message for one they
// refuse. parseBatchOptions runs the table over the arguments and then applies the rules that
// involve several options at once.
bool parseWhole(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, so " 8" and "+8" are refused.
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be used up, so "8x" fails. A number outside the range has already been
  // stored in value by now, so callers must not use it after false.
  return ec == std::errc() && at == end && value >= low && value <= high;
}

}  // namespace

// Reads a whole number with an optional suffix in powers of 1024: "4G" is 4 x 2^30 = 4294967296.
// Only one letter is taken, so "4GB" fails on its last character. On false, bytes is left as it
// was.
bool parseSize(const std::string& text, uint64_t& bytes) {
  if (text.empty()) return false;
  uint64_t scale = 1;
  std::string digits = text;
  switch (digits.back()) {
    case 'K':
    case 'k':
      scale = 1ull << 10;
      break;
    case 'M':
    case 'm':
      scale = 1ull << 20;
      break;
    case 'G':
    case 'g':
      scale = 1ull << 30;
      break;
    case 'T':
    case 't':
      scale = 1ull << 40;
      break;
    default:
      break;
  }
  // A scale other than 1 means that the last character was a suffix; without one, the digits stay
  // whole.
  if (scale != 1) digits.pop_back();
  uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [at, ec] = std::from_chars(digits.data(), end, value);
  // A suffix alone, such as "G", leaves no digits and is refused. A minus sign is refused too,
  // since the value is unsigned.
  if (ec != std::errc() || at != end || digits.empty()) return false;
  // Divides instead of multiplying, so that the test itself cannot overflow. With T the limit is
  // 16777215: 16777216T would be 2^64, one more than fits.
  if (value > UINT64_MAX / scale) return false;
  bytes = value * scale;
  return true;
}

using cadoptions::Option;
using cadoptions::ValueKind;

// Builds a fresh table over o on each call. The handlers hold references into o, so the table must
// not be used once o is gone.
cadoptions::ProgramOptions batchOptionTable(BatchOptions& o) {
  cadoptions::ProgramOptions table;
  table.program = "cadbatch";
  table.synopsis = "[options] PATH... --out FOLDER";
  table.summary = "export a whole folder of drawings to OBJ files";
  table.description =
      "Exports every drawing under the PATHs (DWG or DXF files, or folders searched for .dwg\n"
      "and .dxf in any letter case) to OBJ files in FOLDER, mirroring their paths:\n"
      "a/b/house.dxf becomes FOLDER/a/b/house.obj. Each drawing runs in a host process apart\n"
      "from the others, so that a damaged drawing costs only itself. A drawing whose OBJ is\n"
      "newer and was made with the same options is skipped, so a batch that was stopped\n"
      "resumes when run again.\n";
  table.operandKind = ValueKind::DrawingOrFolder;
  // Operands are collected as they come and not checked here; whether there are any is tested
  // after parsing.
  table.operand = [&o](const std::string& path) {
    o.paths.push_back(path);
    return std::string();
  };
  std::vector<Option> perExport = {
      cadoptions::valued(
          "--select", "TEXT", ValueKind::Text,
          "the selection, in the selection language (default: all); may be given several "
          "times, each adds",
          cadoptions::appendValue(o.selections)),
      cadoptions::flag("--explode", "first explode every level of block references and every MESH",
                       cadoptions::setFlag(o.explode)),
      cadoptions::flag("--group-by-layer",
                       "one OBJ group (g) per layer, by running the export once per layer "
                       "(cadhost's OBJOUT LAYERS)",
                       cadoptions::setFlag(o.groupByLayer)),
      cadoptions::flag("--colours",
                       "the colours as materials in an MTL file beside each OBJ (cadhost's "
                       "OBJOUT COLOURS)",
                       cadoptions::setFlag(o.colours)),
      cadoptions::flag("--y-up", "turn Y upwards (default: the stored \"Y Up\" setting)",
                       [&o](const std::string&) {
                         // yUp has three states: on, off and not given. Setting it to false below
                         // is therefore not the same as leaving it out, which makes main read the
                         // stored setting. If both options are given, the handler that runs last
                         // decides.
                         o.yUp = true;
                         return std::string();
                       }),
      cadoptions::flag("--no-y-up", "do not turn Y upwards",
                       [&o](const std::string&) {
                         o.yUp = false;
                         return std::string();
                       }),
      cadoptions::valued(
          "--script", "FILE", ValueKind::Script,
          "run your own script on each drawing instead; {obj} in it is the OBJ path to "
          "write, {drawing} the drawing's path",
          cadoptions::setValue(o.script)),
      cadoptions::flag(
          "--png",
          "also a picture of the drawing beside each OBJ (house.png, south-east isometric, "
          "1024 x 768), drawn without a display",
          cadoptions::setFlag(o.png)),
  };
  std::vector<Option> howItRuns = {
      cadoptions::valued("--out", "FOLDER", ValueKind::Folder, "where the OBJ files go",
                         [&o](const std::string& v) {
                           // An empty value, such as --out "$DIR" with DIR unset, is refused here,
                           // where the message can name the option.
                           if (v.empty()) return std::string("option '--out' needs a folder");
                           o.out = v;
                           return std::string();
                         })
          .alsoAs("-o"),
      cadoptions::valued(
          "--jobs", "N", ValueKind::Text,
          "drawings at a time (default: the processors cadbatch may use)",
          [&o](const std::string& v) {
            // Writes straight into o.jobs, even for a number out of range; the message returned
            // then keeps the options from being used.
            if (!parseWhole(v, 1, 256, o.jobs))
              return "option '--jobs' takes a number of drawings at a time from 1 to 256, not '" +
                     v + "'";
            return std::string();
          })
          .alsoAs("-j"),
      cadoptions::valued(
          "--timeout", "SECONDS", ValueKind::Text, "time limit of one drawing (default 600)",
          [&o](const std::string& v) {
            // strtod stops at the first character it cannot use, so a rest, as in "10s", is
            // refused. isfinite is needed because strtod also reads "inf" and "nan". Fractions
            // such as 0.5 are accepted.
            char* end = nullptr;
            const double seconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != 0 || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e9)
              return "option '--timeout' takes a number of seconds above 0, not '" + v + "'";
            o.timeoutSeconds = seconds;
            return std::string();
          }),
      cadoptions::valued(
          "--memory", "SIZE", ValueKind::Text,
          "memory limit of one host process, e.g. 4G (default: the machine's memory divided "
          "by the jobs, at least 2G; 0: no limit)",
          [&o](const std::string& v) {
            // Parsed into a local first, so a refused size leaves memoryBytes unset. An accepted 0
            // does set it, which main takes as no limit rather than as the default.
            uint64_t bytes = 0;
            if (!parseSize(v, bytes))
              return "option '--memory' takes a size such as 4G, 512M or 0 for no limit, not '" +
                     v + "'";
            o.memoryBytes = bytes;
            return std::string();
          }),
      cadoptions::flag("--force", "export drawings that are up to date too",
                       cadoptions::setFlag(o.force)),
      cadoptions::flag("--quiet", "print only failures and the summary",
                       cadoptions::setFlag(o.quiet))
          .alsoAs("-q"),
      cadoptions::valued(
          "--report", "FILE", ValueKind::File,
          "write a TSV report: drawing, outcome, meshes, faces, warnings, seconds, message",
          cadoptions::setValue(o.report)),
      cadoptions::valued(
          "--html", "FILE", ValueKind::File,
          "write a page to look at: a picture of each drawing beside its outcome (with --png the "
          "pictures beside the OBJ files, else small ones in FILE's folder), rewritten as the "
          "batch goes",
          cadoptions::setValue(o.html)),
      cadoptions::flag("--strict", "a drawing without meshes fails the batch",
                       cadoptions::setFlag(o.strict)),
      cadoptions::flag("--list", "print the drawings the batch would take, one a line, and exit",
                       cadoptions::setFlag(o.list)),
      cadoptions::valued(
          "--shard", "K/N", ValueKind::Text,
          "take only the K-th of every N drawings (several machines)",
          [&o](const std::string& v) {
            const size_t slash = v.find('/');
            int k = 0, n = 0;
            // N is read first because it is the upper bound for K: "2/8" gives n = 8 and then k =
            // 2, while "9/8" fails on K. The text is split at the first slash, so "2/8/1" fails on
            // "8/1".
            if (slash == std::string::npos || !parseWhole(v.substr(slash + 1), 1, 1000000, n) ||
                !parseWhole(v.substr(0, slash), 1, n, k))
              return "option '--shard' takes K/N with 1 <= K <= N, such as 2/8, not '" + v + "'";
            // Copied only after both numbers have passed, so the pair is stored together or not at
            // all.
            o.shardIndex = k;
            o.shardCount = n;
            return std::string();
          }),
      cadoptions::valued("--load", "MODULE", ValueKind::Module,
                         "the module to export with (default: the Vantril module installed beside "
                         "cadbatch); may be given several times",
                         cadoptions::appendValue(o.modules)),
      cadoptions::valued("--worker", "PROGRAM", ValueKind::Program,
                         "the host program that runs the drawings (default: cadbatch-worker beside "
                         "cadbatch)",
                         cadoptions::setValue(o.worker)),
      cadoptions::helpOption(o.showHelp),
      cadoptions::versionOption(o.showVersion),
  };
  table.groups.push_back({"What each export does:", std::move(perExport)});
  table.groups.push_back({"How the batch runs:", std::move(howItRuns)});
  // These numbers describe what main returns; a change to the statuses there needs a change here.
  table.exitStatusSummary =
      "Exit status: 0 when no drawing failed, timed out, crashed or was cancelled (a drawing\n"
      "without meshes is reported, not a failure, unless --strict); 1 otherwise; 2 for\n"
      "usage; 130, 143 or 129 when interrupted by Ctrl-C, SIGTERM or SIGHUP (cadbatch ends\n"
      "by that signal).\n";
  return table;
}

// The first problem found ends the checks and is returned in error; the options count only when
// error is empty. The checks go from single values to combinations.
ParsedBatchOptions parseBatchOptions(const std::vector<std::string>& args) {
  ParsedBatchOptions parsed;
  BatchOptions& o = parsed.options;
  // The table lives only for this call, while the options it fills belong to parsed.
  parsed.error = cadoptions::parseArguments(batchOptionTable(o), args);
  if (!parsed.error.empty()) return parsed;
  // Noted before the default is filled in. Afterwards selections is never empty, and the --script
  // rule below would refuse every script.
  const bool selectGiven = !o.selections.empty();
  if (!selectGiven) o.selections = {"all"};
  // Help and version must work alone, so they leave before paths and an output folder are asked
  // for.
  if (o.showHelp || o.showVersion) return parsed;
  if (o.paths.empty()) {
    parsed.error = "no drawings given: name DWG or DXF files or folders that hold them";
    return parsed;
  }
  // --list writes no OBJ files, so it may go without an output folder.
  if (!o.out && !o.list) {
    parsed.error = "no output folder given: --out FOLDER";
    return parsed;
  }
  // o.yUp is tested for having been given, not for its value, so --no-y-up is refused beside
  // --script as well.
  if (o.script && (o.explode || o.yUp || selectGiven || o.groupByLayer || o.colours)) {
    parsed.error =
        "--script runs a script of your own on each drawing; it does not go with "
        "--select, --explode, --y-up, --no-y-up, --group-by-layer or --colours";
    return parsed;
  }
  return parsed;
}

std::string batchUsageText() {
  // Only gives the table's handlers something to refer to; its values are not read here.
  BatchOptions unused;
  return cadoptions::usageText(batchOptionTable(unused));
}

std::string batchVersionText() {
  return std::string("cadbatch ") + cadoptions::programVersion() + "\n";
}

}  // namespace cadbatch
