// The list of the shell's built-in commands. Adding one: its file defines
// `constinit const Builtin kNameCommand`, declared and listed here.
#include "cadhost/shell/builtin.h"
#include "platform/text/ascii_text.h"

namespace cadshell {

// Keeps the one table of built-in commands and answers questions about it: which command a name or
// alias means, whether its argument is a file, and which names a typed beginning fits. The
// commands are defined elsewhere and only pointed to here. Lookups walk the table from the top, so
// the first match wins if two entries share a name. Completion works on the list of names its
// caller passes, not on the table.
extern const Builtin kOpenCommand, kListCommand, kMenuCommand, kMenuLoadCommand, kSetVarCommand,
    kGetVarCommand, kLoadCommand, kUnloadCommand, kExplodeCommand, kObjOutCommand, kPngOutCommand,
    kVpointCommand, kViewCommand, kZoomCommand, kScriptCommand, kHelpCommand, kQuitCommand,
    kLayerCommand;

namespace {

constinit const Builtin* const kBuiltins[] = {
    &kOpenCommand,   &kListCommand,   &kMenuCommand,   &kMenuLoadCommand, &kSetVarCommand,
    &kGetVarCommand, &kLoadCommand,   &kUnloadCommand, &kExplodeCommand,  &kObjOutCommand,
    &kPngOutCommand, &kVpointCommand, &kViewCommand,   &kZoomCommand,     &kLayerCommand,
    &kScriptCommand, &kHelpCommand,   &kQuitCommand,
};

}  // namespace

std::span<const Builtin* const> builtins() { return kBuiltins; }

const Builtin* findBuiltin(std::u16string_view name) {
  for (const Builtin* builtin : builtins()) {
    if (EqualsIgnoringAsciiCase(name, builtin->name) ||
        (builtin->alias && EqualsIgnoringAsciiCase(name, builtin->alias))) {
      return builtin;
    }
  }
  return nullptr;
}

// Takes off a leading underscore first, since findBuiltin compares bare names; an unknown word
// gives false.
bool builtinTakesFile(std::u16string_view typed) {
  const Builtin* builtin = findBuiltin(commandName(typed));
  return builtin && builtin->fileArgument;
}

CommandCompletion completeCommandName(std::string_view typed,
                                      const std::vector<std::string>& names) {
  // commandName leaves a lone "_" as it is, so it is emptied here; an empty start then matches
  // every name.
  const std::string_view bare = typed == "_" ? std::string_view() : commandName(typed);
  CommandCompletion completion;
  // The bare word is shorter only when an underscore was taken off: "_op" gives the prefix "_" and
  // the start "op".
  if (bare.size() < typed.size()) completion.prefix.push_back('_');
  const std::string start = ToLowerAscii(bare);
  for (const std::string& name : names)
    if (ToLowerAscii(name).starts_with(start)) completion.names.push_back(name);
  return completion;
}

}  // namespace cadshell
