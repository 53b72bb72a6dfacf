// PNGOUT: the view of the open drawing as a PNG file, drawn off the screen (no display needed).
#include "cadhost/shell/builtin.h"
#include "cadhost/shell/shell.h"
#include "cadhost/shell/shell_view.h"
#include "cadhost/shell/text.h"
#include "cadhost/shell/view_numbers.h"
#include "cadhost/view/png_file.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"
#include "platform/text/utf_convert.h"

#include <cmath>
#include <filesystem>

namespace cadshell {
namespace {

// Takes a path and an optional size, draws the open drawing's view off the screen and writes it as
// a PNG. The command checks the size, the drawing and the path before anything is drawn, then
// prints one line on success. writeViewPicture does the drawing and the writing, and hands
// failures back as UTF-8 text for its caller to show.
constexpr int kDefaultWidth = 1024, kDefaultHeight = 768;
// At four bytes a pixel the largest picture takes 16384 x 16384 x 4 = 1073741824 bytes, which a
// 32-bit int still holds.
constexpr int kLargest = 16384;

std::optional<int> parseSize(std::u16string_view text) {
  const auto v = parseReal(text);
  // A fraction such as 800.5 fails the floor test, and so does a NaN, which equals nothing. The
  // range is checked before the cast, because converting a double that int cannot hold is
  // undefined.
  if (!v || *v != std::floor(*v) || *v < 1 || *v > kLargest) return std::nullopt;
  return static_cast<int>(*v);
}

void pngOutCommand(Shell& shell, const std::vector<std::u16string>& args) {
  auto file = shell.argument(args, 0, u"PNG file to write:", u"the path of the PNG file to write");
  if (!file) return;
  int width = kDefaultWidth, height = kDefaultHeight;
  // Two arguments are the file and a width without its height.
  if (args.size() == 2) {
    shell.error(u"PNGOUT takes a width and a height, or neither (" + toU16(kDefaultWidth) + u" x " +
                toU16(kDefaultHeight) + u")");
    return;
  }
  if (args.size() == 3) {
    const auto w = parseSize(args[1]), h = parseSize(args[2]);
    if (!w || !h) {
      shell.error(u"PNGOUT takes a width and a height of 1 to " + toU16(kLargest) +
                  u" pixels, not " + Quoted(args[1]) + u" and " + Quoted(args[2]));
      return;
    }
    width = *w, height = *h;
  }
  cadrt::Database* db = shell.drawing();
  if (!db) {
    shell.error(u"PNGOUT needs a drawing: OPEN one first");
    return;
  }
  // A name without an extension gets the picture's, as Save As gives its filter's; a folder has
  // no name to give it ("dir/" would become the hidden "dir/.png").
  std::string path = ConvertUtf16ToUtf8(*file);
  std::error_code ignored;
  // With the error code a path that does not exist yet counts as no folder instead of throwing.
  if (!std::filesystem::path(path).has_filename() || std::filesystem::is_directory(path, ignored)) {
    shell.error(u"PNGOUT needs the name of a PNG file, not the folder " + Quoted(*file));
    return;
  }
  if (!std::filesystem::path(path).has_extension()) path += ".png";
  if (std::string error; !writeViewPicture(shell.view(), *db, path, width, height, error)) {
    shell.error(ConvertUtf8ToUtf16(error));
    return;
  }
  std::u16string text = u"wrote " + Quoted(ConvertUtf8ToUtf16(path)) + u" (";
  appendAll(text, toU16(width), u" x ", toU16(height), u" pixels)");
  shell.commandLine().printLine(text);
}

}  // namespace

bool writeViewPicture(ShellView& view, const cadrt::Database& db, const std::string& path,
                      int width, int height, std::string& error) {
  cadview::Picture picture;
  try {
    // Made on the first picture and kept in the view, so later pictures reuse it.
    if (!view.offscreen) view.offscreen = std::make_unique<cadview::OffscreenView>();
    picture = view.offscreen->draw(db, view.owner->session(), width, height);
  } catch (const cadview::GlError& e) {
    // After a GL error the offscreen view is dropped, so the next call starts with a new one.
    // Other exceptions pass through to the caller.
    view.offscreen.reset();
    error = e.what();
    return false;
  }
  return cadview::writePng(path, width, height, picture.rgba, error);
}

extern constinit const Builtin kPngOutCommand{
    u"PNGOUT",
    nullptr,
    u"PNGOUT FILE [WIDTH HEIGHT]",
    u"write the view of the drawing as a PNG picture (1024 x 768 unless given)",
    3,
    true,
    &pngOutCommand};

}  // namespace cadshell
