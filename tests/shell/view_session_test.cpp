// The view commands in a session: PNGOUT writes a picture of the view that VPOINT, -VIEW and ZOOM
// set, with its size, without a display; wrong answers fail the script and write nothing.
#include "session_fixture.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

namespace {

using namespace shelltest;

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool lit(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return std::abs(p[0] - 33) > 2 || std::abs(p[1] - 36) > 2 || std::abs(p[2] - 41) > 2;
  }
  size_t litCount() const {
    size_t n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += lit(x, y);
    return n;
  }
};

std::optional<Png> readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Png png;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return std::nullopt;
  return png;
}

// A face over x 0..4, y 0..2 at z 0, and a line up the Z axis from its corner.
const char* kDrawing =
    "0\nSECTION\n2\nENTITIES\n"
    "0\n3DFACE\n5\n2F\n8\n0\n62\n1\n10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n12\n4\n22\n2\n32\n0\n"
    "13\n0\n23\n2\n33\n0\n"
    "0\nLINE\n5\n30\n8\n0\n10\n0\n20\n0\n30\n0\n11\n0\n21\n0\n31\n3\n"
    "0\nENDSEC\n0\nEOF\n";

class ViewSession : public SessionTest {
 protected:
  cadshell::ShellOptions withDrawing() {
    cadshell::ShellOptions options;
    options.drawing = file("drawing.dxf", kDrawing);
    return options;
  }
};

TEST_F(ViewSession, PngOutWritesTheViewAtItsSize) {
  const auto result = run("PNGOUT " + path("top.png") + "\nPNGOUT " + path("small") +
                              " 200 100\n-VIEW front\nPNGOUT " + path("front.png") + " 200 100\n",
                          withDrawing());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("wrote '" + path("top.png") + "' (1024 x 768 pixels)"),
            std::string::npos)
      << result.out;
  const auto top = readPng(path("top.png"));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->width, 1024);
  EXPECT_EQ(top->height, 768);
  // Fitted from the top: the face fills the width (less the margin) and is twice as wide as high.
  int left = 1024, right = -1, upper = 768, lower = -1;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (top->lit(x, y))
        left = std::min(left, x), right = std::max(right, x), upper = std::min(upper, y),
        lower = std::max(lower, y);
  EXPECT_GT(right - left, 1024 * 0.9);
  EXPECT_NEAR(double(right - left) / (lower - upper), 2.0, 0.02);
  const auto small = readPng(path("small.png"));  // the extension added
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 200);
  EXPECT_EQ(small->height, 100);
  // From the front the face is an edge and the line stands up: taller than wide now.
  const auto front = readPng(path("front.png"));
  ASSERT_TRUE(front);
  left = 200, right = -1, upper = 100, lower = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (front->lit(x, y))
        left = std::min(left, x), right = std::max(right, x), upper = std::min(upper, y),
        lower = std::max(lower, y);
  EXPECT_GT(lower - upper, 80);
  EXPECT_LT(front->litCount(), small->litCount() / 4);
}

TEST_F(ViewSession, ViewPointZoomAndSavedViewsChangeThePicture) {
  const std::string a = path("a.png"), b = path("b.png"), c = path("c.png"), d = path("d.png");
  const std::string t = path("t.png"), z = path("z.png");
  const auto result = run("VPOINT 1,-1,1\nPNGOUT " + a + " 160 120\n-VIEW SAVE iso\n" +
                              "-VIEW Orthographic Top\nPNGOUT " + t + " 160 120\nZOOM 4X\n" +
                              "PNGOUT " + z + " 160 120\n-VIEW R iso\nPNGOUT " + c +
                              " 160 120\n-VIEW ?\nZOOM E\n-VIEW seiso\nPNGOUT " + d + " 160 120\n",
                          withDrawing());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Saved views: ISO"), std::string::npos) << result.out;
  const auto pa = readPng(a), pt = readPng(t), pz = readPng(z), pc = readPng(c), pd = readPng(d);
  ASSERT_TRUE(pa && pt && pz && pc && pd);
  EXPECT_LT(pt->litCount(), 160u * 120 * 6 / 10) << "the face from the top, with room around it";
  EXPECT_EQ(pz->litCount(), 160u * 120) << "zoomed in four times: the face fills the picture";
  EXPECT_EQ(pc->rgba, pa->rgba) << "the saved view restored";
  EXPECT_EQ(pd->rgba, pa->rgba) << "VPOINT 1,-1,1 is the south-east isometric view";
}

