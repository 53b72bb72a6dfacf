// A DrawingSink for reader tests: writes every call as one line of text, so that a test compares
// what the reader produced with a short expected listing.
#pragma once

#include "cadhost/dxf/drawing_sink.h"
#include "platform/mfc/utf_convert.h"

#include <charconv>
#include <string>
#include <vector>

namespace cad::test {

inline std::string num(double v) {
  char buf[32];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, p);
}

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

class RecordingSink : public DrawingSink {
 public:
  std::vector<std::string> lines;     // every call except warnings, in order
  std::vector<std::string> warnings;  // addWarning messages
  std::vector<std::u16string> texts;  // raw UTF-16 of names and texts, for encoding tests

  std::string all() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  void setTextVariable(std::string_view name, std::u16string_view value) override {
    add(std::string(name) + "=" + ConvertUtf16ToUtf8(value));
  }
  void setIntVariable(std::string_view name, int64_t value) override {
    add(std::string(name) + "=" + std::to_string(value));
  }
  void setPointVariable(std::string_view name, const Point3& value) override {
    add(std::string(name) + "=" + pt(value));
  }
  void addLayer(std::u16string_view name, int colour, bool frozen) override {
    texts.emplace_back(name);
    add("layer " + ConvertUtf16ToUtf8(name) + " colour " + std::to_string(colour) +
        (frozen ? " frozen" : ""));
  }
  void beginBlock(std::u16string_view name, const Point3& base, uint64_t handle) override {
    texts.emplace_back(name);
    add("block " + ConvertUtf16ToUtf8(name) + " " + pt(base) + " #" + hex(handle));
  }
  void endBlock() override { add("endblock"); }
  void addFace(const EntityCommon& c, const Point3 (&k)[4], int invisible) override {
    add(head(c) + pt(k[0]) + pt(k[1]) + pt(k[2]) + pt(k[3]) + " edges " +
        std::to_string(invisible));
  }
  void addSolid(const EntityCommon& c, bool isTrace, const Point3 (&k)[4], const Point3& extrusion,
                double thickness) override {
    add(head(c) + pt(k[0]) + pt(k[1]) + pt(k[2]) + pt(k[3]) + " n " + pt(extrusion) + " t " +
        num(thickness) + (isTrace ? " trace" : ""));
  }
  void beginPolyline(const EntityCommon& c, const PolylineHeader& h) override {
    static const char* kinds[] = {"2d", "3d", "mesh", "pface"};
    add(head(c) + kinds[static_cast<int>(h.kind)] + " flags " + std::to_string(h.flags) + " m " +
        std::to_string(h.m) + " n " + std::to_string(h.n) + " elev " + num(h.elevation) + " n " +
        pt(h.extrusion));
  }
  void addVertex(const PolylineVertex& v) override {
    std::string s =
        "  vertex #" + hex(v.handle) + " " + pt(v.position) + " flags " + std::to_string(v.flags);
    if (v.refs[0] || v.refs[1] || v.refs[2] || v.refs[3])
      s += " refs " + std::to_string(v.refs[0]) + " " + std::to_string(v.refs[1]) + " " +
           std::to_string(v.refs[2]) + " " + std::to_string(v.refs[3]);
    add(s + " @" + std::to_string(v.where.value));
  }
  void endPolyline() override { add("endpolyline"); }
  void addLine(const EntityCommon& c, const Point3& a, const Point3& b) override {
    add(head(c) + pt(a) + pt(b));
  }
  void addPoint(const EntityCommon& c, const Point3& at) override { add(head(c) + pt(at)); }
  void addCircle(const EntityCommon& c, const Point3& centre, double r, const Point3& n) override {
    add(head(c) + pt(centre) + " r " + num(r) + " n " + pt(n));
  }
  void addArc(const EntityCommon& c, const Point3& centre, double r, double a0, double a1,
              const Point3& n) override {
    add(head(c) + pt(centre) + " r " + num(r) + " " + num(a0) + ".." + num(a1) + " n " + pt(n));
  }
  void addEllipse(const EntityCommon& c, const Point3& centre, const Point3& major, double ratio,
                  double p0, double p1, const Point3& n) override {
    add(head(c) + pt(centre) + " major " + pt(major) + " ratio " + num(ratio) + " " + num(p0) +
        ".." + num(p1) + " n " + pt(n));
  }
  void addLwPolyline(const EntityCommon& c, int flags, double elevation,
                     std::span<const Point3> xyBulge, const Point3& n) override {
    std::string s = head(c) + "flags " + std::to_string(flags) + " elev " + num(elevation);
    for (const auto& p : xyBulge) {
      s += ' ';
      s += pt(p);
    }
    add(s + " n " + pt(n));
  }
  void addInsert(const EntityCommon& c, const InsertData& i) override {
    texts.emplace_back(i.blockName);
    add(head(c) + ConvertUtf16ToUtf8(i.blockName) + " at " + pt(i.insertion) + " scale " +
        pt(i.scale) + " rot " + num(i.rotationDeg) + " grid " + std::to_string(i.columns) + "x" +
        std::to_string(i.rows) + " " + num(i.columnSpacing) + "/" + num(i.rowSpacing) + " n " +
        pt(i.extrusion));
  }
  void addText(const EntityCommon& c, bool isMText, const Point3& at, double height,
               std::u16string_view text) override {
    texts.emplace_back(text);
    add(head(c) + pt(at) + " h " + num(height) + " \"" + ConvertUtf16ToUtf8(text) + "\"");
  }
  void addSubDMesh(const EntityCommon& c, std::span<const Point3> vertices,
                   std::span<const int32_t> faceList) override {
    std::string s = head(c);
    for (const auto& p : vertices) s += pt(p);
    s += " faces";
    for (int32_t v : faceList) {
      s += ' ';
      s += std::to_string(v);
    }
    add(s);
  }
  void addOther(const EntityCommon& c) override { add(head(c) + "other"); }
  void addWarning(std::string_view message) override { warnings.emplace_back(message); }

 private:
  void add(std::string s) { lines.push_back(std::move(s)); }
  static std::string hex(uint64_t v) {
    char buf[17];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string out(buf, p);
    for (char& c : out)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  std::string head(const EntityCommon& c) {
    texts.emplace_back(c.layer);
    std::string s(c.dxfType);
    if (c.handle) s += " #" + hex(c.handle);
    s += " [" + ConvertUtf16ToUtf8(c.layer) + "]";
    if (c.colour != 256) s += " c" + std::to_string(c.colour);
    if (c.paperSpace) s += " paper";
    s += " @" + std::to_string(c.where.value) + " ";
    return s;
  }
};

}  // namespace cad::test
