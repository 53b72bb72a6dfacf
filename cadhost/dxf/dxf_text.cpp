// Code page, UTF-8 and \U+XXXX decoding of DXF strings: glibc's iconv for the code pages, the
// platform's UTF-8 decoder (the one the shell reads typed names with) for UTF-8.
#include "cadhost/dxf/dxf_text.h"

#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace cad::dxf {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isAscii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "ANSI_1252" -> "CP1252", "DOS850" -> "CP850", "ANSI_1361" -> "JOHAB"; others as written.
std::string iconvNameOf(std::string_view codePage) {
  const std::string upper = ToUpperAscii(codePage);
  std::string_view number;
  if (upper.starts_with("ANSI_"))
    number = std::string_view(upper).substr(5);
  else if (upper.starts_with("DOS"))
    number = std::string_view(upper).substr(3);
  if (number.empty()) return upper;
  if (number == "1361") return "JOHAB";
  return "CP" + std::string(number);
}

}  // namespace

TextDecoder::TextDecoder() { setCodePage("ANSI_1252"); }

TextDecoder::~TextDecoder() {
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

bool TextDecoder::configure(std::string_view acadVersion, std::string_view codePage) {
  if (!acadVersion.empty()) version_ = acadVersion;
  if (!codePage.empty()) codePage_ = codePage;
  // From AC1021 the file is UTF-8 whatever $DWGCODEPAGE says. Version codes compare as text.
  if (version_.size() == 6 && version_.starts_with("AC") && version_ >= "AC1021") {
    mode_ = Mode::Utf8;
    return true;
  }
  if (setCodePage(codePage_.empty() ? "ANSI_1252" : codePage_)) return true;
  setCodePage("ANSI_1252");
  return false;
}

bool TextDecoder::setCodePage(std::string_view codePage) {
  std::string name = iconvNameOf(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
  iconv_ = nullptr;
  // Find out whether every byte stands alone; if so a table does the work at no per-string cost.
  bool singleByte = true;
  for (int b = 0x80; b <= 0xFF && singleByte; ++b) {
    char in = static_cast<char>(b);
    char16_t unit[2] = {kReplacement, 0};
    char* inPtr = &in;
    size_t inLeft = 1;
    char* outPtr = reinterpret_cast<char*>(unit);
    size_t outLeft = sizeof unit;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (r == static_cast<size_t>(-1) && errno == EINVAL)
      singleByte = false;  // a lead byte
    else if (r == static_cast<size_t>(-1) || outLeft != 2)
      high_[b - 0x80] = kReplacement;
    else
      high_[b - 0x80] = unit[0];
  }
  if (singleByte) {
    iconv_close(cd);
    mode_ = Mode::SingleByte;
  } else {
    iconv_ = cd;
    mode_ = Mode::MultiByte;
  }
  return true;
}

void TextDecoder::decode(std::string_view bytes, std::u16string& out) {
  out.clear();
  if (isAscii(bytes)) {
    // Element-wise: assign() from char iterators builds a temporary string, an allocation per call.
    out.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char16_t>(bytes[i]);
  } else if (mode_ == Mode::Utf8) {
    AppendUtf8AsUtf16(bytes, out);
  } else if (mode_ == Mode::SingleByte) {
    for (unsigned char c : bytes)
      out.push_back(c < 0x80 ? static_cast<char16_t>(c) : high_[c - 0x80]);
  } else {
    decodeMultiByte(bytes, out);
  }
  // Escapes are replaced after decoding: in Shift-JIS, GBK and Big5 a trail byte can be '\'.
  if (out.find(u'\\') != std::u16string::npos) replaceUnicodeEscapes(out);
}

void TextDecoder::decodeMultiByte(std::string_view bytes, std::u16string& out) {
  auto cd = static_cast<iconv_t>(iconv_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char16_t buffer[256];
  char* inPtr = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(reinterpret_cast<char16_t*>(outPtr) - buffer));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ (invalid sequence) or EINVAL (cut-off character at the end): replace one byte.
    out.push_back(kReplacement);
    ++inPtr;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

void replaceUnicodeEscapes(std::u16string& text) {
  size_t w = 0;
  for (size_t r = 0; r < text.size();) {
    if (text[r] == u'\\' && r + 6 < text.size() && text[r + 1] == u'U' && text[r + 2] == u'+') {
      int d0 = hexDigit(text[r + 3]), d1 = hexDigit(text[r + 4]), d2 = hexDigit(text[r + 5]),
          d3 = hexDigit(text[r + 6]);
      if (d0 >= 0 && d1 >= 0 && d2 >= 0 && d3 >= 0) {
        text[w++] = static_cast<char16_t>((d0 << 12) | (d1 << 8) | (d2 << 4) | d3);
        r += 7;
        continue;
      }
    }
    text[w++] = text[r++];
  }
  text.resize(w);
}

}  // namespace cad::dxf
