// Reading a .chm with chmlib: objects by path, the #SYSTEM record's contents file, index file,
// default topic and title, and the sitemaps' entries.
#include "cadhost/gui/chm_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <chm_lib.h>

namespace cadgui {
namespace {

// Looks up objects in a help archive through chmlib and turns its sitemaps into flat lists of
// names and pages. ChmFile::open takes the chmlib handle and runs readSystem once, which fills the
// title, default page, contents and index by way of read, paths and readSitemap; later calls of
// read fetch single objects on demand. The parsing is a plain text scan: tags are searched in a
// lower-cased copy, and values are cut from the original at the same positions.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "help.chm::\a\b.html" becomes "/a/b.html". An empty page becomes "/", so the result is never
// empty.
std::string absolute(std::string_view page) {
  std::string p(page);
  // Sitemaps may name pages as "file.chm::/page.html" or with back slashes.
  if (const size_t at = p.find("::"); at != std::string::npos) p.erase(0, at + 2);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
  return p;
}

// The value of attribute `name` in a tag's text, quoted or not; empty when it has none.
std::string attribute(std::string_view tag, std::string_view name) {
  // Lower-casing byte by byte keeps the length, so a position found in this copy is valid in `tag`
  // too, where the value still has its case.
  const std::string lower = lowered(tag);
  size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    // A match counts only at the start of a word and before a "=": the "name" inside "filename="
    // is passed over and the search goes on behind it.
    const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(lower[at - 1]));
    size_t p = at + name.size();
    while (p < lower.size() && std::isspace(static_cast<unsigned char>(lower[p]))) ++p;
    if (!starts || p >= lower.size() || lower[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < lower.size() && std::isspace(static_cast<unsigned char>(lower[p]))) ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const size_t end = tag.find(tag[p], p + 1);
      // In <param name="Local"> the quote is at 12 and its partner at 18, so 5 characters from 13
      // are taken. Without a closing quote the rest of the tag is the value.
      return std::string(tag.substr(p + 1, end == std::string::npos ? end : end - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
           tag[end] != '>')
      ++end;
    return std::string(tag.substr(p, end - p));
  }
  return {};
}

// &amp; &lt; &gt; &quot; &#39; in a parameter's value.
std::string unescaped(std::string_view s) {
  static const std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string out;
  // One pass, and what was replaced is not looked at again: "&amp;lt;" gives "&lt;", not "<".
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (const auto& [name, c] : kNamed)
      if (s.substr(i, name.size()) == name) {
        out.push_back(c);
        i += name.size();
        replaced = true;
        break;
      }
    if (!replaced) out.push_back(s[i++]);
  }
  return out;
}

// Called by chmlib for each object that paths() enumerates; `context` is the vector passed there.
int collectPath(chmFile*, chmUnitInfo* unit, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(unit->path);
  return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

std::vector<ChmFile::Entry> readSitemap(std::string_view html) {
  std::vector<ChmFile::Entry> entries;
  const std::string lower = lowered(html);
  size_t at = 0;
  while ((at = lower.find("<object", at)) != std::string::npos) {
    size_t end = lower.find("</object", at);
    if (end == std::string::npos) end = lower.size();
    const std::string_view tag = html.substr(at, lower.find('>', at) - at);
    if (lowered(attribute(tag, "type")) == "text/sitemap") {
      ChmFile::Entry entry;
      // Only parameters before the object's end count. The first name that is not empty stays,
      // while a later Local replaces an earlier one.
      for (size_t p = lower.find("<param", at); p < end; p = lower.find("<param", p + 1)) {
        const size_t close = std::min(lower.find('>', p), end);
        const std::string_view param = html.substr(p, close - p);
        const std::string name = lowered(attribute(param, "name"));
        if (name == "name" && entry.name.empty()) entry.name = unescaped(attribute(param, "value"));
        if (name == "local") entry.page = absolute(unescaped(attribute(param, "value")));
      }
      // Empty only when no Local was seen, since absolute() gives at least "/".
      if (!entry.page.empty()) entries.push_back(std::move(entry));
    }
    at = end;
  }
  return entries;
}

std::unique_ptr<ChmFile> ChmFile::open(const std::string& path) {
  chmFile* handle = chm_open(path.c_str());
  if (handle == nullptr) return nullptr;
  // From here the object owns the handle, so it is closed even if readSystem throws.
  std::unique_ptr<ChmFile> file(new ChmFile(handle));
  file->readSystem();
  return file;
}

ChmFile::~ChmFile() { chm_close(handle_); }

std::optional<std::string> ChmFile::read(std::string_view path) const {
  const std::string p = absolute(path);
  chmUnitInfo unit{};
  if (chm_resolve_object(handle_, p.c_str(), &unit) != CHM_RESOLVE_SUCCESS) return std::nullopt;
  std::string bytes(static_cast<size_t>(unit.length), '\0');
  // Must come before the retrieval, where a count of 0 means failure: an empty object is found,
  // not missing.
  if (unit.length == 0) return bytes;
  const LONGINT64 got =
      chm_retrieve_object(handle_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                          static_cast<LONGINT64>(unit.length));
  if (got <= 0) return std::nullopt;
  // A short read keeps only the bytes that arrived.
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

std::vector<std::string> ChmFile::paths() const {
  std::vector<std::string> all;
  chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collectPath, &all);
  return all;
}

// #SYSTEM: a version, then records of a 16-bit code, a 16-bit length and that many bytes: 0 the
// contents file, 1 the index file, 2 the default topic, 3 the title (texts ending in a NUL).
void ChmFile::readSystem() {
  std::string contentsFile, indexFile;
  if (const std::optional<std::string> system = read("/#SYSTEM")) {
    const std::string& s = *system;
    // Low byte first: 0x10 0x01 reads as 0x0110, 272. The casts keep bytes above 127 from turning
    // negative. The caller makes sure that at + 1 is inside.
    auto u16 = [&](size_t at) {
      return unsigned(static_cast<unsigned char>(s[at])) |
             unsigned(static_cast<unsigned char>(s[at + 1])) << 8;
    };
    for (size_t at = 4; at + 4 <= s.size();) {
      const unsigned code = u16(at), length = u16(at + 2);
      // A record that claims more bytes than are left ends the walk; those read before it stay in
      // force.
      if (at + 4 + length > s.size()) break;
      std::string text = s.substr(at + 4, length);
      // Cuts the text at its first NUL; a text without one keeps its full length.
      text.resize(std::strlen(text.c_str()));
      if (code == 0) contentsFile = text;
      if (code == 1) indexFile = text;
      if (code == 2) defaultPage_ = text.empty() ? "" : absolute(text);
      if (code == 3) title_ = text;
      at += 4 + length;
    }
  }
  // Writers that leave the records out: the first sitemap of each kind.
  if (contentsFile.empty() || indexFile.empty())
    for (const std::string& p : paths()) {
      const std::string lower = lowered(p);
      if (contentsFile.empty() && lower.ends_with(".hhc")) contentsFile = p;
      if (indexFile.empty() && lower.ends_with(".hhk")) indexFile = p;
    }
  // The contents have to be read before the default page is settled below, which may fall back on
  // their first entry.
  if (!contentsFile.empty())
    if (const auto html = read(contentsFile)) contents_ = readSitemap(*html);
  if (!indexFile.empty())
    if (const auto html = read(indexFile)) index_ = readSitemap(*html);
  if (defaultPage_.empty()) defaultPage_ = contents_.empty() ? "/index.html" : contents_[0].page;
}

}  // namespace cadgui
