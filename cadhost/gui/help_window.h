// The host's own window for a compiled HTML help file, for a desktop with no CHM viewer: the
// file's contents and index in tabs beside its pages, whose links it follows within the file
// (and hands links to the web to the desktop).
#pragma once

#include "cadhost/gui/chm_file.h"

#include <QListWidget>
#include <QTextBrowser>
#include <QWidget>
#include <memory>

namespace cadgui {

// Shows the pages of a ChmFile: every link and picture is read from the file.
class ChmBrowser final : public QTextBrowser {
 public:
  ChmBrowser(const ChmFile& file, QWidget* parent);
  // "chm:/options.html" for a page of the file.
  static QUrl urlOf(const std::string& page);
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  const ChmFile& file_;
};

class HelpWindow final : public QWidget {
 public:
  // `file` is open; the window keeps it. Titled with the help's own title.
  HelpWindow(std::unique_ptr<ChmFile> file, QWidget* parent);

  // Shows a page of the file ("/options.html").
  void showPage(const std::string& page);
  ChmBrowser* browser() const { return browser_; }
  QListWidget* contents() const { return contents_; }
  QListWidget* index() const { return index_; }

 private:
  std::unique_ptr<ChmFile> file_;
  ChmBrowser* browser_;
  QListWidget* contents_;
  QListWidget* index_;
};

}  // namespace cadgui
