// Malformed UTF-8 and what it reads as: each maximal subpart of an ill-formed sequence (a lead
// byte with the continuation bytes that can still follow it) is one U+FFFD, every other bad byte
// one U+FFFD of its own. Tests of the reader and of the shell share the table, since a name read
// from a drawing must be found again when its bytes are typed.
#pragma once

#include <string>

namespace testsupport {

struct MalformedUtf8 {
  const char* name;
  std::string bytes;
  std::u16string text;
};

inline const MalformedUtf8 kMalformedUtf8[] = {
    {"overlong three-byte NUL", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong two-byte NUL", "\xC0\x80", u"\uFFFD\uFFFD"},
    {"overlong two-byte 7F", "\xC1\xBF", u"\uFFFD\uFFFD"},
    {"overlong four-byte", "\xF0\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"stray continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"FE and FF", "\xFE\xFF", u"\uFFFD\uFFFD"},
    {"cut-off three-byte sequence then ASCII", "\xE2\x82x", u"\uFFFDx"},
    {"cut-off four-byte sequence at the end", "\xF0\x9F\x98", u"\uFFFD"},
    {"lead byte before a lead byte", "\xC3\xC3\xA4", u"\uFFFD\u00E4"},
    {"mixed",
     "a\xF1\x80\x80\xE1\x80\xC2"
     "b\x80"
     "c\x80\xBF"
     "d",
     u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
};

}  // namespace testsupport
