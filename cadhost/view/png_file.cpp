// The picture is encoded in memory, then written through the atomic replacement the OBJ writer
// uses, so a failed or cancelled PNGOUT never leaves half a picture.
#include "cadhost/view/png_file.h"

#include "platform/files/replace_file.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include <png.h>

namespace cadview {

bool writePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba,
              std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) {
    error = "cannot write '" + path + "': no picture to write";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
    error = "cannot write '" + path + "': " + image.message;
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) {
    error = "cannot write '" + path + "': " + image.message;
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  return ReplaceFileAtomically(
      path, 0666,
      [&](int fd) {
        return WriteAll(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
      },
      error);
}

}  // namespace cadview
