// Section and record assembly of the DXF reader: which groups make which entity, and the checks
// that need a whole record (polyface limits, polyline counts, positional LWPOLYLINE and MESH).
#include "cadhost/dxf/dxf_parser.h"

#include "cadhost/dxf/dxf_groups.h"
#include "cadhost/dxf/dxf_text.h"
#include "cadhost/dxf/dxf_values.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace cad::dxf {
namespace {

constexpr int kMaxWarnings = 1000;
constexpr int kMaxTalliedTypes = 256;
constexpr int64_t kMax16 = 32767;

// What a record is read as; decides which groups are parsed at all.
enum class RecordKind {
  Skip,        // only the common groups (handle, layer, colour, space)
  Generic,     // every numeric group of 10..79, 210..230 and texts 1..3
  LwPolyline,  // Generic plus positional 10/20/42 vertices
  Mesh,        // Generic plus positional vertices and face list after "100 AcDbSubDMesh"
  MText,       // Generic, with 3 groups appended before the closing 1
  PolyRecord,  // Generic; 71..74 are read wide and checked with the polyline's name
};

// The groups of one record, assigned by code so that any order within the record works.
struct Fields {
  uint64_t handle = 0;
  int colour = 256;
  bool colourSeen = false;
  bool paperSpace = false;
  bool hasLayer = false;
  std::string layer;       // raw bytes of group 8
  double coord[30];        // groups 10..39
  uint32_t coordSeen = 0;  // bit (code - 10)
  double real[20];         // groups 40..59
  uint32_t realSeen = 0;
  int64_t ints[20];  // groups 60..79
  uint64_t intPos[20];
  uint32_t intSeen = 0;
  int64_t count90 = 0;
  bool count90Seen = false;
  Point3 extrusion{0, 0, 1};
  std::string text1, text2, text3;  // raw bytes of groups 1, 2, 3

  void reset() {
    handle = 0;
    colour = 256;
    colourSeen = false;
    paperSpace = false;
    hasLayer = false;
    coordSeen = realSeen = intSeen = 0;
    count90Seen = false;
    extrusion = {0, 0, 1};
    text1.clear();
    text2.clear();
    text3.clear();
  }
  bool has(int code) const {
    if (code >= 10 && code <= 39) return coordSeen & (1u << (code - 10));
    if (code >= 40 && code <= 59) return realSeen & (1u << (code - 40));
    if (code >= 60 && code <= 79) return intSeen & (1u << (code - 60));
    return false;
  }
  double num(int code, double fallback = 0) const {
    if (code >= 10 && code <= 39) return has(code) ? coord[code - 10] : fallback;
    return has(code) ? real[code - 40] : fallback;
  }
  int64_t integer(int code, int64_t fallback = 0) const {
    return has(code) ? ints[code - 60] : fallback;
  }
  Point3 point(int xCode, Point3 fallback = {}) const {
    return {num(xCode, fallback.x), num(xCode + 10, fallback.y), num(xCode + 20, fallback.z)};
  }
  bool hasPoint(int xCode) const { return has(xCode) || has(xCode + 10) || has(xCode + 20); }
};

struct OpenPolyline {
  bool open = false;
  PolylineKind kind = PolylineKind::Polyline2d;
  uint64_t handle = 0;
  uint64_t pos = 0;
  int64_t m = 0, n = 0;
  int64_t vertices = 0;       // every VERTEX record
  int64_t coordVertices = 0;  // polyface: records with the 64 bit
  int64_t faceRecords = 0;    // polyface: 128 without 64
  bool warnedOrder = false;
};

struct TypeTally {
  std::string type;
  uint64_t count = 0;
  uint64_t firstPos = 0;
};

class Parser {
 public:
  Parser(InputWindow& input, std::string_view name, DrawingSink& sink)
      : reader_(input), name_(name), sink_(sink), binary_(reader_.isBinary()) {}

  void run();

 private:
  // The group stream. g_ holds the current group while has_ is true.
  bool advance() { return has_ = reader_.next(g_); }
  void advanceInSection();
  bool atRecord(std::string_view type) const { return g_.code == 0 && trimmed(g_.text) == type; }

  [[noreturn]] void fail(uint64_t pos, std::string text) {
    throw InputError{std::move(text), pos, binary_};
  }
  void warn(uint64_t pos, const std::string& text);
  std::string label(std::string_view type, uint64_t handle) const;

