// Paths of the module's own file and of the files that ship beside it.
#include "module/module_path.h"

#include "platform/mfc/win32.h"

#include <string_view>
#include <vector>

namespace {

// The drive of `path` as _wsplitpath gives it: always empty on this platform, where paths have no
// drive letter, but formatted in so that the paths read the same on every platform.
CString DriveOfPath(const CString& path) {
  char16_t drive[_MAX_DRIVE] = {};
  _wsplitpath(path.GetString(), drive, nullptr, nullptr, nullptr);
  return CString(drive);
}

}  // namespace

CString ModuleFilePath(HINSTANCE instance) {
  // GetModuleFileNameW fills the whole buffer when the path is cut off: grow until it is not.
  // Linux paths may exceed MAX_PATH; none exceeds kLongestPath.
  constexpr size_t kLongestPath = 1 << 16;
  for (size_t size = MAX_PATH; size <= kLongestPath; size *= 2) {
    std::vector<char16_t> buffer(size);
    const DWORD length = GetModuleFileNameW(instance, buffer.data(), static_cast<DWORD>(size));
    if (length == 0) return CString();
    if (length < size) return CString(buffer.data(), static_cast<int>(length));
  }
  return CString();
}

CString DirectoryOfPath(const CString& path) {
  // The directory as _wsplitpath gives it, but never cut: _wsplitpath stops at _MAX_DIR code
  // units, and a module may lie deeper than that.
  const std::u16string_view text(path.GetString(), static_cast<size_t>(path.GetLength()));
  const size_t lastSeparator = text.find_last_of(u'/');
  if (lastSeparator == std::u16string_view::npos) return CString();
  return CString(text.substr(0, lastSeparator + 1));
}

CString MenuPathForModule(const CString& modulePath) {
  CString path;
  path.Format(u"%s%sVantril.mnu", DriveOfPath(modulePath).GetString(),
              DirectoryOfPath(modulePath).GetString());
  return path;
}

CString HelpPathForModule(const CString& modulePath) {
  // One help file serves every host edition.
  CString path;
  path.Format(u"%s%sVantril_%s.chm", DriveOfPath(modulePath).GetString(),
              DirectoryOfPath(modulePath).GetString(), u"Bricscad");
  return path;
}
