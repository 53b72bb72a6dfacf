// TVORegistry over the settings file: locked, atomic rewrites that keep everything else.
#include "platform/tvogui/tvo_registry.h"

#include "platform/files/read_file.h"
#include "platform/files/replace_file.h"
#include "platform/tvogui/settings_file.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return "/";
}

std::string ErrnoText(int error) { return std::strerror(error); }

void Report(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

// A settings file holds a few keys: far more than that is no settings file.
constexpr uint64_t kMaxSettingsBytes = 1u << 20;

// Reads the whole file; a missing file is empty text. A folder, a FIFO, a device (a link to
// /dev/zero) or a file past the bound is refused without waiting or reading without end.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  FileReadError refused;
  if (ReadRegularFile(path, kMaxSettingsBytes, text, refused)) return true;
  if (refused.code == ENOENT) return true;
  error = "cannot read '" + path + "': " + refused.reason;
  return false;
}

// Holds an exclusive lock on "<path>.lock" for its lifetime.
class SettingsLock {
 public:
  explicit SettingsLock(const std::string& path) {
    const std::string lockPath = path + ".lock";
    m_fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) {
      m_error = "cannot open '" + lockPath + "': " + ErrnoText(errno);
      return;
    }
    int result;
    do {
      result = flock(m_fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      m_error = "cannot lock '" + lockPath + "': " + ErrnoText(errno);
      close(m_fd);
      m_fd = -1;
    }
  }
  ~SettingsLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  bool held() const { return m_fd >= 0; }
  const std::string& error() const { return m_error; }

 private:
  int m_fd = -1;
  std::string m_error;
};

using Edit = void (*)(SettingsDocument&, const std::string&, const std::string&,
                      const std::string&);

// Reads, edits and atomically rewrites the settings file under the lock. Returns false with a
// diagnostic on stderr when any step fails; the file is then as it was.
bool UpdateSettings(const std::string& key, const std::string& name, const std::string& value,
                    Edit edit) {
  // A settings file that is (or links to) no regular file, a FIFO or /dev/zero, is not written,
  // nor is a lock made beside the link's target.
  FileReadError refused;
  if (!IsMissingOrRegularFile(TVORegistry::SettingsPath(), kMaxSettingsBytes, refused)) {
    Report("settings: error: cannot read '" + TVORegistry::SettingsPath() + "': " + refused.reason +
           "; setting not saved");
    return false;
  }
  const std::string path = ResolveSymbolicLink(TVORegistry::SettingsPath());
  std::string error;
  if (!CreateParentFolders(path, error)) {
    Report("settings: error: " + error + "; setting not saved");
    return false;
  }
  SettingsLock lock(path);
  if (!lock.held()) {
    Report("settings: error: " + lock.error() + "; setting not saved");
    return false;
  }
  std::string text;
  if (!ReadWholeFile(path, text, error)) {
    Report("settings: error: " + error + "; setting not saved");
    return false;
  }
  std::optional<SettingsDocument> document = ParseSettings(text, error);
  if (!document) {
    const std::size_t colon = error.find(": ");
    Report(path + ":" + error.substr(0, colon) + ": error: " + error.substr(colon + 2) +
           "; the file was left as it is and the setting was not saved");
    return false;
  }
  const std::string before = WriteSettings(*document);
  edit(*document, key, name, value);
  const std::string after = WriteSettings(*document);
  if (after == before && after == text) return true;
  // The settings file is private to the user, as its folder is.
  if (!ReplaceFileAtomically(
          path, 0600, [&](int fd) { return WriteAll(fd, after); }, error)) {
    Report("settings: error: " + error + "; setting not saved");
    return false;
  }
  return true;
}

// Says `message` on stderr unless this process said it before: a session that reads a broken file
// at every export hears of it once.
void ReportOnce(const std::string& message) {
  static std::set<std::string> reported;
  if (reported.insert(message).second) Report(message);
}

// The settings as stored. A file that cannot be read or parsed gives nothing, so every value reads
// as its default; that is said (once) rather than passed over.
std::optional<SettingsDocument> ReadSettings() {
  const std::string path = TVORegistry::SettingsPath();
  std::string text;
  std::string error;
  if (!ReadWholeFile(path, text, error)) {
    ReportOnce("settings: warning: " + error + "; the default values are used");
    return std::nullopt;
  }
  std::optional<SettingsDocument> document = ParseSettings(text, error);
  if (!document) {
    const std::size_t colon = error.find(": ");
    ReportOnce(path + ":" + error.substr(0, colon) + ": warning: " + error.substr(colon + 2) +
               "; the default values are used");
  }
  return document;
}

}  // namespace

TVORegistry::TVORegistry() = default;
TVORegistry::~TVORegistry() = default;

std::string TVORegistry::SettingsPath() {
  if (const char* explicitPath = std::getenv("VANTRIL_REGISTRY");
      explicitPath != nullptr && *explicitPath != 0) {
    std::string path = explicitPath;
    if (!path.starts_with('/')) {
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
    }
    return path;
  }
  // The XDG base directory rules ignore a relative XDG_CONFIG_HOME.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
    return std::string(config) + "/vantril/registry.ini";
  std::string home = HomeDirectory();
  if (home.ends_with('/')) home.pop_back();
  return home + "/.config/vantril/registry.ini";
}

int TVORegistry::SetKey(CString key, int create) {
  m_key = key;
  m_keySelected = false;
  if (key.IsEmpty()) return 0;
  // A created key appears in the file with its first value; an empty key holds nothing to read.
  if (create != 0) {
    m_keySelected = true;
    return 1;
  }
  std::optional<SettingsDocument> document = ReadSettings();
  m_keySelected = document && HasSettingsKey(*document, key.ToUtf8());
  return m_keySelected ? 1 : 0;
}

int TVORegistry::ReadInt(CString name, int def) {
  if (!m_keySelected) return def;
  std::optional<SettingsDocument> document = ReadSettings();
  if (!document) return def;
  std::optional<std::string> text = FindSettingsValue(*document, m_key.ToUtf8(), name.ToUtf8());
  if (!text) return def;
  int value = 0;
  const char* first = text->data();
  const char* last = text->data() + text->size();
  if (first != last && *first == '+') ++first;
  const auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return def;
  return value;
}

int TVORegistry::WriteInt(CString name, int value) {
  if (!m_keySelected) return 0;
  const bool written =
      UpdateSettings(m_key.ToUtf8(), name.ToUtf8(), std::to_string(value),
                     [](SettingsDocument& d, const std::string& k, const std::string& n,
                        const std::string& v) { SetSettingsValue(d, k, n, v); });
  return written ? 1 : 0;
}
