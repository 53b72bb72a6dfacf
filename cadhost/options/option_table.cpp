// Parsing and --help from a program's option table.
#include "cadhost/options/option_table.h"

#include <sstream>

namespace cadoptions {
namespace {

constexpr size_t kHelpColumn = 20;  // where the help of an option starts
constexpr size_t kLineWidth = 79;

// `text` as lines of at most `width` characters, words kept whole.
std::vector<std::string> wrapWords(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  // Extraction splits at any whitespace, so line breaks and repeated spaces in the text do not
  // survive.
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    // The 1 is the joining space. A word longer than `width` is not split: it gets a line of its
    // own that exceeds the limit, and the test for an empty line keeps a blank line from being
    // pushed before it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void appendParagraphs(std::string& out, const std::string& text) {
  if (text.empty()) return;
  // Puts a blank line before the text, and below ends it with a newline only if it has none, so
  // table texts may be written either way.
  out += "\n" + text;
  if (text.back() != '\n') out += "\n";
}

}  // namespace

OptionAction setFlag(bool& flag) {
  // The action holds a reference, as do those of setValue and appendValue, so the variable must
  // outlive the table and every copy of the row.
  return [&flag](const std::string&) {
    flag = true;
    return std::string();
  };
}

OptionAction setValue(std::optional<std::string>& value) {
  return [&value](const std::string& given) {
    // A repeated option replaces the earlier value. "--opt=" stores an empty string, which differs
    // from the unset optional of an option not given.
    value = given;
    return std::string();
  };
}

OptionAction appendValue(std::vector<std::string>& values) {
  return [&values](const std::string& given) {
    values.push_back(given);
    return std::string();
  };
}

// Callable only on a temporary such as the makers return, so the row is moved through the chain
// and not copied.
Option Option::alsoAs(std::string alias) && {
  shortName = std::move(alias);
  return std::move(*this);
}

Option flag(std::string name, std::string help, OptionAction apply) {
  // The empty third field is what makes the row a flag: parseArguments and optionLabel test that
  // string and not the kind, so a row that takes a value must name it.
  return {std::move(name), "", "", ValueKind::Text, {}, std::move(help), std::move(apply)};
}

Option valued(std::string name, std::string value, ValueKind kind, std::string help,
              OptionAction apply) {
  return {std::move(name), "", std::move(value), kind, {}, std::move(help), std::move(apply)};
}

Option choice(std::string name, std::string value, std::vector<std::string> choices,
              std::string help, OptionAction apply) {
  // parseArguments does not compare the given word with `choices`, so turning down a wrong word
  // falls to `apply`.
  return {
      std::move(name), "", std::move(value), ValueKind::Choice, std::move(choices), std::move(help),
      std::move(apply)};
}

Option helpOption(bool& showHelp) {
  return flag("--help", "show this text and exit", setFlag(showHelp)).alsoAs("-h");
}

Option versionOption(bool& showVersion) {
  return flag("--version", "show the version and exit", setFlag(showVersion));
}

const Option* findOption(const ProgramOptions& table, const std::string& name) {
  // The first match in table order wins. The result points into `table`, so it is valid only while
  // the table lives and its rows stay in place.
  for (const OptionGroup& group : table.groups)
    for (const Option& option : group.options)
      if (option.name == name || (!option.shortName.empty() && option.shortName == name))
        return &option;
  return nullptr;
}

std::string parseArguments(const ProgramOptions& table, const std::vector<std::string>& args) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The empty check must precede arg[0]. Operands go to table.operand, which has to be set,
    // since calling an empty std::function throws.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (std::string error = table.operand(arg); !error.empty()) return error;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool valueInline = false;
    // Splits at the first "=", so "--out=a=b" gives "--out" and "a=b". A short option is not
    // split: "-j=4" is looked up whole.
    if (const auto eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      valueInline = true;
    }
    const Option* option = findOption(table, name);
    if (option == nullptr) return "unknown option '" + arg + "'";
    if (option->value.empty()) {
      // Tests for the "=" and not for a value, so "--quiet=" is refused too.
      if (valueInline) return "option '" + name + "' takes no value";
    } else if (!valueInline) {
      if (i + 1 == args.size()) return "option '" + name + "' needs a value";
      // The next argument is taken whatever it looks like, even "--" or another option's name, and
      // the increment keeps it from being parsed again.
      value = args[++i];
    }
    // Rows act as they are met, so those before a failing argument have already taken effect when
    // the error is returned.
    if (std::string error = option->apply(value); !error.empty()) return error;
  }
  return "";
}

std::string optionLabel(const Option& option) {
  std::string label = option.name;
  if (!option.shortName.empty()) label += ", " + option.shortName;
  if (!option.value.empty()) label += " " + option.value;
  return label;
}

std::string usageText(const ProgramOptions& table) {
  std::string out = "Usage: " + table.program + " " + table.synopsis + "\n";
  appendParagraphs(out, table.description);
  for (const OptionGroup& group : table.groups) {
    out += "\n" + group.heading + "\n";
    for (const Option& option : group.options) {
      std::string line = "  " + optionLabel(option);
      // At least one space must separate label and help. With the indent, a line of 19 characters
      // still shares its row with the help, while one of 20 is printed alone.
      if (line.size() + 1 > kHelpColumn) {
        out += line + "\n";
        line.clear();
      }
      for (const std::string& helpLine : wrapWords(option.help, kLineWidth - kHelpColumn)) {
        // Pads the label on the first line, and on later ones the emptied string, so all help text
        // starts in the same column.
        line.resize(kHelpColumn, ' ');
        out += line + helpLine + "\n";
        line.clear();
      }
    }
  }
  appendParagraphs(out, table.notes);
  appendParagraphs(out, table.exitStatusSummary);
  return out;
}

const char* programVersion() { return VANTRIL_VERSION; }

}  // namespace cadoptions
