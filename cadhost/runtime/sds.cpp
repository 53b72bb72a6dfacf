// The SDS functions over the host variables and the installed HostServices.
#include "host/sds.h"

#include "cadhost/runtime/runtime.h"
#include "platform/text/format_wide.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The C functions here give callers variables, commands, menu strings and printed text through
// cadrt. Variables come back as text in a result buffer, while commands, menu strings and output
// go to hostServices(). Text placed in a buffer is a malloc copy, which lets sds_relrb or a later
// sds_getvar release it with free.
char16_t* copyText(const std::u16string& text) {
  auto* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return copy;
}

}  // namespace

extern "C" {

sds_resbuf* sds_newrb(int type) {
  auto* buffer = static_cast<sds_resbuf*>(std::calloc(1, sizeof(sds_resbuf)));
  if (buffer) buffer->restype = type;
  return buffer;
}

int sds_relrb(sds_resbuf* buffer) {
  while (buffer) {
    sds_resbuf* next = buffer->rbnext;
    // The string pointer is owned only under RTSTR; for other types resval holds something else
    // and must not be freed.
    if (buffer->restype == RTSTR) std::free(buffer->resval.rstring);
    std::free(buffer);
    buffer = next;
  }
  return RTNORM;
}

// Set result->restype before the call: if it is RTSTR, the old rstring is freed and so must be
// null or from malloc.
int sds_getvar(const char16_t* name, sds_resbuf* result) {
  if (!name || !result) return RTERROR;
  std::optional<std::u16string> value = cadrt::getVariable(name);
  if (!value) return RTERROR;
  // Copied before the old text is released, so a failed allocation leaves the result as it was.
  char16_t* copy = copyText(*value);
  if (!copy) return RTERROR;
  if (result->restype == RTSTR) std::free(result->resval.rstring);  // the buffer owns its text
  result->restype = RTSTR;
  result->resval.rstring = copy;
  return RTNORM;
}

int sds_command(int type, ...) {
  // A list longer than this is taken as a missing RTNONE.
  constexpr int kMaxValues = 256;
  std::vector<std::u16string> values;
  va_list args;
  va_start(args, type);
  int result = RTNORM;
  // Types and values alternate: RTSTR, u"LINE", RTSHORT, 5, RTNONE runs LINE with the one argument
  // "5".
  for (int count = 0; type != RTNONE; ++count) {
    if (count == kMaxValues) {
      result = RTERROR;
      break;
    }
    if (type == RTSTR) {
      const char16_t* text = va_arg(args, const char16_t*);
      if (!text) {
        result = RTERROR;
        break;
      }
      values.emplace_back(text);
    } else if (type == RTSHORT || type == RTLONG) {
      // A short is promoted to int when passed through "...", so both types are read as int.
      values.push_back(FormatWide(u"%d", va_arg(args, int)));
    } else if (type == RTREAL) {
      // Locale-independent, and every digit a double needs to read back the same.
      values.push_back(FormatWide(u"%.17g", va_arg(args, double)));
    } else {
      result = RTERROR;
      break;
    }
    // The first value is the command's name, so it has to be text.
    if (count == 0 && type != RTSTR) {
      result = RTERROR;
      break;
    }
    type = va_arg(args, int);
  }
  va_end(args);
  // Nothing runs unless the whole list was read; a lone RTNONE is an error too.
  if (result != RTNORM || values.empty()) return RTERROR;
  const std::u16string name = values.front();
  values.erase(values.begin());
  cadrt::hostServices().runCommand(name, values);
  return RTNORM;
}

int sds_menucmd(const char16_t* text) {
  if (!text) return RTERROR;
  cadrt::hostServices().runMenuCommand(text);
  return RTNORM;
}

int sds_printf(const char16_t* format, ...) {
  if (!format) return RTERROR;
  va_list args;
  va_start(args, format);
  const std::u16string text = FormatWideV(format, args);
  va_end(args);
  cadrt::hostServices().print(text);
  return RTNORM;
}

}  // extern "C"