// A view command typed with an apostrophe at another command's prompt turns the view and asks
// the prompt again; PERSPECTIVE is the view's own, so GETVAR and PNGOUT agree on it.
TEST_F(ViewSession, ViewCommandsRunInsideAPromptAndPerspectiveIsTheViews) {
  const std::string a = path("a.png"), b = path("b.png"), p = path("p.png");
  const auto result =
      run("VPOINT 1,-1,1\nPNGOUT " + a + " 160 120\n-VIEW top\nEXPLODE\n" +
              "'-VIEW _seiso\n'ZOOM E\nall\n\nPNGOUT " + b + " 160 120\n" +
              "SETVAR PERSPECTIVE 1\nGETVAR PERSPECTIVE\nPNGOUT " + p + " 160 120\n",
          withDrawing());
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Select objects: 'ZOOM E\nSelect objects: all"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("PERSPECTIVE = 1"), std::string::npos) << result.out;
  const auto pa = readPng(a), pb = readPng(b), pp = readPng(p);
  ASSERT_TRUE(pa && pb && pp);
  EXPECT_EQ(pb->rgba, pa->rgba) << "the view turned inside EXPLODE's prompt";
  EXPECT_NE(pp->rgba, pb->rgba) << "drawn in perspective";
}

TEST_F(ViewSession, WrongAnswersFailTheScriptAndWriteNothing) {
  struct Case {
    std::string script;
    std::string message;
    bool withDrawing = true;
  };
  const Case cases[] = {
      {"PNGOUT x.png 100\n", "PNGOUT takes a width and a height, or neither"},
      {"PNGOUT x.png 0 100\n", "PNGOUT takes a width and a height of 1 to 16384 pixels"},
      {"PNGOUT x.png 100 2.5\n", "not '100' and '2.5'"},
      {"PNGOUT x.png\n", "PNGOUT needs a drawing: OPEN one first", false},
      {"VPOINT 0,0,0\n", "VPOINT takes a view point x,y,z other than 0,0,0, not '0,0,0'"},
      {"VPOINT 1,2\n", "VPOINT takes a view point"},
      {"-VIEW sideways\n", "-VIEW takes ?, Delete, Orthographic"},
      {"-VIEW O diagonal\n", "-VIEW Orthographic takes Top, Bottom, Front, BAck, Left or Right"},
      {"-VIEW R nothing\n", "no saved view 'nothing'"},
      {"ZOOM 2Y\n", "ZOOM takes All, Extents or a scale factor such as 2X, not '2Y'"},
      {"ZOOM -2X\n", "ZOOM takes All"},
      // A folder has no name to give the extension to (the hidden "FOLDER/.png").
      {"PNGOUT FOLDER/\n", "PNGOUT needs the name of a PNG file, not the folder '"},
      {"PNGOUT FOLDER\n", "PNGOUT needs the name of a PNG file, not the folder"},
      {"SETVAR PERSPECTIVE 2\n", "PERSPECTIVE takes 0 (parallel) or 1 (perspective), not '2'"},
  };
  std::filesystem::create_directory(path("pictures"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string script = c.script;
    if (const size_t at = script.find("x.png"); at != std::string::npos)
      script.replace(at, 5, path("x.png"));
    if (const size_t at = script.find("FOLDER"); at != std::string::npos)
      script.replace(at, 6, path("pictures"));
    const auto result = run(script, c.withDrawing ? withDrawing() : cadshell::ShellOptions{});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(path("x.png")));
    EXPECT_FALSE(std::filesystem::exists(path("pictures/.png")));
    EXPECT_FALSE(std::filesystem::exists(path("pictures.png")));
  }
}

TEST_F(ViewSession, RealDrawingsMakePicturesWithoutADisplay) {
  for (const char* name : {"PinkEggFromLW", "wuson", "lineTest"}) {
    const std::string dxf = std::string("/usr/share/assimp/models/DXF/") + name + ".dxf";
    if (!std::filesystem::exists(dxf)) GTEST_SKIP() << "assimp-testmodels is not installed";
    cadshell::ShellOptions options;
    options.drawing = dxf;
    const std::string png = path(std::string(name) + ".png");
    const auto result = run("VPOINT -1,-1,1\nPNGOUT " + png + " 320 240\n", options);
    EXPECT_EQ(result.status, 0) << result.out;
    const auto picture = readPng(png);
    ASSERT_TRUE(picture) << name;
    EXPECT_GT(picture->litCount(), 320u * 240 / 50) << name;
  }
}

}  // namespace

