// The window with its 3D view under a virtual X server: what the view reads of the session's
// drawing, and when. The session's thread changes or frees the drawing as soon as a prompt is
// answered, so the view reads it only while a prompt waits.
#include "cadhost/gui/view_pane.h"

#include "cadhost/gui/main_window.h"
#include "cadhost/viewwidget/model_view.h"
#include "gui_test_support.h"
#include "testsupport/temp_dir.h"
#include "unexpected_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QSurfaceFormat>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

class ViewPaneTest : public testing::Test {
 protected:
  void SetUp() override { guitest::useTestFolders(dir_.path()); }
  void TearDown() override {
    window_.reset();
    guitest::forgetTestFolders();
  }
  void start(const std::string& drawing) {
    cadshell::ShellOptions options;
    options.drawing = drawing;
    options.noStartup = true;
    window_ = std::make_unique<cadgui::MainWindow>(std::move(options), std::nullopt);
    cadgui::attachModelView(*window_);
    window_->resize(800, 600);
    window_->show();
    window_->start();
  }
  cadview::ModelView* view() const {
    return window_->findChild<cadview::ModelView*>(QStringLiteral("modelView"));
  }
  bool waitForCommandPrompt() {
    return guitest::processUntil([&] {
      return window_->exitStatus() ||
             (window_->commandWindow()->waiting() &&
              window_->commandWindow()->promptKind() == cadshell::PromptKind::Command);
    });
  }
  void type(const QString& line) {
    QLineEdit* input = window_->commandWindow()->input();
    QTest::keyClicks(input, line);
    QTest::keyClick(input, Qt::Key_Return);
  }

  testsupport::TempDir dir_{"gui_view_pane"};
  std::unique_ptr<cadgui::MainWindow> window_;
};

// A line typed ahead answers the prompt as soon as it shows, before the view has painted what
// that prompt brought; when that line is an OPEN, the drawing the view was given is freed while
// the view still has to paint it.
TEST_F(ViewPaneTest, APaintAfterATypedAheadOpenReadsNoFreedDrawing) {
  const std::string first = dir_ / "first.dxf", second = dir_ / "second.dxf";
  std::filesystem::copy_file(SAMPLE_DRAWING, first);
  std::filesystem::copy_file(SAMPLE_DRAWING, second);
  start(first);
  ASSERT_TRUE(waitForCommandPrompt());
  ASSERT_NE(view(), nullptr);
  bool painted = false;
  window_->addPromptListener(
      [&](const QString&, cadshell::PromptKind, const cadgui::SessionSnapshot& snapshot) {
        if (painted || snapshot.drawingName != second) return;
        // Runs once this prompt has been shown and the typed-ahead OPEN has answered it; a
        // paint may come then (an expose, a resize), after the session opened the next drawing.
        QMetaObject::invokeMethod(
            window_.get(),
            [&] {
              ASSERT_TRUE(guitest::waitWithoutEvents([&] { return window_->promptWaits(); }));
              view()->grabFramebuffer();
              painted = true;
            },
            Qt::QueuedConnection);
      });
  type(QStringLiteral("OPEN \"%1\"").arg(QString::fromStdString(second)));
  type(QStringLiteral("OPEN \"%1\"").arg(QString::fromStdString(first)));  // typed ahead
  ASSERT_TRUE(guitest::processUntil([&] { return painted; }));
  ASSERT_TRUE(waitForCommandPrompt());
  EXPECT_FALSE(window_->exitStatus());
}

// The View menu runs view commands as typed at "Command: "; at another command's prompt it runs
// them transparently, and that command goes on. The view shows the one view state they change.
TEST_F(ViewPaneTest, TheViewMenuRunsViewCommandsAndInsideAPromptTheCommandGoesOn) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForCommandPrompt());
  auto menuItem = [&](const char* name) {
    return window_->findChild<QAction*>(QString::fromUtf8(name));
  };
  auto history = [&] { return window_->commandWindow()->history()->toPlainText(); };
  auto direction = [&] { return window_->viewOwner()->session().state.direction; };
  ASSERT_NE(menuItem("viewFront"), nullptr);
  menuItem("viewFront")->trigger();
  ASSERT_TRUE(waitForCommandPrompt());
  EXPECT_TRUE(history().contains(QStringLiteral("Command: -VIEW _front\n")))
      << history().toStdString();
  EXPECT_EQ(direction(), glm::dvec3(0, -1, 0));

  type(QStringLiteral("EXPLODE"));
  auto atSelection = [&] {
    return window_->commandWindow()->waiting() &&
           window_->commandWindow()->prompt().startsWith(QStringLiteral("Select objects"));
  };
  ASSERT_TRUE(guitest::processUntil(atSelection));
  menuItem("viewSWIsometric")->trigger();
  ASSERT_TRUE(guitest::processUntil(
      [&] { return atSelection() && history().contains(QStringLiteral("'-VIEW _swiso")); }));
  menuItem("viewPerspective")->trigger();
  ASSERT_TRUE(guitest::processUntil(
      [&] { return atSelection() && history().contains(QStringLiteral("'ZOOM _E")); }));
  EXPECT_TRUE(history().contains(QStringLiteral("Select objects: '-VIEW _swiso\n")));
  EXPECT_TRUE(history().contains(QStringLiteral("Select objects: 'SETVAR PERSPECTIVE 1\n")));
  EXPECT_NEAR(glm::distance(direction(), glm::normalize(glm::dvec3(-1, -1, 1))), 0, 1e-9);
  EXPECT_TRUE(window_->viewOwner()->session().state.perspective);
  EXPECT_TRUE(menuItem("viewPerspective")->isChecked());
  type(QString());  // ends the selection: EXPLODE ran to its end
  ASSERT_TRUE(waitForCommandPrompt());
  type(QStringLiteral("GETVAR PERSPECTIVE"));
  ASSERT_TRUE(
      guitest::processUntil([&] { return history().contains(QStringLiteral("PERSPECTIVE = 1")); }));
  view()->grabFramebuffer();
  EXPECT_FALSE(window_->viewOwner()->session().fitPending) << "the view fitted what it drew";
}

