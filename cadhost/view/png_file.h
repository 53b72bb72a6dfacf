// Writing a picture as a PNG file (libpng), replacing any file there only once all was written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace cadview {

// rgba: 4 bytes a pixel, top row first. False with error ("cannot create 'x.png': ...") on
// failure; a file already at path is then left as it was.
bool writePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba,
              std::string& error);

}  // namespace cadview
