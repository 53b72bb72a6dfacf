// Paths of the module's own file and of the files that ship beside it.
#include "module/module_path.h"

#include <string_view>
#include <vector>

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
  // Drive (none on this platform) and directory as _wsplitpath gives them, but never cut:
  // _wsplitpath stops at _MAX_DIR code units, and a module may lie deeper than that.
  const std::u16string_view text(path.GetString(), static_cast<size_t>(path.GetLength()));
  const size_t lastSeparator = text.find_last_of(u'/');
  if (lastSeparator == std::u16string_view::npos) return CString();
  return CString(text.substr(0, lastSeparator + 1));
}

CString MenuPathForModule(const CString& modulePath) {
  CString path;
  path.Format(u"%sVantril.mnu", DirectoryOfPath(modulePath).GetString());
  return path;
}

CString HelpPathForModule(const CString& modulePath) {
  // One help file serves every host edition.
  CString path;
  path.Format(u"%sVantril_%s.chm", DirectoryOfPath(modulePath).GetString(), u"Bricscad");
  return path;
}
