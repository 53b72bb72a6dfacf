// Fixed-width integer names, the wide character type and the export marker of the host API.
#pragma once

#include <cstdint>

using OdInt8 = int8_t;
using OdUInt8 = uint8_t;
using OdInt16 = int16_t;
using OdUInt16 = uint16_t;
using OdInt32 = int32_t;
using OdUInt32 = uint32_t;
using OdInt64 = int64_t;
using OdUInt64 = uint64_t;
using OdChar = char16_t;

// Host classes and functions are defined once, in the runtime shared library (cadhost_runtime);
// they stay visible even when a module builds with -fvisibility=hidden, so that type information of
// thrown host errors and of host classes is one and the same on both sides of the module boundary.
#define ODHOST_API __attribute__((visibility("default")))