  void readHeader();
  void readTables();
  void readEntities(bool blocksSection);
  void skipSection();
  void checkSectionEnd();

  void readFields(RecordKind kind);
  void readGenericGroup(RecordKind kind);
  void readLwPolylineGroup();
  void readMeshGroup();

  EntityCommon common();
  std::u16string_view decoded(const std::string& bytes, std::u16string& out) {
    decoder_.decode(bytes, out);
    return out;
  }

  void emitEntity(std::string_view type);
  void beginPolyline();
  void addVertex();
  void finishPolyline(uint64_t pos, const char* endedBy);
  void tallyUnsupported();

  GroupReader reader_;
  std::string name_;
  DrawingSink& sink_;
  bool binary_;
  Group g_;
  bool has_ = false;

  TextDecoder decoder_;
  std::string version_;
  std::string section_;
  std::string recordType_;
  uint64_t recordPos_ = 0;
  Fields f_;
  std::string lastLayerBytes_;
  std::u16string layer16_ = u"0";
  bool layerCached_ = false;
  std::u16string text16_, name16_;

  // Positional entities, reused between records.
  std::vector<Point3> points_;
  std::vector<int32_t> faceList_;
  enum class MeshState { Before, Header, Vertices, Faces, Done } meshState_ = MeshState::Before;
  int64_t meshVertexCount_ = 0, meshFaceListCount_ = 0;
  bool sawSubclass_ = false;