namespace {

TEST_F(ViewSession, AnObjFileOpensForLookingAtTurnedYUp) {
  // A tall quad up the file's Y axis in object "Tower", a pentagon lying in the file's XZ plane.
  const std::string obj = file("out.obj",
                               "o Tower\nv 0 0 0\nv 1 0 0\nv 1 10 0\nv 0 10 0\nf 1 2 3 4\n"
                               "o Floor\nv 3 0 0\nv 5 0 0\nv 6 0 -2\nv 4 0 -3\nv 2 0 -2\n"
                               "f 5 6 7 8 9\n");
  cadshell::ShellOptions options;
  options.drawing = obj;
  const std::string png = path("front.png");
  const auto result = run("LIST\n-VIEW front\nPNGOUT " + png + " 200 200\n", options);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(obj + ": 4 entities in model space"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Tower"), std::string::npos);
  const auto front = readPng(png);
  ASSERT_TRUE(front);
  // From the front the tower stands up (the file's Y is up) and the floor is a line at its foot.
  int left = 200, right = -1, upper = 200, lower = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (front->lit(x, y))
        left = std::min(left, x), right = std::max(right, x), upper = std::min(upper, y),
        lower = std::max(lower, y);
  EXPECT_GT(lower - upper, 150);
  EXPECT_LT(front->litCount(), 200u * 200 / 5);
  EXPECT_EQ(readPng(obj), std::nullopt) << "not a picture";
}

// The structured export's OBJ shows its colours: each face in its material's Kd from the MTL the
// OBJ names; without the MTL the faces are by layer, with a warning.
TEST_F(ViewSession, AnObjFileShowsTheColoursOfItsMaterials) {
  file("house.mtl", "newmtl aci_1\nKd 1 0 0\nnewmtl rgb_0000ff\nKd 0 0 1\n");
  const std::string obj = file("house.obj",
                               "mtllib house.mtl\ng Walls\nusemtl aci_1\no mesh1\n"
                               "v -2 0 -1\nv -0.2 0 -1\nv -0.2 0 1\nv -2 0 1\nf 1 2 3 4\n"
                               "usemtl rgb_0000ff\no mesh2\n"
                               "v 0.2 0 -1\nv 2 0 -1\nv 2 0 1\nv 0.2 0 1\nf 5 6 7 8\n");
  cadshell::ShellOptions options;
  options.drawing = obj;
  const std::string png = path("top.png");
  const auto result = run("-VIEW top\nPNGOUT " + png + " 200 100\n", options);
  ASSERT_EQ(result.status, 0) << result.out;
  const auto top = readPng(png);
  ASSERT_TRUE(top);
  size_t red = 0, blue = 0;
  for (int y = 0; y < top->height; ++y)
    for (int x = 0; x < top->width; ++x) {
      const uint8_t* p = &top->rgba[(size_t(y) * top->width + x) * 4];
      red += p[0] > 150 && p[1] < 80 && p[2] < 80 && x < top->width / 2;
      blue += p[2] > 150 && p[0] < 80 && p[1] < 80 && x > top->width / 2;
    }
  EXPECT_GT(red, 500u) << "the left face in aci_1's Kd";
  EXPECT_GT(blue, 500u) << "the right face in rgb_0000ff's Kd";
  std::filesystem::remove(path("house.mtl"));
  const auto without = run("LIST\n", options);
  EXPECT_EQ(without.status, 0) << without.out;
  EXPECT_NE(without.out.find("were not read"), std::string::npos) << without.out;
}

TEST_F(ViewSession, AnObjFileThatCannotBeReadSaysWhere) {
  std::filesystem::create_directory(path("folder.obj"));
  ASSERT_EQ(mkfifo(path("fifo.obj").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", path("zero.obj"));
  struct Case {
    std::string name;
    std::string said;
  };
  const Case cases[] = {
      {"missing.obj", "cannot open the file"},
      {"folder.obj", "a folder, not a drawing file"},
      // Neither waits for a writer nor reads without end.
      {"fifo.obj", "not a regular file"},
      {"zero.obj", "not a regular file"},
  };
  for (const Case& c : cases) {
    cadshell::ShellOptions options;
    options.drawing = path(c.name);
    const auto result = run("", options);
    EXPECT_NE(result.status, 0) << c.name;
    EXPECT_NE(result.out.find(path(c.name) + ": error: " + c.said), std::string::npos)
        << result.out;
  }
}

// The reader counts a face's corners in a byte: a face of 300 corners is still one face of 300
// (a fan of 298), and the faces after it keep their own corners.
TEST_F(ViewSession, AnObjFaceOfMoreThan255CornersOpensWhole) {
  std::string text;
  constexpr int kCorners = 300;
  for (int k = 0; k < kCorners; ++k) {
    const double angle = 2 * std::numbers::pi * k / kCorners;
    text.append("v ").append(std::to_string(std::cos(angle)));
    text.append(" ").append(std::to_string(std::sin(angle))).append(" 0\n");
  }
  text += "v 5 0 0\nv 6 0 0\nv 6 1 0\nv 5 1 0\nf";
  for (int k = 1; k <= kCorners; ++k) text.append(" ").append(std::to_string(k));
  text += "\nf 301 302 303 304\nf 301 302 303\n";
  cadshell::ShellOptions options;
  options.drawing = file("round.obj", text);
  const auto result =
      run("-VIEW Orthographic Front\nPNGOUT " + path("front.png") + " 140 40\n", options);
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(": 300 entities in model space\n"), std::string::npos) << result.out;
  // From the front (the file's Y up) the disc (x -1 to 1) is whole, its centre lit (a fan of
  // its first 44 corners alone, 300 taken modulo 256, would leave the centre dark), and the square
  // (x 5 to 6, y 0 to 1) beside it keeps its own corners.
  const auto front = readPng(path("front.png"));
  ASSERT_TRUE(front);
  EXPECT_TRUE(front->lit(22, 20));
  EXPECT_TRUE(front->lit(127, 10));
  EXPECT_FALSE(front->lit(127, 30));
  EXPECT_FALSE(front->lit(80, 20));
}

}  // namespace
