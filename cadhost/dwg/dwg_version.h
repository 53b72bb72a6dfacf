// What a DWG file's first six bytes say: whether it is a DWG at all, its version, and whether the
// reader reads that version.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cad::dwg {

// The version code of a DWG file ("AC1032") from its first bytes; nullopt when they are no DWG
// signature ("AC" and four digits or dots: "AC1015", "AC2.10").
std::optional<std::string> dwgVersionOf(std::string_view head);

// Why a version is not read ("AC1009: DWG before R13 is not read"), or nullopt when it is: R13
// (AC1012) to 2018 (AC1032).
std::optional<std::string> unreadDwgVersion(std::string_view version);

}  // namespace cad::dwg
