// The host's SDS functions: host variables, host commands, menu commands and printing, all with
// UTF-16 text.
#pragma once

#include "host/od_types.h"

// Result and value type codes.
constexpr int RTNONE = 5000;  // ends an argument list
constexpr int RTREAL = 5001;
constexpr int RTPOINT = 5002;
constexpr int RTSHORT = 5003;
constexpr int RTSTR = 5005;
constexpr int RTLONG = 5010;
constexpr int RTNORM = 5100;  // success
constexpr int RTERROR = -5001;
constexpr int RTCAN = -5002;
constexpr int RTREJ = -5003;

// A result buffer. For RTSTR, resval.rstring is owned by the buffer (freed by sds_relrb).
struct sds_resbuf {
  sds_resbuf* rbnext;
  int restype;
  union {
    double rreal;
    double rpoint[3];
    short rint;
    int rlong;
    char16_t* rstring;
  } resval;
};

extern "C" {
// A zeroed buffer of the given type; free with sds_relrb.
ODHOST_API sds_resbuf* sds_newrb(int type);
// Frees the buffer, every buffer chained behind it and their texts. Null is allowed. RTNORM.
ODHOST_API int sds_relrb(sds_resbuf* buffer);
// Reads a host variable (name ignoring case, e.g. u"_VERNUM") into result as RTSTR with a copy of
// its text, owned by the buffer; a text the buffer already held is freed first, so pass a buffer
// from sds_newrb. RTNORM on success; RTERROR for an unknown name or null arguments (result
// untouched).
ODHOST_API int sds_getvar(const char16_t* name, sds_resbuf* result);
// Runs a host command: pairs of (type code, value) ended by RTNONE, e.g.
//   sds_command(RTSTR, u"_menuload", RTSTR, path, RTNONE);
// The first value is the command name; RTSTR takes const char16_t*, RTSHORT and RTLONG an int,
// RTREAL a double (later values are handed to the host as text). RTNORM once handed to the host;
// RTERROR for a list that does not start with a text or holds another type code.
ODHOST_API int sds_command(int type, ...);
// Hands a menu command (e.g. u"P10=+Vantril.pop1") to the host. RTNORM; RTERROR for null.
ODHOST_API int sds_menucmd(const char16_t* text);
// Prints on the command line, printf-style: %s takes const char16_t*, %d and %i int, %u and %x
// unsigned, %c a character, %f/%g a double, %% a percent sign, with flags, widths and precisions.
// RTNORM; RTERROR for a null format.
ODHOST_API int sds_printf(const char16_t* format, ...);
}
