// A DrawingSink for reader tests: writes every call as one line of text, so that a test compares
// what the reader produced with a short expected listing.
#pragma once

#include "cadhost/dxf/drawing_sink.h"
#include "platform/text/utf_convert.h"

#include <charconv>
#include <string>
#include <variant>
#include <vector>

namespace cad::test {

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 1.0 becomes "1" and 0.5 becomes "0.5". The longest double takes 24
// characters, so the buffer always suffices and `ec` needs no check.
inline std::string num(double v) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, p);
}

// Gives "(0,0,1)" for a unit z vector, without spaces inside the brackets.
inline std::string pt(const Point3& p) {
  std::string s = "(";  // appended piecewise: g++ 12 warns falsely on "literal" + temporary
  s += num(p.x);
  s += ',';
  s += num(p.y);
  s += ',';
  s += num(p.z);
  s += ')';
  return s;
}

// Each override formats its arguments and hands the line to add(). For entities, std::visit picks
// the describe() overload of the record, so every alternative of EntityData needs one or this
// header does not compile. Warnings are kept out of `lines`, and `texts` holds the strings before
// their conversion to UTF-8.
class RecordingSink : public DrawingSink {
 public:
  std::vector<std::string> lines;     // every call except warnings, in order
  std::vector<std::string> warnings;  // addWarning messages
  std::vector<std::u16string> texts;  // raw UTF-16 of names and texts, for encoding tests

  // The listing with positions kept, each line ended by a line break.
  std::string all() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  // Header variables do not enter `texts`, so its first entry is the first layer, block or entity
  // string even in a drawing with a header.
  void setTextVariable(std::string_view name, std::u16string_view value) override {
    add(std::string(name) + "=" + ConvertUtf16ToUtf8(value));
  }
  void setIntVariable(std::string_view name, int64_t value) override {
    add(std::string(name) + "=" + std::to_string(value));
  }
  void setPointVariable(std::string_view name, const Point3& value) override {
    add(std::string(name) + "=" + pt(value));
  }
  void setActiveViewport(const Viewport& v) override {
    add("viewport dir " + pt(v.direction) + " target " + pt(v.target) + " centre " +
        num(v.centreX) + "," + num(v.centreY) + " height " + num(v.height) + " aspect " +
        num(v.aspect) + " lens " + num(v.lensLength) + " twist " + num(v.twistDeg) + " mode " +
        std::to_string(v.viewMode));
  }
  // This is a line of its own beside the one from addLayer, and the name is not added to `texts` a
  // second time. The hex has no leading zeros: 0x00FF00 prints as "FF00".
  void setLayerTrueColour(std::u16string_view name, int32_t rgb) override {
    add("layer " + ConvertUtf16ToUtf8(name) + " rgb " + hex(static_cast<uint64_t>(rgb)));
  }
  void addLayer(std::u16string_view name, int colour, bool frozen) override {
    texts.emplace_back(name);
    add("layer " + ConvertUtf16ToUtf8(name) + " colour " + std::to_string(colour) +
        (frozen ? " frozen" : ""));
  }
  // A block without a handle still prints "#0", whereas head() leaves out an entity's zero handle.
  void beginBlock(std::u16string_view name, const Point3& base, uint64_t handle) override {
    texts.emplace_back(name);
    add("block " + ConvertUtf16ToUtf8(name) + " " + pt(base) + " #" + hex(handle));
  }
  void endBlock() override { add("endblock"); }
  void addEntity(const EntityCommon& c, const EntityData& entity) override {
    std::visit(
        [&](const auto& record) {
          // The operands of + have no fixed order of evaluation, and both describe() and head()
          // append to `texts`. A separate statement makes the order certain; tests rely on it when
          // they read texts[0] as the value and texts[1] as the layer.
          std::string fields = describe(record);  // names and texts before the layer in `texts`
          add(head(c) + fields);
        },
        entity);
    // The vertices follow the polyline's own line, indented by two spaces. "endpolyline" is
    // written even when there are none, so an empty polyline is recognisable.
    if (const auto* p = std::get_if<Polyline>(&entity)) {
      for (const PolylineVertex& v : p->vertices) {
        std::string s = "  vertex #" + hex(v.handle) + " " + pt(v.position) + " flags " +
                        std::to_string(v.flags);
        // One nonzero reference prints all four, zeros and signs included, so that a reference
        // keeps its place: " refs 1 2 -3 0".
        if (v.refs[0] || v.refs[1] || v.refs[2] || v.refs[3])
          s += " refs " + std::to_string(v.refs[0]) + " " + std::to_string(v.refs[1]) + " " +
               std::to_string(v.refs[2]) + " " + std::to_string(v.refs[3]);
        // The position ends the line here but is followed by a space in head(); withoutPositions
        // handles both.
        add(s + " @" + std::to_string(v.where.value));
      }
      add("endpolyline");
    }
  }
  void addWarning(std::string_view message) override { warnings.emplace_back(message); }

