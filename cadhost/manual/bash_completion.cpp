// A program's bash completion script from its option table.
#include "cadhost/manual/bash_completion.h"

#include <map>

namespace cadmanual {
namespace {

using cadoptions::ValueKind;

// What completes a value of this kind, in bash-completion's own functions.
std::string completer(ValueKind kind) {
  switch (kind) {
    case ValueKind::Drawing:
    case ValueKind::DrawingOrFolder:
      return "_filedir '@(dxf|dwg)'";  // folders too, on the way to a drawing
    case ValueKind::Script:
      return "_filedir scr";
    case ValueKind::Module:
      return "_filedir drx";
    case ValueKind::File:
    case ValueKind::Program:
      return "_filedir";
    case ValueKind::Folder:
      return "_filedir -d";
    case ValueKind::Choice:
    case ValueKind::Text:
      break;
  }
  return "";  // nothing to offer: a number or free text
}

// A bash function name from the program's: cadhost-gui gives _cadhost_gui.
std::string functionName(const std::string& program) {
  std::string name = "_" + program;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// Single-quoted for bash.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string bashCompletion(const cadoptions::ProgramOptions& table) {
  const std::string function = functionName(table.program);
  // One case a way of completing a value, with the options that take it.
  std::map<std::string, std::string> valueCases;
  std::string options;
  for (const cadoptions::OptionGroup& group : table.groups) {
    for (const cadoptions::Option& option : group.options) {
      const bool valued = !option.value.empty();
      options += (options.empty() ? "" : " ") + option.name + (valued ? "=" : "");
      if (!option.shortName.empty()) options += " " + option.shortName;
      if (!valued) continue;
      std::string action;
      if (option.kind == ValueKind::Choice) {
        std::string words;
        for (const std::string& choice : option.choices)
          words += (words.empty() ? "" : " ") + choice;
        action = "COMPREPLY=($(compgen -W " + quoted(words) + " -- \"$cur\"))";
      } else {
        action = completer(option.kind);
      }
      std::string& names = valueCases[action];
      names += (names.empty() ? "" : "|") + option.name;
      if (!option.shortName.empty()) names += "|" + option.shortName;
    }
  }
  std::string out;
  out += "# bash completion for " + table.program +
         ", made from its option table at build time     -*- shell-script -*-\n\n";
  out += function + "()\n{\n";
  out += "    local cur prev words cword split\n";
  out += "    _init_completion -s || return\n\n";
  out += "    case $prev in\n";
  for (const auto& [action, names] : valueCases) {
    out += "        " + names + ")\n";
    if (!action.empty()) out += "            " + action + "\n";
    out += "            return\n            ;;\n";
  }
  out += "    esac\n\n";
  out += "    $split && return\n\n";
  out += "    if [[ $cur == -* ]]; then\n";
  out += "        COMPREPLY=($(compgen -W " + quoted(options) + " -- \"$cur\"))\n";
  out += "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n";
  out += "        return\n";
  out += "    fi\n\n";
  const std::string operand = completer(table.operandKind);
  out += "    " + (operand.empty() ? std::string(":") : operand) + "\n";
  out += "} &&\n    complete -F " + function + " " + table.program + "\n\n";
  out += "# ex: filetype=sh\n";
  return out;
}

}  // namespace cadmanual
