// The list of the shell's built-in commands. Adding one: its file defines
// `constinit const Builtin kNameCommand`, declared and listed here.
#include "cadhost/shell/builtin.h"
#include "platform/text/ascii_text.h"

namespace cadshell {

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

bool builtinTakesFile(std::u16string_view typed) {
  const Builtin* builtin = findBuiltin(commandName(typed));
  return builtin && builtin->fileArgument;
}

}  // namespace cadshell
