// EXPLODE: the user selects entities in the selection language, the runtime explodes them, and
// the command line tells what came of it.
#include "cadhost/runtime/explode.h"
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "platform/text/utf_convert.h"

namespace cadshell {
namespace {

// "3 exploded, 30 entities created, 2 attributes not copied"
std::u16string summary(const cadrt::ExplodeResult& result) {
  std::u16string text = toU16(static_cast<long long>(result.exploded));
  text += u" exploded";
  if (result.exploded > 0)
    appendAll(text, u", ", plural(result.created, u"entity", u"entities"), u" created");
  if (result.attributesSkipped > 0)
    appendAll(text, u", ", plural(result.attributesSkipped, u"attribute", u"attributes"),
              u" not copied");
  return text;
}

// "2 could not be exploded (1 3DFACE, 1 LINE)"
std::u16string notExplodable(const cadrt::ExplodeResult& result) {
  size_t total = 0;
  std::u16string kinds;
  for (const auto& [type, n] : result.notExplodable) {
    total += n;
    appendAll(kinds, kinds.empty() ? u"" : u", ", toU16(static_cast<long long>(n)), u" ",
              ConvertUtf8ToUtf16(type));
  }
  std::u16string text = toU16(static_cast<long long>(total));
  appendAll(text, u" could not be exploded (", kinds, u")");
  return text;
}

void explodeCommand(Shell& shell, const std::vector<std::u16string>&) {
  cadrt::Database* drawing = shell.drawing();
  if (!drawing) {
    shell.error(u"no drawing is open; OPEN FILE opens one");
    return;
  }
  if (shell.moduleCommandRunning()) {
    shell.error(u"EXPLODE cannot run while a module's command runs");
    return;
  }
  CommandLine& commandLine = shell.commandLine();
  const auto ids = shell.select(*drawing, u"Select objects:");
  if (!ids) {
    commandLine.printLine(u"*Cancel*");
    return;
  }
  const cadrt::ExplodeResult result = cadrt::explodeEntities(*drawing, *ids);
  if (result.cancelled) {
    // Ctrl-C: what was made is taken back, and the drawing is as it was.
    commandLine.printLine(u"*Cancel*");
    return;
  }
  for (const std::string& refusal : result.refused)
    shell.error(ConvertUtf8ToUtf16(refusal) + u"; not exploded");
  for (const std::string& warning : result.warnings)
    shell.report({Severity::Warning, ConvertUtf8ToUtf16(warning)});
  commandLine.printLine(summary(result));
  // Selecting what has no parts is no failure: a script may explode `all` safely.
  if (!result.notExplodable.empty()) commandLine.printLine(notExplodable(result));
}

}  // namespace

extern constinit const Builtin kExplodeCommand{
    u"EXPLODE",
    nullptr,
    u"EXPLODE",
    u"replace block references by their entities, meshes by 3D faces",
    0,
    false,
    &explodeCommand};

}  // namespace cadshell
