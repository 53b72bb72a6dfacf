// Paths of the module's own file and of the files that ship beside it.
#pragma once

#include "platform/mfc/afx.h"

// Full path of the shared object loaded at `instance`, whatever the current directory; a path
// longer than MAX_PATH is read whole. Empty when the handle names no loaded file.
CString ModuleFilePath(HINSTANCE instance);

// The directory of `path` with its trailing separator: "/opt/v/" for "/opt/v/m.drx", "/" for
// "/m.drx", empty for a bare file name. Never cut, however deep the directory.
CString DirectoryOfPath(const CString& path);

// The menu file and the help file beside a module file.
CString MenuPathForModule(const CString& modulePath);
CString HelpPathForModule(const CString& modulePath);
