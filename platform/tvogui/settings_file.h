// The text format of the settings file: "[key]" sections and "name=value" lines, kept line by
// line so that a rewrite changes nothing but the value written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Names are UTF-8. In the file a name is written as it is, except that "%", control characters,
// "]" (in a key) and "=" (in a value name), and spaces or a ";", "#" or "[" where they would
// change the line's meaning, are written as "%XX" (the byte in hex).
struct SettingsLine {
  enum class Kind { Other, Key, Value };
  Kind kind = Kind::Other;  // Other: blank or comment line, kept as it is
  std::string text;         // the line as in the file, without its line feed
  std::string name;         // Key: the key; Value: the value name (unescaped)
  std::string value;        // Value: the text after "=", trimmed
};

struct SettingsDocument {
  std::vector<SettingsLine> lines;
};

// Parses `text`; on failure returns nullopt and sets `error` to "<line>: <what>" (1-based line).
std::optional<SettingsDocument> ParseSettings(std::string_view text, std::string& error);
std::string WriteSettings(const SettingsDocument& document);

// Keys and value names compare ignoring the case of ASCII letters.
bool HasSettingsKey(const SettingsDocument& document, std::string_view key);
// The value text of `name` under `key`: the first such line; nullopt when there is none.
std::optional<std::string> FindSettingsValue(const SettingsDocument& document, std::string_view key,
                                             std::string_view name);
// Adds `key` at the end when it is not there.
void AddSettingsKey(SettingsDocument& document, std::string_view key);
// Replaces the first value `name` under `key`, or adds it at the end of the key's first section
// (adding the key when needed).
void SetSettingsValue(SettingsDocument& document, std::string_view key, std::string_view name,
                      std::string_view value);

std::string EscapeSettingsName(std::string_view name, bool isKey);
// nullopt for a malformed "%" escape.
std::optional<std::string> UnescapeSettingsName(std::string_view text);
