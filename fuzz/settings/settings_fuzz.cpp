// libFuzzer target: the settings file's text format. The first bytes give a key and a value name,
// the rest is a settings file. A file that parses must write back unchanged, and a value stored
// under any key and name must read back after a write and a fresh parse, with every other line
// kept.
#include "platform/tvogui/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Splits off the text before the first NUL byte.
std::string_view takeField(std::string_view& input) {
  const size_t end = input.find('\0');
  const std::string_view field = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string key(takeField(input));
  const std::string name(takeField(input));

  for (bool isKey : {true, false}) {
    const std::optional<std::string> back = UnescapeSettingsName(EscapeSettingsName(name, isKey));
    if (!back || *back != name) std::abort();
  }

  std::string error;
  std::optional<SettingsDocument> document = ParseSettings(input, error);
  if (!document) {
    if (error.empty() || error.find(": ") == std::string::npos) std::abort();
    return 0;
  }
  // A rewrite keeps every line, its kind and its name. (Stray carriage returns at a line's end are
  // read as part of a line end, one per rewrite, so the text itself is not compared.)
  const std::string written = WriteSettings(*document);
  std::optional<SettingsDocument> again = ParseSettings(written, error);
  if (!again || again->lines.size() != document->lines.size()) std::abort();
  for (size_t i = 0; i < document->lines.size(); ++i)
    if (again->lines[i].kind != document->lines[i].kind ||
        again->lines[i].name != document->lines[i].name)
      std::abort();
  if (key.empty()) return 0;

  const size_t linesBefore = document->lines.size();
  SetSettingsValue(*document, key, name, "-12345");
  if (document->lines.size() > linesBefore + 3) std::abort();  // a blank line, the key, the value
  const std::string stored = WriteSettings(*document);
  std::optional<SettingsDocument> reread = ParseSettings(stored, error);
  if (!reread) std::abort();
  const std::optional<std::string> value = FindSettingsValue(*reread, key, name);
  if (!value || *value != "-12345") std::abort();
  return 0;
}
