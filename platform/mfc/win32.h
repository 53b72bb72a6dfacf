// The Win32 and C run-time calls the module makes: message boxes, opening documents, the module's
// file name, and the wide-text helpers of the C run time.
#pragma once

#include "platform/mfc/win_types.h"

#include <cstdarg>
#include <cstddef>
#include <type_traits>

// Shows a message box through the presenter; returns the button chosen (IDOK, IDCANCEL, IDYES,
// ...). `owner` may be null; null text and caption are empty. With no presenter installed the
// text goes to stderr and the result is the box's cancel answer (IDOK for MB_OK).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Opens `file` with the desktop's opener (xdg-open, or the program named by $VANTRIL_OPENER),
// through the presenter. `verb` null or u"open". A relative `file` is taken against `directory`
// (or the current directory when that is null or empty); `parameters` are ignored for documents.
// Returns a value above 32 on success; ERROR_FILE_NOT_FOUND (2) when the file does not exist;
// SE_ERR_NOASSOC (31) for an unknown verb or when no program opens the file. Never uses a shell.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand);

// Writes the absolute path of the module loaded at `module` (the executable for null) into
// `buffer` of `size` code units, terminated. Returns the length written without the terminator;
// `size` when the path was cut to fit; 0 for an unknown handle (or size 0).
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Component sizes for _wsplitpath, terminator included.
constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;

// Splits `path` into drive (always empty here), directory (up to and including the last "/"),
// file name and extension (from the last "." of the last component, dot included). Any output may
// be null; each is written, terminated, to at most its _MAX_* size (longer parts are cut).
void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
                 char16_t* ext);

// The leading decimal integer of `text`: leading white space skipped, optional sign, digits up to
// the first other character; 0 when there are none or `text` is null; clamped to the int range.
int _wtoi(const char16_t* text);

// Formats into `buffer` of `count` code units (see FormatWideV); the result is always terminated
// and cut to fit. Returns the length written, or -1 when it was cut (or count is 0).
int _vsnwprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, va_list args);
int swprintf_s(char16_t* buffer, std::size_t count, const char16_t* format, ...);

// Formats into `buffer` and returns the length written. Into an array the result is cut to the
// array's size (returns -1 when cut); through a bare pointer the caller guarantees room for the
// whole result and its terminator. Both are templates so that an array picks the bounded form.
int _vswprintf_unbounded(char16_t* buffer, const char16_t* format, va_list args);
template <typename Pointer>
requires std::is_same_v<Pointer, char16_t*>
int _swprintf(Pointer buffer, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = _vswprintf_unbounded(buffer, format, args);
  va_end(args);
  return written;
}
template <std::size_t N>
int _swprintf(char16_t (&buffer)[N], const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = _vsnwprintf_s(buffer, N, format, args);
  va_end(args);
  return written;
}
