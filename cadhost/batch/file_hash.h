// The identity of a file by its contents: a rebuilt module is another module, wherever it lies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cadbatch {

// The SHA-256 of the file's bytes in lower-case hex; nullopt with `problem` set ("<reason>") when
// it cannot be read.
std::optional<std::string> contentHashOf(const std::string& path, std::string& problem);

// The first 16 hex digits of the SHA-256 of `text`: a short name that stands for a long one.
std::string shortHashOf(std::string_view text);

}  // namespace cadbatch
