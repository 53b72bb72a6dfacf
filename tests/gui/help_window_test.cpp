// The window's own help window for a desktop with no CHM viewer: the module's help file read
// with chmlib, its contents, index and pages shown, a link followed as a person clicks it.
#include "cadhost/gui/help_window.h"

#include "cadhost/gui/chm_file.h"
#include "cadhost/gui/widget_presenter.h"
#include "platform/mfc/presenter.h"
#include "platform/text/utf_convert.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

using cadgui::ChmFile;
using cadgui::HelpWindow;

#define SKIP_WITHOUT_HELP_FILE()                                    \
  if (!std::filesystem::exists(HELP_FILE))                          \
  GTEST_SKIP() << HELP_FILE                                         \
               << " was not built (chmcmd of fp-utils is missing; " \
                  "scripts/setup.sh installs it)"

TEST(ChmSitemap, EntriesWithTheirPages) {
  const char* html =
      "<HTML><BODY><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"A &amp; "
      "B\"><param name=\"Local\" value=\"a.html#part\"></OBJECT>"
      "<LI><object TYPE='text/sitemap'><PARAM NAME=Name VALUE='Second'><param name=\"Local\" "
      "value=\"help.chm::/sub\\b.htm\"></object>"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"no page\"></OBJECT>"
      "<OBJECT type=\"text/site properties\"><param name=\"Local\" value=\"x.html\"></OBJECT>"
      "</UL></BODY></HTML>";
  const std::vector<ChmFile::Entry> entries = cadgui::readSitemap(html);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "A & B");
  EXPECT_EQ(entries[0].page, "/a.html#part");
  EXPECT_EQ(entries[1].name, "Second");
  EXPECT_EQ(entries[1].page, "/sub/b.htm");
}

TEST(ChmFile, TheModulesHelpHasItsPagesContentsAndIndex) {
  SKIP_WITHOUT_HELP_FILE();
  const std::unique_ptr<ChmFile> file = ChmFile::open(HELP_FILE);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->title(), "Vantril Help");
  EXPECT_EQ(file->defaultPage(), "/index.html");
  ASSERT_EQ(file->contents().size(), 6u);
  EXPECT_EQ(file->contents()[0].name, "Overview");
  EXPECT_EQ(file->contents()[2].page, "/options.html");
  EXPECT_GE(file->index().size(), 19u);
  const std::optional<std::string> page = file->read("/options.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("Y axis points upwards"), std::string::npos);
  EXPECT_TRUE(file->read("style.css")) << "a path without its slash is from the root";
  EXPECT_FALSE(file->read("/no-such-page.html"));
  EXPECT_FALSE(ChmFile::open("/no/such/help.chm"));
}

// The place on the screen of the first link to `target` on the page shown.
std::optional<QPoint> linkTo(cadgui::ChmBrowser& browser, const QString& target) {
  QTextDocument* document = browser.document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor() ||
          !fragment.charFormat().anchorHref().startsWith(target))
        continue;
      QTextCursor cursor(document);
      cursor.setPosition(fragment.position() + 1);
      browser.setTextCursor(cursor);
      browser.ensureCursorVisible();
      return browser.cursorRect(cursor).center();
    }
  return std::nullopt;
}

TEST(HelpWindow, ShowsPagesIndexAndFollowsALink) {
  SKIP_WITHOUT_HELP_FILE();
  auto* window = new HelpWindow(ChmFile::open(HELP_FILE), nullptr);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vantril Help"));
  cadgui::ChmBrowser& browser = *window->browser();
  EXPECT_EQ(browser.source().path(), QStringLiteral("/index.html"));
  EXPECT_FALSE(browser.toPlainText().isEmpty());
  EXPECT_FALSE(browser.document()->toHtml().contains(QStringLiteral("<object")));
  ASSERT_EQ(window->contents()->count(), 6);
  EXPECT_EQ(window->contents()->item(1)->text(), QStringLiteral("Selecting"));

  // The index: a click on an entry shows its page.
  QListWidget& index = *window->index();
  const QList<QListWidgetItem*> found =
      index.findItems(QStringLiteral("Y axis points upwards"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  index.scrollToItem(found[0]);
  QTest::mouseClick(index.viewport(), Qt::LeftButton, {}, index.visualItemRect(found[0]).center());
  EXPECT_EQ(browser.source().path(), QStringLiteral("/options.html"));
  EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("Y axis points upwards")));

  // A link on the page, clicked: its page, read from the file.
  window->showPage("/index.html");
  const std::optional<QPoint> link = linkTo(browser, QStringLiteral("selecting.html"));
  ASSERT_TRUE(link) << "index.html links to selecting.html";
  QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, *link);
  EXPECT_EQ(browser.source().path(), QStringLiteral("/selecting.html"));
  const std::optional<std::string> selecting = ChmFile::open(HELP_FILE)->read("/selecting.html");
  ASSERT_TRUE(selecting);
  EXPECT_TRUE(browser.toPlainText().contains(QStringLiteral("polyface"), Qt::CaseInsensitive));
  window->close();
  QApplication::processEvents();
}

// No program for .chm files: the presenter says it opened the document (so the module shows no
// error box), the help window shows it, and the reason stays for the command line.
TEST(HelpWindow, ThePresenterShowsTheHelpWhenNoViewerTakesIt) {
  SKIP_WITHOUT_HELP_FILE();
  const std::filesystem::path help = std::filesystem::absolute(HELP_FILE);
  setenv("VANTRIL_OPENER", "false", 1);
  cadgui::WidgetPresenter presenter(nullptr);
  TakeOpenProblem();
  const int code = presenter.openDocument(ConvertUtf8ToUtf16(help.string()), nullptr);
  unsetenv("VANTRIL_OPENER");
  EXPECT_GT(code, 32);
  ASSERT_TRUE(presenter.helpWindow());
  EXPECT_TRUE(presenter.helpWindow()->isVisible());
  const std::optional<std::u16string> problem = TakeOpenProblem();
  ASSERT_TRUE(problem);
  const std::string said = ConvertUtf16ToUtf8(*problem);
  EXPECT_NE(said.find("shown in the help window"), std::string::npos) << said;
  EXPECT_NE(said.find(help.string()), std::string::npos) << said;
  EXPECT_NE(said.find("install a CHM viewer"), std::string::npos) << said;
  // Asked again, the same window comes up; a document that is no help file is not its business.
  HelpWindow* first = presenter.helpWindow();
  EXPECT_TRUE(presenter.showHelpWindow(ConvertUtf8ToUtf16(help.string())));
  EXPECT_EQ(presenter.helpWindow(), first);
  EXPECT_FALSE(presenter.showHelpWindow(u"/tmp/report.pdf"));
  first->close();
  QApplication::processEvents();
}

}  // namespace