// A click on a layer's On box in the Layers dock runs -LAYER, and the view's picture loses that
// layer's faces at once. Before, a click on one of them at "Command: " shows it in the
// Properties dock, and the mouse over the view shows its place in the status bar.
TEST_F(ViewPaneTest, TogglingALayerInTheDockChangesThePicture) {
  start(SAMPLE_DRAWING);
  ASSERT_TRUE(waitForCommandPrompt());
  auto isRed = [](QRgb p) { return qRed(p) > 120 && qGreen(p) < 60 && qBlue(p) < 60; };
  auto redPixels = [&](const QImage& image) {
    std::vector<QPoint> red;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (isRed(image.pixel(x, y))) red.emplace_back(x, y);
    return red;
  };
  const QImage before = view()->grabFramebuffer();
  const char* keep = std::getenv("VIEW_PANE_PICTURES");
  if (keep) before.save(QString::fromUtf8(keep) + QStringLiteral("/before.png"));
  const std::vector<QPoint> red = redPixels(before);
  ASSERT_GT(red.size(), 100u) << "the layer Faces draws in red";

  const QPoint onFace = red[red.size() / 2] / view()->devicePixelRatioF();
  QTest::mouseMove(view(), onFace);
  const QString place = window_->findChild<QLabel*>(QStringLiteral("cursorLabel"))->text();
  EXPECT_TRUE(place.startsWith(QStringLiteral("X "))) << place.toStdString();
  QTest::mouseClick(view(), Qt::LeftButton, {}, onFace);
  cadgui::PropertiesDock* properties = window_->propertiesDock();
  ASSERT_EQ(properties->list()->topLevelItemCount(), 1);
  EXPECT_EQ(properties->list()->topLevelItem(0)->text(cadgui::PropertiesDock::kLayer),
            QStringLiteral("Faces"));

  QTreeWidget* list = window_->layersDock()->list();
  const auto found = list->findItems(QStringLiteral("Faces"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  // Clicked where a person clicks: on the box of the On column.
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualRect(list->indexFromItem(found.first(), cadgui::LayersDock::kOn));
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box =
      list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
  auto history = [&] { return window_->commandWindow()->history()->toPlainText(); };
  ASSERT_TRUE(guitest::processUntil([&] {
    return history().contains(QStringLiteral("off: Faces")) && window_->promptWaits() &&
           window_->commandWindow()->waiting();
  })) << history().toStdString();
  EXPECT_TRUE(history().contains(QStringLiteral("Command: -LAYER OFF \"Faces\"\n")));
  const QImage after = view()->grabFramebuffer();
  if (keep) after.save(QString::fromUtf8(keep) + QStringLiteral("/after.png"));
  EXPECT_LT(redPixels(after).size(), red.size() / 20) << "the layer's faces went";
}

// An OBJ opened to look at says how it is shown.
TEST_F(ViewPaneTest, AnObjSaysItIsShownAsAYUpViewerShowsIt) {
  const std::string obj = dir_ / "look.obj";
  std::ofstream(obj) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  start(obj);
  ASSERT_TRUE(waitForCommandPrompt());
  EXPECT_TRUE(view()->caption().startsWith(QStringLiteral("As a +Y-up viewer shows it.")))
      << view()->caption().toStdString();
  type(QStringLiteral("OPEN \"%1\"").arg(QStringLiteral(SAMPLE_DRAWING)));
  ASSERT_TRUE(guitest::processUntil([&] {
    return window_->commandWindow()->history()->toPlainText().contains(
               QStringLiteral("sample.dxf:")) &&
           window_->promptWaits();
  }));
  ASSERT_TRUE(waitForCommandPrompt());
  EXPECT_TRUE(view()->caption().isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QSurfaceFormat::setDefaultFormat(format);
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  guitest::UnexpectedDialogWatch watch;
  guitest::dialogWatch() = &watch;
  return RUN_ALL_TESTS();
}
