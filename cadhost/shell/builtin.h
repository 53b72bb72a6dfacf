// The shell's built-in commands: what each is called, what HELP says of it, what it takes, and
// the function that runs it. Each built-in lives in a file of its own (open_command.cpp, ...) and
// is listed once, in builtins.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cadshell {

class Shell;

struct Builtin {
  const char16_t* name;
  const char16_t* alias;  // may be null
  const char16_t* synopsis;
  const char16_t* description;
  size_t maxArgs;
  // Its first argument is a file name: Tab completes file names there, on the command line and
  // at the prompt that asks for it.
  bool fileArgument;
  // Runs it with the words given on its line (at most maxArgs); arguments not given are asked for
  // through Shell::argument.
  void (*run)(Shell& shell, const std::vector<std::u16string>& args);
  // It may run inside another command, typed at that command's prompt with a leading
  // apostrophe ("'ZOOM E" at "Select objects:"), as CAD programs run view commands.
  bool transparent = false;
};

// The built-ins, in the order HELP lists them.
std::span<const Builtin* const> builtins();
// The built-in of this name or alias (any case), or null. `name` is bare (see commandName).
const Builtin* findBuiltin(std::u16string_view name);
// Whether Tab after the command word `typed` (as typed, "_open" too) completes a file name.
bool builtinTakesFile(std::u16string_view typed);

// A command name as typed: "_Vantril" runs Vantril, as a CAD program takes the English name of a
// command in any language. A lone "_" is no prefix.
template <typename Char>
std::basic_string_view<Char> commandName(std::basic_string_view<Char> word) {
  if (word.size() > 1 && word[0] == Char('_')) word.remove_prefix(1);
  return word;
}

// What Tab completes of the command word `typed` (UTF-8): the names it begins, in any case, and
// the "_" typed before them, kept (a lone "_" begins every name).
struct CommandCompletion {
  std::string prefix;
  std::vector<std::string> names;  // in the order of `names`
};
CommandCompletion completeCommandName(std::string_view typed,
                                      const std::vector<std::string>& names);

}  // namespace cadshell
