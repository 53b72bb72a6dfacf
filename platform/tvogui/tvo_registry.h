// TVORegistry: the maker's per-user settings store, a readable text file under the XDG config
// directory that stands in for the registry.
#pragma once

#include "platform/mfc/cstring.h"

#include <string>

// Settings as integer values under keys ("Software\TELVANO\Vantril for IntelliCAD"). Key and
// value names compare ignoring the case of ASCII letters, as registry names do.
//
// The file is $VANTRIL_REGISTRY when that is set and not empty, else
// $XDG_CONFIG_HOME/vantril/registry.ini (XDG_CONFIG_HOME absolute), else
// ~/.config/vantril/registry.ini. A missing file or value reads as the default. Every write takes
// an exclusive lock (flock on "<file>.lock" beside it), reads the file, writes a temporary file in
// the same directory, flushes it to disk and renames it over the file, keeping every other key,
// value and comment. A file that cannot be parsed is never rewritten: the write fails. A file that
// cannot be read or parsed reads as defaults, and says so on stderr once per process.
class TVORegistry {
 public:
  TVORegistry();
  ~TVORegistry();

  // Selects `key` for the reads and writes that follow. With `create` non-zero a missing key is
  // created (it appears in the file with its first value) and the result is 1; otherwise the
  // result is 1 when the key is in the file and 0 (nothing selected) when it is not.
  int SetKey(CString key, int create);
  // The value `name` of the selected key, or `def` when it, the key or the file is missing or the
  // value is not an integer.
  int ReadInt(CString name, int def);
  // Stores `value` as `name` under the selected key. Returns 1 when it is on disk, 0 when no key
  // is selected or the file could not be read, parsed or replaced.
  int WriteInt(CString name, int value);

  // The settings file in use.
  static std::string SettingsPath();

 private:
  CString m_key;
  bool m_keySelected = false;
};
