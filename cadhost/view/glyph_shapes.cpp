// Glyph outlines into triangles: fontconfig chooses the fonts, FreeType reads each outline in font
// units (unhinted: the view scales letters freely), its curves are cut into short lines, and GLU's
// tessellator fills the contours by the nonzero rule that TrueType and CFF outlines follow.
#include "cadhost/view/glyph_shapes.h"

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <GL/glu.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace cadview {
namespace {

// Pieces a curve of an outline is cut into: enough for letters many pixels high.
constexpr int kConicSteps = 5, kCubicSteps = 7;
// The box of a character no font has, in text units.
constexpr double kBoxWidth = 0.7, kBoxStroke = 0.08;

using Contour = std::vector<glm::dvec2>;

// Collects an outline in font units while FT_Outline_Decompose calls these functions with the
// reader as self. Curve callbacks receive only control and end points, so last carries the pen
// position from one call to the next. Each returns 0, since any other value would stop the
// decomposition.
struct OutlineReader {
  std::vector<Contour> contours;
  glm::dvec2 last{0};

  static glm::dvec2 at(const FT_Vector* v) { return {double(v->x), double(v->y)}; }
  static int moveTo(const FT_Vector* to, void* self) {
    auto* r = static_cast<OutlineReader*>(self);
    r->contours.emplace_back();
    r->contours.back().push_back(r->last = at(to));
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* self) {
    auto* r = static_cast<OutlineReader*>(self);
    if (r->contours.empty()) r->contours.emplace_back();
    r->contours.back().push_back(r->last = at(to));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* self) {
    auto* r = static_cast<OutlineReader*>(self);
    if (r->contours.empty()) r->contours.emplace_back();
    const glm::dvec2 a = r->last, c = at(control), b = at(to);
    // Starts at 1 because the start point is already in the contour; the last step has t = 1 and
    // lands on b. With a = (0,0), c = (5,10), b = (10,0), the first step (t = 0.2) gives (2, 3.2).
    for (int i = 1; i <= kConicSteps; ++i) {
      const double t = double(i) / kConicSteps, u = 1 - t;
      r->contours.back().push_back(u * u * a + 2 * u * t * c + t * t * b);
    }
    r->last = b;
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* self) {
    auto* r = static_cast<OutlineReader*>(self);
    if (r->contours.empty()) r->contours.emplace_back();
    const glm::dvec2 a = r->last, p = at(c1), q = at(c2), b = at(to);
    for (int i = 1; i <= kCubicSteps; ++i) {
      const double t = double(i) / kCubicSteps, u = 1 - t;
      r->contours.back().push_back(u * u * u * a + 3 * u * u * t * p + 3 * u * t * t * q +
                                   t * t * t * b);
    }
    r->last = b;
    return 0;
  }
};

// The tessellator's output: triangles only (an edge-flag callback keeps it from making strips
// and fans), with the points it makes where contours cross kept until it is done.
struct Filler {
  std::vector<glm::vec2>* out = nullptr;
  double scale = 1;
  // A deque, because push_back leaves existing elements where they are: GLU holds pointers to
  // these points while later ones are added.
  std::deque<std::array<double, 3>> made;
  bool failed = false;

  // data points at a coordinate triple, either one of fill's own points or one that combine made.
  // Scaling happens only here, so GLU works in font units throughout.
  static void GLAPIENTRY vertex(void* data, void* self) {
    auto* f = static_cast<Filler*>(self);
    const auto* p = static_cast<const double*>(data);
    f->out->push_back({float(p[0] * f->scale), float(p[1] * f->scale)});
  }
  static void GLAPIENTRY edgeFlag(GLboolean, void*) {}
  static void GLAPIENTRY combine(GLdouble coords[3], void* [4], GLfloat[4], void** result,
                                 void* self) {
    auto* f = static_cast<Filler*>(self);
    f->made.push_back({coords[0], coords[1], coords[2]});
    *result = f->made.back().data();
  }
  // Only records the failure; fill checks it once the polygon has ended.
  static void GLAPIENTRY error(GLenum, void* self) { static_cast<Filler*>(self)->failed = true; }
};

// Turns closed contours into a flat list of triangle corners multiplied by scale. The result is
// empty when there is nothing to fill or the tessellation fails.
std::vector<glm::vec2> fill(const std::vector<Contour>& contours, double scale) {
  std::vector<glm::vec2> triangles;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return triangles;
  Filler filler;
  filler.out = &triangles;
  filler.scale = scale;
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  // The outline lies flat in z = 0, so the normal is given and GLU need not work out a plane from
  // the points.
  gluTessNormal(tess, 0, 0, 1);
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Filler::vertex));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&Filler::edgeFlag));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Filler::combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&Filler::error));
  // The tessellator keeps pointers to the coordinates until the polygon ends.
  std::deque<std::array<double, 3>> points;
  gluTessBeginPolygon(tess, &filler);
  for (const Contour& c : contours) {
    // Fewer than three points enclose no area.
    if (c.size() < 3) continue;
    gluTessBeginContour(tess);
    for (const glm::dvec2& p : c) {
      points.push_back({p.x, p.y, 0});
      // The same pointer is passed as position and as vertex data, which is how Filler::vertex
      // gets the coordinates back.
      gluTessVertex(tess, points.back().data(), points.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  // A partial result is dropped whole, since callers read the list three corners at a time.
  if (filler.failed || triangles.size() % 3 != 0) triangles.clear();
  return triangles;
}

// An open box: four bars.
GlyphShape boxShape() {
  GlyphShape g;
  // The box spans x from 0.1 to 0.8 and the advance is 0.9, which leaves 0.1 free on both sides.
  g.advance = kBoxWidth + 0.2;
  const double x0 = 0.1, x1 = 0.1 + kBoxWidth, y0 = 0, y1 = 1, s = kBoxStroke;
  auto bar = [&](double ax, double ay, double bx, double by) {
    const glm::vec2 p[4] = {{ax, ay}, {bx, ay}, {bx, by}, {ax, by}};
    for (const int k : {0, 1, 2, 0, 2, 3}) g.triangles.push_back(p[k]);
  };
  bar(x0, y0, x1, y0 + s);
  bar(x0, y1 - s, x1, y1);
  bar(x0, y0, x0 + s, y1);
  bar(x1 - s, y0, x1, y1);
  return g;
}

// Owns the FreeType library, the sorted font list, the opened faces and the finished shapes. A
// failed setup step leaves its pointer null; any() then reports false and shape hands out boxes.
class Fonts {
 public:
  Fonts() {
    if (FT_Init_FreeType(&m_library) != 0) {
      m_library = nullptr;
      return;
    }
    m_config = FcInitLoadConfigAndFonts();
    if (!m_config) return;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(m_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no characters to those before them, so the order is preference
    // first, then coverage.
    m_fonts = FcFontSort(m_config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (m_fonts) m_faces.resize(static_cast<size_t>(m_fonts->nfont));
    // Every font is sized so that the first one's capital letters are 1 high.
    if (FT_Face first = faceFor(U'H')) m_capRatio = capRatio(first);
  }
  ~Fonts() {
    // Faces are closed before the library they belong to; FT_Done_FreeType would release them
    // itself and leave these handles dangling.
    for (FT_Face f : m_faces)
      if (f) FT_Done_Face(f);
    if (m_library) FT_Done_FreeType(m_library);
    if (m_fonts) FcFontSetDestroy(m_fonts);
    if (m_config) FcConfigDestroy(m_config);
    FcFini();
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  bool any() const { return m_fonts && m_fonts->nfont > 0 && m_library; }

  const GlyphShape& shape(char32_t c) {
    // Held while a missing shape is made too, as make opens faces on demand and loads into the
    // face's single glyph slot. The returned reference outlives the lock because unordered_map
    // keeps its elements in place when it grows, and entries are not erased.
    std::lock_guard lock(m_mutex);
    auto it = m_shapes.find(c);
    if (it == m_shapes.end()) it = m_shapes.emplace(c, make(c)).first;
    return it->second;
  }

 private:
  // The capital height as a share of the em: the OS/2 table's, else the height of an H.
  static double capRatio(FT_Face face) {
    const double em = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // sCapHeight exists from table version 2 on. A value of 1400 with an em of 2048 gives about
    // 0.68.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0) return os2->sCapHeight / em;
    const FT_UInt h = FT_Get_Char_Index(face, 'H');
    if (h && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      if (box.yMax > 0) return box.yMax / em;
    }
    return 0.72;
  }

  // The first font of the sorted list that has c, opened once.
  FT_Face faceFor(char32_t c) {
    if (!any()) return nullptr;
    for (int i = 0; i < m_fonts->nfont; ++i) {
      FcPattern* font = m_fonts->fonts[i];
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
          !FcCharSetHasChar(charset, c))
        continue;
      // A reference into m_faces, so a face opened below stays there for later characters.
      FT_Face& face = m_faces[static_cast<size_t>(i)];
      if (!face) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        if (FT_New_Face(m_library, reinterpret_cast<const char*>(file), index, &face) != 0) {
          // The slot is left empty, so a later character may try this font again, while this one
          // moves on to the next.
          face = nullptr;
          continue;
        }
      }
      // The font's own character map has the last word over fontconfig's character set; without a
      // glyph the search goes on.
      if (FT_Get_Char_Index(face, c) != 0) return face;
    }
    return nullptr;
  }

  // Builds the shape of one character; having no font, no loadable outline or a failed
  // decomposition gives the box. A blank has no contours and comes back with its advance and no
  // triangles.
  GlyphShape make(char32_t c) {
    FT_Face face = faceFor(c);
    if (!face) return boxShape();
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
            0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return boxShape();
    const double em = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    // Uses the em of the face at hand but the first font's capital ratio, so fallback fonts keep
    // their size relative to the em. With a ratio of 0.7 and an em of 1000, 700 font units become
    // 1.
    const double scale = 1 / (m_capRatio * em);
    GlyphShape g;
    // FT_LOAD_NO_SCALE leaves the metrics in font units as well, so the same scale serves the
    // advance and the outline.
    g.advance = double(face->glyph->metrics.horiAdvance) * scale;
    OutlineReader reader;
    // The two closing zeros are shift and delta: coordinates reach the reader unchanged.
    const FT_Outline_Funcs funcs{&OutlineReader::moveTo,
                                 &OutlineReader::lineTo,
                                 &OutlineReader::conicTo,
                                 &OutlineReader::cubicTo,
                                 0,
                                 0};
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &reader) != 0) return boxShape();
    g.triangles = fill(reader.contours, scale);
    return g;
  }

  FT_Library m_library = nullptr;
  FcConfig* m_config = nullptr;
  FcFontSet* m_fonts = nullptr;
  std::vector<FT_Face> m_faces;  // by place in m_fonts, opened when first needed
  double m_capRatio = 0.72;
  std::mutex m_mutex;
  std::unordered_map<char32_t, GlyphShape> m_shapes;
};

// Built on the first call; the language makes other threads wait until construction is done, so
// the constructor can use faceFor without the mutex.
Fonts& fonts() {
  static Fonts instance;
  return instance;
}

}  // namespace

const GlyphShape& glyphShape(char32_t c) { return fonts().shape(c); }

// True means the font list is not empty; faces are opened later, so a single character can still
// come out as a box.
bool haveFont() { return fonts().any(); }

}  // namespace cadview
