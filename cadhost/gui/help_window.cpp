// The help window: a splitter of the contents and index tabs and the page browser.
#include "cadhost/gui/help_window.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QSplitter>
#include <QTabWidget>

namespace cadgui {
namespace {

// Shows a help file's pages beside lists of its contents and index. A page's path becomes a URL
// with a private scheme, and setting it as the browser's source makes Qt call loadResource, which
// reads the bytes out of the open file. Clicked links are resolved against the current page, then
// followed the same way or passed to the desktop.
constexpr const char* kScheme = "chm";
// Items carry their page under this role, so two entries with the same name still lead to their
// own pages.
constexpr int kPageRole = Qt::UserRole;

void fill(QListWidget* list, const std::vector<ChmFile::Entry>& entries) {
  for (const ChmFile::Entry& e : entries) {
    auto* item = new QListWidgetItem(QString::fromStdString(e.name), list);
    item->setData(kPageRole, QString::fromStdString(e.page));
  }
}

}  // namespace

ChmBrowser::ChmBrowser(const ChmFile& file, QWidget* parent) : QTextBrowser(parent), file_(file) {
  setObjectName(QStringLiteral("helpPage"));
  // Links into the file are followed here; links to the web go to the desktop's browser.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // On chm:/guide/start.html a link to options.html becomes chm:/guide/options.html. Schemes not
    // tested below are ignored.
    const QUrl url = source().resolved(link);
    if (url.scheme() == QLatin1String(kScheme)) {
      setSource(url);
    } else if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
               url.scheme() == QLatin1String("mailto")) {
      QDesktopServices::openUrl(url);
    }
  });
}

QUrl ChmBrowser::urlOf(const std::string& page) {
  QUrl url;
  url.setScheme(QLatin1String(kScheme));
  const QString p = QString::fromStdString(page);
  // The anchor is split off because setPath would take '#' as part of the file's name:
  // "/options.html#grid" gives the path /options.html, which loadResource reads, and the fragment
  // grid.
  const qsizetype hash = p.indexOf(QLatin1Char('#'));
  url.setPath(hash < 0 ? p : p.left(hash));
  if (hash >= 0) url.setFragment(p.mid(hash + 1));
  return url;
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
  // An invalid QVariant tells the browser there is no such resource, here for other schemes and
  // below for pages the file lacks.
  if (name.scheme() != QLatin1String(kScheme)) return {};
  const std::optional<std::string> bytes = file_.read(name.path().toStdString());
  if (!bytes) return {};
  const QByteArray content(bytes->data(), static_cast<qsizetype>(bytes->size()));
  if (type == QTextDocument::ImageResource) return QImage::fromData(content);
  return QString::fromUtf8(content);
}

HelpWindow::HelpWindow(std::unique_ptr<ChmFile> file, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(std::move(file)) {
  setObjectName(QStringLiteral("helpWindow"));
  // Closing frees the window and the file it owns, so it must be made with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(file_->title().empty() ? tr("Help") : QString::fromStdString(file_->title()));
  auto* tabs = new QTabWidget;
  contents_ = new QListWidget;
  contents_->setObjectName(QStringLiteral("helpContents"));
  index_ = new QListWidget;
  index_->setObjectName(QStringLiteral("helpIndex"));
  fill(contents_, file_->contents());
  fill(index_, file_->index());
  tabs->addTab(contents_, tr("Contents"));
  tabs->addTab(index_, tr("Index"));
  browser_ = new ChmBrowser(*file_, nullptr);
  auto* splitter = new QSplitter;
  splitter->addWidget(tabs);
  splitter->addWidget(browser_);
  splitter->setStretchFactor(1, 3);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  // Activation covers the Enter key, and the clicks connected below cover the mouse. Where one
  // click also activates, the same page is set twice.
  for (QListWidget* list : {contents_, index_})
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
      showPage(item->data(kPageRole).toString().toStdString());
    });
  for (QListWidget* list : {contents_, index_})
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
      showPage(item->data(kPageRole).toString().toStdString());
    });
  resize(900, 600);
  showPage(file_->defaultPage());
}

void HelpWindow::showPage(const std::string& page) { browser_->setSource(ChmBrowser::urlOf(page)); }

}  // namespace cadgui
