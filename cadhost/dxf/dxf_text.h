// Turns DXF string values into UTF-16: the drawing's code page before AC1021, UTF-8 from AC1021,
// then \U+XXXX escapes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace cad::dxf {

class TextDecoder {
 public:
  TextDecoder();  // ANSI_1252, the default code page of files that name none
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // `acadVersion` as $ACADVER gives it ("AC1009"), `codePage` as $DWGCODEPAGE gives it
  // ("ANSI_1252"; empty = default). Returns false when the code page is unknown; text is then read
  // as ANSI_1252.
  bool configure(std::string_view acadVersion, std::string_view codePage);

  // Decodes `bytes` into `out` (replacing its contents). Bytes that are invalid in the encoding
  // become U+FFFD; never fails.
  void decode(std::string_view bytes, std::u16string& out);

 private:
  enum class Mode { Utf8, SingleByte, MultiByte };
  bool setCodePage(std::string_view codePage);
  void decodeMultiByte(std::string_view bytes, std::u16string& out);

  Mode mode_ = Mode::SingleByte;
  std::array<char16_t, 128> high_{};  // single-byte code pages: bytes 0x80-0xFF
  void* iconv_ = nullptr;             // multi-byte code pages: iconv_t to UTF-16LE
  std::string version_;
  std::string codePage_;
};

// Replaces \U+XXXX (four hex digits, either case) by that UTF-16 code unit, in place.
void replaceUnicodeEscapes(std::u16string& text);

}  // namespace cad::dxf
