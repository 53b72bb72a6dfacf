// A compiled HTML help file (.chm) read with chmlib: its pages and pictures by path, its table
// of contents and index (the sitemap files its project names), its title and default page. No
// Qt: the help window shows what this reads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct chmFile;

namespace cadgui {

class ChmFile {
 public:
  // One line of the contents or the index: what it says, and the page (an absolute path in the
  // file, "/options.html", perhaps with an anchor) it leads to.
  struct Entry {
    std::string name;
    std::string page;
  };

  // Null when the file is missing or chmlib cannot read it.
  static std::unique_ptr<ChmFile> open(const std::string& path);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // The bytes of the object at `path` ("/index.html"; a path without a leading slash is taken
  // from the root), or nullopt when the file has none.
  std::optional<std::string> read(std::string_view path) const;
  const std::string& title() const { return title_; }
  // The page the help opens at: the project's default topic, else the first of the contents,
  // else /index.html.
  const std::string& defaultPage() const { return defaultPage_; }
  const std::vector<Entry>& contents() const { return contents_; }
  const std::vector<Entry>& index() const { return index_; }

 private:
  explicit ChmFile(chmFile* handle) : handle_(handle) {}
  void readSystem();
  std::vector<std::string> paths() const;

  chmFile* handle_;
  std::string title_, defaultPage_;
  std::vector<Entry> contents_, index_;
};

// The entries of a sitemap (.hhc, .hhk): every <OBJECT type="text/sitemap"> with its "Name" and
// "Local" parameters, in order; entries without a Local are left out. Pages are made absolute.
std::vector<ChmFile::Entry> readSitemap(std::string_view html);

}  // namespace cadgui
