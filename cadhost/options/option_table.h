// A program's command-line options as one table: each row names an option, its value, its help
// and what the value is, and says what it does. Parsing, --help, the man page and the bash
// completion are all made from the table, so an option is written once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cadoptions {

// What an option's value (or an operand) is, for completion: a word of `choices`, a file of some
// kind, or text that cannot be completed.
enum class ValueKind {
  Text,     // free text or a number
  Choice,   // one of the row's choices
  Drawing,  // a drawing: .dxf or .dwg
  Script,   // a script: .scr
  Module,   // a module: .drx
  File,     // any file
  Folder,   // a folder
  DrawingOrFolder,
  Program,  // a program to run
};

// What a row does with its value (empty for a flag): returns the error, empty when accepted, such
// as "option '--jobs' takes a number from 1 to 256, not '0'".
using OptionAction = std::function<std::string(const std::string& value)>;

// A row, written with the makers below:
//   valued("--load", "MODULE", ValueKind::Module, "load a module", appendValue(o.modules))
//   flag("--quiet", "print only failures", setFlag(o.quiet)).alsoAs("-q")
struct Option {
  std::string name;                  // "--jobs"
  std::string shortName;             // "-j", or empty
  std::string value;                 // what help calls the value, "N"; empty for a flag
  ValueKind kind = ValueKind::Text;  // what the value is
  std::vector<std::string> choices;  // the words a ValueKind::Choice takes
  std::string help;                  // a sentence or two, wrapped where it is printed
  OptionAction apply;                // takes the option

  // The row with a short name as well.
  Option alsoAs(std::string shortName) &&;
};

// A row without a value, one with a value of `kind`, one whose value is one of `choices`.
Option flag(std::string name, std::string help, OptionAction apply);
Option valued(std::string name, std::string value, ValueKind kind, std::string help,
              OptionAction apply);
Option choice(std::string name, std::string value, std::vector<std::string> choices,
              std::string help, OptionAction apply);

// What most rows do: raise a flag, keep a value, add a value to a list.
OptionAction setFlag(bool& flag);
OptionAction setValue(std::optional<std::string>& value);
OptionAction appendValue(std::vector<std::string>& values);

// The rows every program has: --help (-h) and --version.
Option helpOption(bool& showHelp);
Option versionOption(bool& showVersion);

struct OptionGroup {
  std::string heading;  // "Options:" or "How the batch runs:"
  std::vector<Option> options;
};

struct ProgramOptions {
  std::string program;      // "cadbatch"
  std::string synopsis;     // what follows the name in "Usage:": "[options] PATH... --out FOLDER"
  std::string summary;      // what the program is, in a few words, for the man page's NAME
  std::string description;  // paragraphs after "Usage:", wrapped as printed
  std::vector<OptionGroup> groups;
  std::string notes;  // paragraphs after the options in --help, wrapped as printed; may be empty
  // The exit statuses in short, last in --help; the manual page has the README's whole table.
  std::string exitStatusSummary;
  ValueKind operandKind = ValueKind::Drawing;  // what a non-option argument is
  // Takes a non-option argument (also everything after "--"); returns the error, empty when
  // accepted.
  std::function<std::string(const std::string& operand)> operand;
};

// Runs `table`'s rows for argv[1..]: "--opt VALUE" and "--opt=VALUE" (a short name takes its
// value from the next argument), "--" ends the options, "-" is an operand. Returns the first
// error, empty when every argument was taken.
std::string parseArguments(const ProgramOptions& table, const std::vector<std::string>& args);

// What --help prints: "Usage:", the description, the groups of options with their help, the
// notes, the exit statuses.
std::string usageText(const ProgramOptions& table);

// "--jobs N" or "--quiet, -q": an option as help shows it.
std::string optionLabel(const Option& option);

// The row named `name` (long or short), or null.
const Option* findOption(const ProgramOptions& table, const std::string& name);

// The version of the programs and of their package.
const char* programVersion();

}  // namespace cadoptions
