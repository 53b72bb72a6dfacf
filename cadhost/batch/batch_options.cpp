// The command-line options of cadbatch and their parsing.
#include "cadhost/batch/batch_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace cadbatch {
namespace {

bool parseWhole(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && at == end && value >= low && value <= high;
}

}  // namespace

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
  if (scale != 1) digits.pop_back();
  uint64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [at, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || at != end || digits.empty()) return false;
  if (value > UINT64_MAX / scale) return false;
  bytes = value * scale;
  return true;
}

ParsedBatchOptions parseBatchOptions(const std::vector<std::string>& args) {
  ParsedBatchOptions parsed;
  BatchOptions& o = parsed.options;
  bool ended = false;
  bool selectGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (ended || arg.empty() || arg[0] != '-' || arg == "-") {
      o.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      ended = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return args[++i];
      parsed.error = "option '" + name + "' needs a value";
      return std::nullopt;
    };
    const auto flag = [&](bool& target) {
      if (inlineValue) {
        parsed.error = "option '" + name + "' takes no value";
        return false;
      }
      target = true;
      return true;
    };
    bool on = false;
    if (name == "--help" || name == "-h") {
      if (!flag(o.showHelp)) return parsed;
    } else if (name == "--version") {
      if (!flag(o.showVersion)) return parsed;
    } else if (name == "--explode") {
      if (!flag(o.explode)) return parsed;
    } else if (name == "--png") {
      if (!flag(o.png)) return parsed;
    } else if (name == "--y-up" || name == "--no-y-up") {
      if (!flag(on)) return parsed;
      o.yUp = name == "--y-up";
    } else if (name == "--force") {
      if (!flag(o.force)) return parsed;
    } else if (name == "--quiet" || name == "-q") {
      if (!flag(o.quiet)) return parsed;
    } else if (name == "--strict") {
      if (!flag(o.strict)) return parsed;
    } else if (name == "--list") {
      if (!flag(o.list)) return parsed;
    } else {
      static const char* const kValued[] = {"--out",    "-o",      "--select",  "--script",
                                            "--jobs",   "-j",      "--timeout", "--memory",
                                            "--report", "--shard", "--load",    "--worker"};
      if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) {
        parsed.error = "unknown option '" + arg + "'";
        return parsed;
      }
      const auto v = value();
      if (!v) return parsed;
      if (name == "--out" || name == "-o") {
        if (v->empty()) {
          parsed.error = "option '--out' needs a folder";
          return parsed;
        }
        o.out = *v;
      } else if (name == "--select") {
        if (!selectGiven) o.selections.clear();
        selectGiven = true;
        o.selections.push_back(*v);
      } else if (name == "--script") {
        o.script = *v;
      } else if (name == "--jobs" || name == "-j") {
        if (!parseWhole(*v, 1, 256, o.jobs)) {
          parsed.error =
              "option '--jobs' takes a number of drawings at a time from 1 to 256, not '" + *v +
              "'";
          return parsed;
        }
      } else if (name == "--timeout") {
        char* end = nullptr;
        const double seconds = std::strtod(v->c_str(), &end);
        if (v->empty() || *end != 0 || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e9) {
          parsed.error = "option '--timeout' takes a number of seconds above 0, not '" + *v + "'";
          return parsed;
        }
        o.timeoutSeconds = seconds;
      } else if (name == "--memory") {
        uint64_t bytes = 0;
        if (!parseSize(*v, bytes)) {
          parsed.error =
              "option '--memory' takes a size such as 4G, 512M or 0 for no limit, not '" + *v + "'";
          return parsed;
        }
        o.memoryBytes = bytes;
      } else if (name == "--report") {
        o.report = *v;
      } else if (name == "--shard") {
        const size_t slash = v->find('/');
        int k = 0, n = 0;
        if (slash == std::string::npos || !parseWhole(v->substr(slash + 1), 1, 1000000, n) ||
            !parseWhole(v->substr(0, slash), 1, n, k)) {
          parsed.error =
              "option '--shard' takes K/N with 1 <= K <= N, such as 2/8, not '" + *v + "'";
          return parsed;
        }
        o.shardIndex = k;
        o.shardCount = n;
      } else if (name == "--load") {
        o.modules.push_back(*v);
      } else if (name == "--worker") {
        o.worker = *v;
      } else {
        parsed.error = "unknown option '" + arg + "'";
        return parsed;
      }
    }
  }
  if (o.showHelp || o.showVersion) return parsed;
  if (o.paths.empty()) {
    parsed.error = "no drawings given: name DXF files or folders that hold them";
    return parsed;
  }
  if (!o.out && !o.list) {
    parsed.error = "no output folder given: --out FOLDER";
    return parsed;
  }
  if (o.script && (o.explode || o.yUp || selectGiven)) {
    parsed.error =
        "--script runs a script of your own on each drawing; it does not go with "
        "--select, --explode, --y-up or --no-y-up";
    return parsed;
  }
  return parsed;
}

