// The text format of the settings file.
#include "platform/tvogui/settings_file.h"

#include "platform/text/ascii_text.h"

#include <cstdio>

namespace {

// Turns the settings text into a list of classified lines and back, and finds or edits values in
// that list. Parsing keeps each line's text beside its decoded name and value: lookups compare the
// decoded fields, while writing joins only the texts, so an edit has to change both together. No
// index is kept; lookups scan the lines in file order, so an inserted line needs no other update.
// Escaping makes a name survive the parser's trimming and its search for "]" or "=", and
// unescaping undoes it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The index just past the section that starts at line `keyLine` (the next key line or the end).
std::size_t SectionEnd(const SettingsDocument& document, std::size_t keyLine) {
  // The key line itself has kind Key, so a scan starting there would stop at once and make each
  // section look empty.
  std::size_t i = keyLine + 1;
  while (i < document.lines.size() && document.lines[i].kind != SettingsLine::Kind::Key) ++i;
  return i;
}

// The first line `name` = value in any section `key`, in file order (a key may stand twice).
std::optional<std::size_t> FindValueLine(const SettingsDocument& document, std::string_view key,
                                         std::string_view name) {
  // A matching section without the name does not end the search: the scan goes on to later
  // sections with the same key.
  for (std::size_t k = 0; k < document.lines.size(); ++k) {
    const SettingsLine& keyLine = document.lines[k];
    if (keyLine.kind != SettingsLine::Kind::Key || !EqualsIgnoringAsciiCase(keyLine.name, key))
      continue;
    const std::size_t end = SectionEnd(document, k);
    for (std::size_t i = k + 1; i < end; ++i)
      if (document.lines[i].kind == SettingsLine::Kind::Value &&
          EqualsIgnoringAsciiCase(document.lines[i].name, name))
        return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKeyLine(const SettingsDocument& document, std::string_view key) {
  for (std::size_t i = 0; i < document.lines.size(); ++i)
    if (document.lines[i].kind == SettingsLine::Kind::Key &&
        EqualsIgnoringAsciiCase(document.lines[i].name, key))
      return i;
  return std::nullopt;
}

}  // namespace

std::string EscapeSettingsName(std::string_view name, bool isKey) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // As a signed char, a UTF-8 byte such as 0xC3 would be negative, pass the test below 0x20 and
    // be escaped like a control character.
    const auto byte = static_cast<unsigned char>(name[i]);
    // The parser trims value names, so a space at either end would be lost; " a b" becomes "%20a
    // b", its inner space kept.
    const bool edge = i == 0 || i + 1 == name.size();
    bool escape = byte < 0x20 || byte == 0x7F || byte == '%';
    if (isKey && byte == ']') escape = true;
    if (!isKey && byte == '=') escape = true;
    if (edge && (byte == ' ' || byte == '\t')) escape = true;
    // At the start of a line these would make the parser take the value for a comment or a key
    // line; further in they are harmless.
    if (!isKey && i == 0 && (byte == ';' || byte == '#' || byte == '[')) escape = true;
    if (escape) {
      // Room for "%", two hex digits and the terminating null: "=" is 0x3D and gives "%3D".
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

std::optional<std::string> UnescapeSettingsName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must be there: in "a%4" the "%" is at 1, and 1 + 2 >= 3 refuses it.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%41" the digits 4 and 1 give 4 * 16 + 1 = 65, "A".
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<SettingsDocument> ParseSettings(std::string_view text, std::string& error) {
  SettingsDocument document;
  // A byte order mark from an editor is not part of the first line.
  const bool hasByteOrderMark = text.starts_with("\xEF\xBB\xBF");
  if (hasByteOrderMark) text.remove_prefix(3);
  bool inKey = false;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed ends with the text; start then passes the size and the loop
    // stops. A final line feed adds no empty line.
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    SettingsLine line;
    line.text = std::string(raw);
    const std::string_view trimmed = TrimAsciiSpace(raw);
    auto fail = [&](const char* what) {
      error = std::to_string(lineNumber) + ": " + what;
      return std::nullopt;
    };
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
      line.kind = SettingsLine::Kind::Other;
    } else if (trimmed.front() == '[') {
      if (trimmed.size() < 2 || trimmed.back() != ']')
        return fail("a key line must end with \"]\"");
      const std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
      // Tested before unescaping, so a "]" that belongs to the name is accepted as "%5D".
      if (inner.find(']') != std::string_view::npos) return fail("\"]\" inside a key name");
      std::optional<std::string> name = UnescapeSettingsName(inner);
      if (!name) return fail("malformed \"%\" escape in a key name");
      if (name->empty()) return fail("empty key name");
      line.kind = SettingsLine::Kind::Key;
      line.name = std::move(*name);
      inKey = true;
    } else {
      // The first "=" divides the line, so "a=b=c" is the name "a" with the value "b=c"; a "="
      // within a name is stored as "%3D".
      const std::size_t equals = trimmed.find('=');
      if (equals == std::string_view::npos) return fail("expected \"[key]\" or \"name=value\"");
      if (!inKey) return fail("a value before the first \"[key]\"");
      std::optional<std::string> name =
          UnescapeSettingsName(TrimAsciiSpace(trimmed.substr(0, equals)));
      if (!name) return fail("malformed \"%\" escape in a value name");
      line.kind = SettingsLine::Kind::Value;
      line.name = std::move(*name);
      line.value = std::string(TrimAsciiSpace(trimmed.substr(equals + 1)));
    }
    document.lines.push_back(std::move(line));
  }
  // Only the text gets the mark back, so that writing reproduces it while the first line's decoded
  // name stays free of it.
  if (hasByteOrderMark && !document.lines.empty())
    document.lines.front().text.insert(0, "\xEF\xBB\xBF");
  return document;
}

std::string WriteSettings(const SettingsDocument& document) {
  std::string out;
  for (const SettingsLine& line : document.lines) {
    out += line.text;
    out += '\n';
  }
  return out;
}

bool HasSettingsKey(const SettingsDocument& document, std::string_view key) {
  return FindKeyLine(document, key).has_value();
}

std::optional<std::string> FindSettingsValue(const SettingsDocument& document, std::string_view key,
                                             std::string_view name) {
  const std::optional<std::size_t> line = FindValueLine(document, key, name);
  if (!line) return std::nullopt;
  return document.lines[*line].value;
}

void AddSettingsKey(SettingsDocument& document, std::string_view key) {
  if (HasSettingsKey(document, key)) return;
  // One blank line sets the new section apart, unless the document is empty or already ends in a
  // blank line.
  if (!document.lines.empty() && !TrimAsciiSpace(document.lines.back().text).empty())
    document.lines.push_back({SettingsLine::Kind::Other, "", "", ""});
  // Built by appending: g++ 12 warns falsely (-Wrestrict) on "literal" + temporary string.
  std::string text = "[";
  text.append(EscapeSettingsName(key, true)).append("]");
  document.lines.push_back({SettingsLine::Kind::Key, std::move(text), std::string(key), ""});
}

void SetSettingsValue(SettingsDocument& document, std::string_view key, std::string_view name,
                      std::string_view value) {
  // An existing value keeps its place and the spelling of its name.
  if (const std::optional<std::size_t> found = FindValueLine(document, key, name)) {
    SettingsLine& existing = document.lines[*found];
    // The stored name is unescaped, so it is escaped again here; text and value change together,
    // or a later lookup and the written file would differ.
    existing.text = EscapeSettingsName(existing.name, false) + "=" + std::string(value);
    existing.value = std::string(value);
    return;
  }
  SettingsLine line{SettingsLine::Kind::Value,
                    EscapeSettingsName(name, false) + "=" + std::string(value), std::string(name),
                    std::string(value)};
  AddSettingsKey(document, key);
  // The dereference relies on AddSettingsKey just before: the key is now present, whether found or
  // appended.
  const std::size_t keyLine = *FindKeyLine(document, key);
  // With "[a]", "x=1", a blank line and "[b]", the section ends at 3 and the loop below moves back
  // to 2, right after "x=1".
  std::size_t insertAt = SectionEnd(document, keyLine);
  // Before the blank lines that separate this section from the next.
  while (insertAt > keyLine + 1 && document.lines[insertAt - 1].kind == SettingsLine::Kind::Other &&
         TrimAsciiSpace(document.lines[insertAt - 1].text).empty())
    --insertAt;
  document.lines.insert(document.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                        std::move(line));
}