  std::string describe(const Face& f) {
    return pt(f.corners[0]) + pt(f.corners[1]) + pt(f.corners[2]) + pt(f.corners[3]) + " edges " +
           std::to_string(f.invisibleEdges);
  }
  std::string describe(const Solid& f) {
    return pt(f.corners[0]) + pt(f.corners[1]) + pt(f.corners[2]) + pt(f.corners[3]) + " n " +
           pt(f.extrusion) + " t " + num(f.thickness) + (f.isTrace ? " trace" : "");
  }
  std::string describe(const Polyline& h) {
    // Indexed by the numeric value of PolylineKind, so the names must stay in the order of its
    // enumerators and a new kind needs an entry here.
    static const char* kinds[] = {"2d", "3d", "mesh", "pface"};
    // A polyface shows the counts of its records, a polygon mesh its M and N.
    const bool pface = h.kind == PolylineKind::PolyFaceMesh;
    // "n" appears twice: first the second count, then, after "elev", the extrusion.
    return std::string(kinds[static_cast<int>(h.kind)]) + " flags " + std::to_string(h.flags) +
           " m " + std::to_string(pface ? h.numVertices : h.m) + " n " +
           std::to_string(pface ? h.numFaces : h.n) + " elev " + num(h.elevation) + " n " +
           pt(h.extrusion);
  }
  std::string describe(const Line& l) { return pt(l.start) + pt(l.end); }
  std::string describe(const Point& p) { return pt(p.at); }
  std::string describe(const Circle& c) {
    return pt(c.centre) + " r " + num(c.radius) + " n " + pt(c.extrusion);
  }
  std::string describe(const Arc& a) {
    return pt(a.centre) + " r " + num(a.radius) + " " + num(a.startDeg) + ".." + num(a.endDeg) +
           " n " + pt(a.extrusion);
  }
  std::string describe(const Ellipse& e) {
    return pt(e.centre) + " major " + pt(e.majorAxis) + " ratio " + num(e.ratio) + " " +
           num(e.startParam) + ".." + num(e.endParam) + " n " + pt(e.extrusion);
  }
  std::string describe(const LwPolyline& p) {
    std::string s = "flags " + std::to_string(p.flags) + " elev " + num(p.elevation);
    // Each entry prints as a point whose third number is the bulge, not a z coordinate; the height
    // is the common "elev".
    for (const auto& v : p.xyBulge) {
      s += ' ';
      s += pt(v);
    }
    return s + " n " + pt(p.extrusion);
  }
  std::string describe(const Insert& i) {
    // Added before head() adds the layer, so an INSERT gives the block name first and its layer
    // second.
    texts.emplace_back(i.blockName);
    return ConvertUtf16ToUtf8(i.blockName) + " at " + pt(i.insertion) + " scale " + pt(i.scale) +
           " rot " + num(i.rotationDeg) + " grid " + std::to_string(i.columns) + "x" +
           std::to_string(i.rows) + " " + num(i.columnSpacing) + "/" + num(i.rowSpacing) + " n " +
           pt(i.extrusion);
  }
  std::string describe(const Text& t) {
    texts.emplace_back(t.text);
    // What a plain text has goes without saying.
    std::string s = pt(t.at) + " h " + num(t.height) + " \"" + ConvertUtf16ToUtf8(t.text) + "\"";
    if (t.rotationDeg != 0) s += " rot " + num(t.rotationDeg);
    // Each branch prints only the fields of its own kind of text. A width factor on an MTEXT or an
    // attachment on a TEXT would not show in the listing, so a test cannot notice it here.
    if (t.isMText) {
      if (t.direction.x != 0 || t.direction.y != 0 || t.direction.z != 0)
        s += " dir " + pt(t.direction);
      if (t.width != 0) s += " width " + num(t.width);
      if (t.lineSpacing != 1) s += " spacing " + num(t.lineSpacing);
      if (t.attachment != 1) s += " attach " + std::to_string(t.attachment);
    } else {
      if (t.widthFactor != 1) s += " wf " + num(t.widthFactor);
      if (t.obliqueDeg != 0) s += " oblique " + num(t.obliqueDeg);
      if (t.generation != 0) s += " gen " + std::to_string(t.generation);
      // The alignment point is shown only when one of the two codes is nonzero; with 0/0 it is
      // left out even if it was set.
      if (t.horizontal != 0 || t.vertical != 0)
        s += " align " + std::to_string(t.horizontal) + "/" + std::to_string(t.vertical) + " " +
             pt(t.alignment);
    }
    // (0,0,1) is the default extrusion and is left out; any other vector is printed.
    if (t.extrusion.x != 0 || t.extrusion.y != 0 || t.extrusion.z != 1)
      s += " n " + pt(t.extrusion);
    return s;
  }
  std::string describe(const SubDMesh& m) {
    std::string s;
    for (const auto& p : m.vertices) s += pt(p);
    s += " faces";
    // The list is printed flat, just as it was received, without splitting it into faces.
    for (int32_t v : m.faceList) {
      s += ' ';
      s += std::to_string(v);
    }
    return s;
  }
  // There are no fields to show; the type name from head() tells such entities apart.
  std::string describe(const OtherEntity&) { return "other"; }

 private:
  void add(std::string s) { lines.push_back(std::move(s)); }
  // 64 bits need at most 16 hex digits. to_chars adds no terminator and writes lower-case letters,
  // so the string is built from the range and then raised: 0x2f gives "2F", the way handles are
  // written in the tests.
  static std::string hex(uint64_t v) {
    char buf[17];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string out(buf, p);
    for (char& c : out)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  // Values that say nothing are left out: handle 0, colour 256 (by layer), a negative true colour
  // and model space. An entity with handle 2F on layer 0 at position 12 starts as "LINE #2F [0]
  // @12 ". The closing space separates the fields and marks where withoutPositions stops cutting.
  std::string head(const EntityCommon& c) {
    texts.emplace_back(c.layer);
    std::string s(c.dxfType);
    if (c.handle) s += " #" + hex(c.handle);
    s += " [" + ConvertUtf16ToUtf8(c.layer) + "]";
    if (c.colour != 256) s += " c" + std::to_string(c.colour);
    if (c.trueColour >= 0) s += " rgb " + hex(static_cast<uint64_t>(c.trueColour));
    if (c.paperSpace) s += " paper";
    s += " @" + std::to_string(c.where.value) + " ";
    return s;
  }
};

}  // namespace cad::test