  OpenPolyline poly_;
  bool attribsOpen_ = false;
  bool inBlock_ = false;
  std::string blockName_;
  int warnings_ = 0;
  std::vector<TypeTally> unsupported_;
};

void Parser::warn(uint64_t pos, const std::string& text) {
  ++warnings_;
  if (warnings_ > kMaxWarnings) return;
  std::string message = name_ + formatPos(pos, binary_) + ": warning: " + text;
  if (warnings_ == kMaxWarnings) message += " (further warnings are not shown)";
  sink_.addWarning(message);
}

std::string Parser::label(std::string_view type, uint64_t handle) const {
  std::string out(type);
  if (handle != 0) out += " #" + handleText(handle);
  return out;
}

void Parser::advanceInSection() {
  if (!advance())
    fail(reader_.endPos(),
         "unexpected end of file in the " + section_ + " section, expected 0 ENDSEC");
}

void Parser::checkSectionEnd() {
  if (atRecord("EOF") || atRecord("SECTION"))
    fail(g_.codePos,
         "the " + section_ + " section has no 0 ENDSEC before 0 " + std::string(trimmed(g_.text)));
}

void Parser::run() {
  advance();
  for (;;) {
    if (!has_) fail(reader_.endPos(), "unexpected end of file, expected 0 EOF");
    if (g_.code != 0)
      fail(g_.codePos,
           "expected group 0 with SECTION or EOF, got group " + std::to_string(g_.code));
    std::string_view type = trimmed(g_.text);
    if (type == "EOF") break;  // whatever follows (^Z, NULs) is not read
    if (type != "SECTION")
      fail(g_.valuePos, "expected SECTION or EOF, got " + quotedForMessage(type));
    if (!advance()) fail(reader_.endPos(), "unexpected end of file, expected the section name");
    if (g_.code != 2)
      fail(g_.codePos,
           "expected group 2 with the section name, got group " + std::to_string(g_.code));
    section_ = trimmed(g_.text);
    advanceInSection();
    if (section_ == "HEADER")
      readHeader();
    else if (section_ == "TABLES")
      readTables();
    else if (section_ == "BLOCKS")
      readEntities(true);
    else if (section_ == "ENTITIES")
      readEntities(false);
    else
      skipSection();
    advance();  // past ENDSEC
  }
  tallyUnsupported();
}

void Parser::skipSection() {
  while (!atRecord("ENDSEC")) {
    checkSectionEnd();
    advanceInSection();
  }
}

void Parser::readHeader() {
  for (;;) {
    if (g_.code == 0) {
      if (atRecord("ENDSEC")) return;
      checkSectionEnd();
      fail(g_.valuePos, "expected 0 ENDSEC to end the HEADER section, got " +
                            quotedForMessage(trimmed(g_.text)));
    }
    if (g_.code != 9) {
      advanceInSection();
      continue;
    }
    std::string var(trimmed(g_.text));
    Point3 point;
    bool isPoint = false;
    advanceInSection();
    for (; g_.code != 9 && g_.code != 0; advanceInSection()) {
      if (var == "$ACADVER" && g_.code == 1) {
        version_ = trimmed(g_.text);
        decoder_.configure(version_, {});
        layerCached_ = false;
        sink_.setTextVariable(var, decoded(version_, text16_));
      } else if (var == "$DWGCODEPAGE" && g_.code == 3) {
        std::string page(trimmed(g_.text));
        if (!decoder_.configure({}, page))
          warn(g_.valuePos,
               "unknown code page " + quotedForMessage(page) + ", text read as ANSI_1252");
        layerCached_ = false;
        sink_.setTextVariable(var, decoded(page, text16_));
      } else if (var == "$INSUNITS" && g_.code == 70) {
        sink_.setIntVariable(var, int16Value(g_));
      } else if ((var == "$EXTMIN" || var == "$EXTMAX") &&
                 (g_.code == 10 || g_.code == 20 || g_.code == 30)) {
        double v = realValue(g_);
        (g_.code == 10 ? point.x : g_.code == 20 ? point.y : point.z) = v;
        isPoint = true;
      }
    }
    if (isPoint) sink_.setPointVariable(var, point);
  }
}

void Parser::readTables() {
  std::string table;
  while (!atRecord("ENDSEC")) {
    checkSectionEnd();
    if (g_.code != 0) {
      advanceInSection();
      continue;
    }
    std::string_view type = trimmed(g_.text);
    if (type == "TABLE") {
      readFields(RecordKind::Generic);
      table = trimmed(f_.text2);
    } else if (type == "ENDTAB") {
      readFields(RecordKind::Skip);
      table.clear();
    } else if (type == "LAYER" && (table == "LAYER" || table.empty())) {
      readFields(RecordKind::Generic);
      int colour = f_.colourSeen ? f_.colour : 7;
      bool frozen = f_.integer(70) & 1;
      sink_.addLayer(decoded(f_.text2, name16_), colour, frozen);
    } else {
      readFields(RecordKind::Skip);
    }
  }
}

void Parser::readEntities(bool blocksSection) {
  attribsOpen_ = false;
  for (;;) {
    if (g_.code != 0)
      fail(g_.codePos, "expected group 0 to start a record in the " + section_ +
                           " section, got group " + std::to_string(g_.code));
    std::string_view next = trimmed(g_.text);
    if (next == "ENDSEC") break;
    if (next == "EOF" || next == "SECTION") checkSectionEnd();
    // Every record names its type; without this a run of empty pairs (zeros in a binary file)
    // would make an entity of every two bytes.
    if (next.empty()) fail(g_.codePos, "group 0 without a record type");
    recordType_ = next;
    recordPos_ = g_.codePos;
    const std::string& type = recordType_;
    if (poly_.open && type != "VERTEX" && type != "SEQEND")
      finishPolyline(recordPos_, type.c_str());
    if (attribsOpen_ && type != "ATTRIB" && type != "SEQEND") attribsOpen_ = false;

    if (type == "BLOCK" || type == "ENDBLK") {
      if (!blocksSection) fail(recordPos_, type + " record outside the BLOCKS section");
      readFields(RecordKind::Generic);
      if (type == "BLOCK") {
        if (inBlock_)
          fail(recordPos_,
               "BLOCK inside block " + quotedForMessage(blockName_) + ", which has no ENDBLK");
        inBlock_ = true;
        blockName_ = f_.text2;
        sink_.beginBlock(decoded(f_.text2, name16_), f_.point(10), f_.handle);
      } else if (!inBlock_) {
        warn(recordPos_, "ENDBLK without BLOCK, ignored");
      } else {
        inBlock_ = false;
        sink_.endBlock();
      }
      continue;
    }
    if (blocksSection && !inBlock_) {
      readFields(RecordKind::Skip);
      warn(recordPos_,
           label(type, f_.handle) + " outside any block in the BLOCKS section, ignored");
      continue;
    }
    emitEntity(type);
  }
  if (poly_.open) finishPolyline(g_.codePos, "ENDSEC");
  if (inBlock_) fail(g_.codePos, "block " + quotedForMessage(blockName_) + " has no ENDBLK");
}

void Parser::readFields(RecordKind kind) {
  f_.reset();
  bool embedded = false, appGroup = false;
  if (kind == RecordKind::LwPolyline || kind == RecordKind::Mesh) {
    points_.clear();
    faceList_.clear();
    meshState_ = MeshState::Before;
    sawSubclass_ = false;
  }
  for (advanceInSection(); g_.code != 0; advanceInSection()) {
    const int code = g_.code;
    // Groups after "101 Embedded Object" (R2018 MTEXT) describe another object.
    if (embedded) continue;
    if (appGroup) {
      if (code == 102 && trimmed(g_.text) == "}") appGroup = false;
      continue;
    }
    switch (code) {
      case 5:
        f_.handle = handleValue(g_);
        continue;
      case 8:
        f_.layer.assign(g_.text);
        f_.hasLayer = true;
        continue;
      case 62:
        f_.colour = int16Value(g_);
        f_.colourSeen = true;
        continue;
      case 67:
        f_.paperSpace = int16Value(g_) == 1;
        continue;
      case 101:
        embedded = true;
        continue;
      case 102:
        // "{ACAD_REACTORS" ... "}": the 330s inside are reactors, not the owner.
        if (!trimmed(g_.text).empty() && trimmed(g_.text)[0] == '{') appGroup = true;
        continue;
      case 100:
        sawSubclass_ = true;
        if (kind == RecordKind::Mesh && trimmed(g_.text) == "AcDbSubDMesh")
          meshState_ = MeshState::Header;
        continue;
      default:
        break;
    }
    if (kind == RecordKind::Skip) continue;
    if (kind == RecordKind::LwPolyline && (code == 10 || code == 20 || code == 42)) {
      readLwPolylineGroup();
      continue;
    }
    if (kind == RecordKind::Mesh) {
      if (meshState_ == MeshState::Before && code == 71 && !sawSubclass_)
        meshState_ = MeshState::Header;
      if (meshState_ != MeshState::Before) {
        readMeshGroup();
        continue;
      }
    }
    if (kind == RecordKind::MText && code == 3) {
      f_.text3.append(g_.text);
      continue;
    }
    readGenericGroup(kind);
  }
}

void Parser::readGenericGroup(RecordKind kind) {
  const int code = g_.code;
  if (code >= 10 && code <= 39) {
    f_.coord[code - 10] = realValue(g_);
    f_.coordSeen |= 1u << (code - 10);
  } else if (code >= 40 && code <= 59) {
    f_.real[code - 40] = realValue(g_);
    f_.realSeen |= 1u << (code - 40);
  } else if (code >= 60 && code <= 79) {
    // POLYLINE and VERTEX counts and references are checked once the record is complete, so that
    // the message can name the polyline; real files put 32-bit values there.
    bool wide = kind == RecordKind::PolyRecord && code >= 71 && code <= 74;
    int64_t v = wide ? intValue(g_) : int16Value(g_);
    f_.ints[code - 60] = v;
    f_.intPos[code - 60] = g_.valuePos;
    f_.intSeen |= 1u << (code - 60);
  } else if (code == 90) {
    if (!f_.count90Seen) f_.count90 = int32Value(g_);
    f_.count90Seen = true;
  } else if (code == 210 || code == 220 || code == 230) {
    double v = realValue(g_);
    (code == 210 ? f_.extrusion.x : code == 220 ? f_.extrusion.y : f_.extrusion.z) = v;
  } else if (code == 1) {
    f_.text1.assign(g_.text);
  } else if (code == 2) {
    f_.text2.assign(g_.text);
  } else if (code == 3) {
    f_.text3.assign(g_.text);
  }
}

void Parser::readLwPolylineGroup() {
  double v = realValue(g_);
  if (g_.code == 10) {
    points_.push_back({v, 0, 0});
    return;
  }
  if (points_.empty())
    fail(g_.codePos, label("LWPOLYLINE", f_.handle) + ": group " + std::to_string(g_.code) +
                         " before the first vertex (group 10)");
  (g_.code == 20 ? points_.back().y : points_.back().z) = v;
}

void Parser::readMeshGroup() {
  const int code = g_.code;
  const std::string what = label("MESH", f_.handle);
  switch (meshState_) {
    case MeshState::Header:
      if (code == 92) {
        meshVertexCount_ = int32Value(g_);
        if (meshVertexCount_ < 0)
          fail(g_.valuePos, what + ": negative vertex count " + std::to_string(meshVertexCount_));
        meshState_ = MeshState::Vertices;
      } else {
        readGenericGroup(RecordKind::Generic);
      }
      return;
    case MeshState::Vertices:
      if (code == 10 || code == 20 || code == 30) {
        double v = realValue(g_);
        if (code == 10) {
          if (static_cast<int64_t>(points_.size()) == meshVertexCount_)
            fail(g_.codePos, what + ": more vertices than the " + std::to_string(meshVertexCount_) +
                                 " that group 92 says");
          points_.push_back({v, 0, 0});
        } else if (points_.empty()) {
          fail(g_.codePos,
               what + ": group " + std::to_string(code) + " before the first vertex (group 10)");
        } else {
          (code == 20 ? points_.back().y : points_.back().z) = v;
        }
      } else if (code == 93) {
        if (static_cast<int64_t>(points_.size()) != meshVertexCount_)
          fail(g_.codePos, what + ": group 92 says " + std::to_string(meshVertexCount_) +
                               " vertices, " + std::to_string(points_.size()) + " found");
        meshFaceListCount_ = int32Value(g_);
        if (meshFaceListCount_ < 0)
          fail(g_.valuePos,
               what + ": negative face list size " + std::to_string(meshFaceListCount_));
        meshState_ = meshFaceListCount_ == 0 ? MeshState::Done : MeshState::Faces;
      }
      return;
    case MeshState::Faces:
      if (code == 90) {
        faceList_.push_back(int32Value(g_));
        if (static_cast<int64_t>(faceList_.size()) == meshFaceListCount_)
          meshState_ = MeshState::Done;
      } else {
        fail(g_.codePos, what + ": group 93 says " + std::to_string(meshFaceListCount_) +
                             " face list values, " + std::to_string(faceList_.size()) +
                             " found before group " + std::to_string(code));
      }
      return;
    case MeshState::Before:
    case MeshState::Done:
      return;  // edges, creases and overrides are not kept
  }
}

EntityCommon Parser::common() {
  EntityCommon c;
  c.dxfType = recordType_;
  c.handle = f_.handle;
  if (f_.hasLayer) {
    // Most entities repeat the layer of the one before: decode only when the bytes change.
    if (!layerCached_ || f_.layer != lastLayerBytes_) {
      decoder_.decode(f_.layer, layer16_);
      lastLayerBytes_ = f_.layer;
      layerCached_ = true;
    }
    c.layer = layer16_;
  }
  c.colour = f_.colour;
  c.paperSpace = f_.paperSpace;
  c.where = {recordPos_, binary_};
  return c;
}

void Parser::emitEntity(std::string_view type) {
  if (type == "3DFACE") {
    readFields(RecordKind::Generic);
    Point3 corners[4] = {f_.point(10), f_.point(11), f_.point(12), f_.point(13)};
    if (!f_.hasPoint(13)) corners[3] = corners[2];
    sink_.addFace(common(), corners, static_cast<int>(f_.integer(70)));
  } else if (type == "SOLID" || type == "TRACE") {
    readFields(RecordKind::Generic);
    // R12 files may give 2D corners and the elevation in 38.
    double elevation = f_.num(38);
    Point3 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = f_.point(10 + i, {0, 0, elevation});
    if (!f_.hasPoint(13)) corners[3] = corners[2];
    sink_.addSolid(common(), type == "TRACE", corners, f_.extrusion, f_.num(39));
  } else if (type == "POLYLINE") {
    readFields(RecordKind::PolyRecord);
    beginPolyline();
  } else if (type == "VERTEX") {
    readFields(RecordKind::PolyRecord);
    if (!poly_.open) {
      warn(recordPos_, label("VERTEX", f_.handle) + " without a POLYLINE, ignored");
      return;
    }
    addVertex();
  } else if (type == "SEQEND") {
    readFields(RecordKind::Skip);
    if (poly_.open)
      finishPolyline(recordPos_, nullptr);
    else if (attribsOpen_)
      attribsOpen_ = false;
    else
      warn(recordPos_, label("SEQEND", f_.handle) + " without a POLYLINE or INSERT, ignored");
  } else if (type == "ATTRIB" && attribsOpen_) {
    readFields(RecordKind::Skip);  // attributes of the INSERT before; not kept
  } else if (type == "LINE") {
    readFields(RecordKind::Generic);
    sink_.addLine(common(), f_.point(10), f_.point(11));
  } else if (type == "POINT") {
    readFields(RecordKind::Generic);
    sink_.addPoint(common(), f_.point(10));
  } else if (type == "CIRCLE") {
    readFields(RecordKind::Generic);
    sink_.addCircle(common(), f_.point(10), f_.num(40), f_.extrusion);
  } else if (type == "ARC") {
    readFields(RecordKind::Generic);
    sink_.addArc(common(), f_.point(10), f_.num(40), f_.num(50), f_.num(51), f_.extrusion);
  } else if (type == "ELLIPSE") {
    readFields(RecordKind::Generic);
    sink_.addEllipse(common(), f_.point(10), f_.point(11), f_.num(40, 1), f_.num(41, 0),
                     f_.num(42, 2 * std::numbers::pi), f_.extrusion);
  } else if (type == "LWPOLYLINE") {
    readFields(RecordKind::LwPolyline);
    if (f_.count90Seen && f_.count90 != static_cast<int64_t>(points_.size()))
      warn(recordPos_, label("LWPOLYLINE", f_.handle) + ": 90 says " + std::to_string(f_.count90) +
                           " vertices, " + std::to_string(points_.size()) + " found");
    sink_.addLwPolyline(common(), static_cast<int>(f_.integer(70)), f_.num(38), points_,
                        f_.extrusion);
  } else if (type == "INSERT" || type == "MINSERT") {
    readFields(RecordKind::Generic);
    InsertData insert;
    insert.blockName = decoded(f_.text2, name16_);
    insert.insertion = f_.point(10);
    insert.scale = {f_.num(41, 1), f_.num(42, 1), f_.num(43, 1)};
    insert.rotationDeg = f_.num(50);
    insert.columns = static_cast<int>(f_.integer(70, 1));
    insert.rows = static_cast<int>(f_.integer(71, 1));
    insert.columnSpacing = f_.num(44);
    insert.rowSpacing = f_.num(45);
    insert.extrusion = f_.extrusion;
    sink_.addInsert(common(), insert);
    attribsOpen_ = f_.integer(66) == 1;
  } else if (type == "TEXT" || type == "MTEXT") {
    bool isMText = type == "MTEXT";
    readFields(isMText ? RecordKind::MText : RecordKind::Generic);
    if (isMText) f_.text3 += f_.text1;  // 3 carries the leading 250-byte pieces, 1 the last one
    sink_.addText(common(), isMText, f_.point(10), f_.num(40),
                  decoded(isMText ? f_.text3 : f_.text1, text16_));
  } else if (type == "MESH") {
    readFields(RecordKind::Mesh);
    const std::string what = label("MESH", f_.handle);
    if (meshState_ == MeshState::Vertices &&
        static_cast<int64_t>(points_.size()) != meshVertexCount_)
      fail(recordPos_, what + ": group 92 says " + std::to_string(meshVertexCount_) +
                           " vertices, " + std::to_string(points_.size()) + " found");
    if (meshState_ == MeshState::Faces)
      fail(recordPos_, what + ": group 93 says " + std::to_string(meshFaceListCount_) +
                           " face list values, " + std::to_string(faceList_.size()) + " found");
    sink_.addSubDMesh(common(), points_, faceList_);
  } else {
    readFields(RecordKind::Skip);
    sink_.addOther(common());
    for (TypeTally& t : unsupported_) {
      if (t.type == type) {
        ++t.count;
        return;
      }
    }
    if (unsupported_.size() < kMaxTalliedTypes)
      unsupported_.push_back({std::string(type), 1, recordPos_});
  }
}

void Parser::beginPolyline() {
  PolylineHeader h;
  h.flags = static_cast<int>(f_.integer(70));
  h.kind = (h.flags & 64)   ? PolylineKind::PolyFaceMesh
           : (h.flags & 16) ? PolylineKind::PolygonMesh
           : (h.flags & 8)  ? PolylineKind::Polyline3d
                            : PolylineKind::Polyline2d;
  h.extrusion = f_.extrusion;
  h.elevation = f_.num(30);
  const std::string what = label("POLYLINE", f_.handle);
  static const char* const kPolyfaceNames[] = {"vertex count", "face count"};
  static const char* const kMeshNames[] = {"M vertex count", "N vertex count"};
  for (int i = 0; i < 2; ++i) {
    int code = 71 + i;
    int64_t v = f_.integer(code);
    if (v >= -32768 && v <= kMax16) continue;
    uint64_t pos = f_.intPos[code - 60];
    if (h.kind == PolylineKind::PolyFaceMesh)
      fail(pos, what + ": " + kPolyfaceNames[i] + " " + std::to_string(v) +
                    " does not fit a 16-bit count");
    if (h.kind == PolylineKind::PolygonMesh)
      fail(pos, what + ": polygon mesh " + kMeshNames[i] + " " + std::to_string(v) +
                    " does not fit a 16-bit count");
    fail(pos, "value " + std::to_string(v) + " of group " + std::to_string(code) +
                  " does not fit a 16-bit integer");
  }
  h.m = static_cast<int>(f_.integer(71));
  h.n = static_cast<int>(f_.integer(72));
  poly_ = OpenPolyline{};
  poly_.open = true;
  poly_.kind = h.kind;
  poly_.handle = f_.handle;
  poly_.pos = recordPos_;
  poly_.m = h.m;
  poly_.n = h.n;
  sink_.beginPolyline(common(), h);
}

void Parser::addVertex() {
  PolylineVertex v;
  v.position = f_.point(10);
  v.flags = static_cast<int>(f_.integer(70));
  v.handle = f_.handle;
  v.where = {recordPos_, binary_};
  const std::string what = label("POLYLINE", poly_.handle);
  for (int i = 0; i < 4; ++i) {
    int64_t r = f_.integer(71 + i);
    if (r < -kMax16 || r > kMax16)
      fail(f_.intPos[71 + i - 60],
           what + ": face record reference " + std::to_string(r) + " does not fit a 16-bit index");
    v.refs[i] = static_cast<int>(r);
  }
  ++poly_.vertices;
  if (poly_.kind == PolylineKind::PolyFaceMesh) {
    if (v.flags & 64) {
      if (poly_.faceRecords > 0 && !poly_.warnedOrder) {
        warn(recordPos_, what + ": vertex after the face records");
        poly_.warnedOrder = true;
      }
      if (++poly_.coordVertices > kMax16)
        fail(recordPos_, what + ": polyface mesh has more than 32767 vertices");
    } else if (v.flags & 128) {
      ++poly_.faceRecords;
    }
  }
  sink_.addVertex(v);
}

void Parser::finishPolyline(uint64_t pos, const char* endedBy) {
  const std::string what = label("POLYLINE", poly_.handle);
  if (endedBy) warn(pos, what + ": no SEQEND, ended by " + endedBy);
  if (poly_.kind == PolylineKind::PolyFaceMesh) {
    if (poly_.m != poly_.coordVertices)
      warn(poly_.pos, what + ": 71 says " + std::to_string(poly_.m) + " vertices, " +
                          std::to_string(poly_.coordVertices) + " found");
    if (poly_.n != poly_.faceRecords)
      warn(poly_.pos, what + ": 72 says " + std::to_string(poly_.n) + " faces, " +
                          std::to_string(poly_.faceRecords) + " found");
  } else if (poly_.kind == PolylineKind::PolygonMesh) {
    if (poly_.m * poly_.n != poly_.vertices)
      warn(poly_.pos, what + ": 71 x 72 says " + std::to_string(poly_.m) + " x " +
                          std::to_string(poly_.n) + " vertices, " + std::to_string(poly_.vertices) +
                          " found");
  }
  poly_.open = false;
  sink_.endPolyline();
}

void Parser::tallyUnsupported() {
  for (const TypeTally& t : unsupported_) {
    warn(t.firstPos, std::to_string(t.count) + " " + t.type +
                         (t.count == 1 ? " entity" : " entities") + " kept as unsupported");
  }
}

}  // namespace

void parseDrawing(InputWindow& input, std::string_view displayName, DrawingSink& sink) {
  Parser parser(input, displayName, sink);
  parser.run();
}

}  // namespace cad::dxf