std::string batchUsageText() {
  return "Usage: cadbatch [options] PATH... --out FOLDER\n"
         "\n"
         "Exports every drawing under the PATHs (DXF files, or folders searched for .dxf in any\n"
         "letter case) to OBJ files in FOLDER, mirroring their paths: a/b/house.dxf becomes\n"
         "FOLDER/a/b/house.obj. Each drawing runs in a host process apart from the others, so\n"
         "that a damaged drawing costs only itself. A drawing whose OBJ is newer and was made\n"
         "with the same options is skipped, so a batch that was stopped resumes when run again.\n"
         "\n"
         "What each export does:\n"
         "  --select TEXT     the selection, in the selection language (default: all); may be\n"
         "                    given several times, each adds\n"
         "  --explode         first explode every level of block references and every MESH\n"
         "  --y-up, --no-y-up turn Y upwards or not (default: the stored \"Y Up\" setting)\n"
         "  --script FILE     run your own script on each drawing instead; {obj} in it is the\n"
         "                    OBJ path to write, {drawing} the drawing's path\n"
         "  --png             also a picture of the drawing beside each OBJ (house.png, "
         "south-east\n"
         "                    isometric, 1024 x 768), drawn without a display\n"
         "\n"
         "How the batch runs:\n"
         "  --jobs N          drawings at a time (default: the processors cadbatch may use)\n"
         "  --timeout SECONDS time limit of one drawing (default 600)\n"
         "  --memory SIZE     memory limit of one host process, e.g. 4G (default: the machine's\n"
         "                    memory divided by the jobs, at least 2G; 0: no limit)\n"
         "  --force           export drawings that are up to date too\n"
         "  --quiet, -q       print only failures and the summary\n"
         "  --report FILE     write a TSV report: drawing, outcome, meshes, faces, warnings,\n"
         "                    seconds, message\n"
         "  --strict          a drawing without meshes fails the batch\n"
         "  --list            print the drawings the batch would take, one a line, and exit\n"
         "  --shard K/N       take only the K-th of every N drawings (several machines)\n"
         "  --load MODULE     the module to export with (default: the Vantril module installed\n"
         "                    beside cadbatch); may be given several times\n"
         "  --worker PROGRAM  the host program that runs the drawings (default: cadbatch-worker\n"
         "                    beside cadbatch)\n"
         "  --help, --version print and exit\n"
         "\n"
         "Exit status: 0 when no drawing failed, timed out, crashed or was cancelled (a drawing\n"
         "without meshes is reported, not a failure, unless --strict); 1 otherwise; 2 for\n"
         "usage; 130, 143 or 129 when interrupted by Ctrl-C, SIGTERM or SIGHUP (cadbatch ends\n"
         "by that signal).\n";
}

}  // namespace cadbatch
