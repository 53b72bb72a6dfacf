// Writes the deterministic benchmark drawings: entity records through one pair writer that knows
// the four encodings (ASCII or binary, R12 or current).
#include "bench/gen/drawing_generator.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace cad::bench {
namespace {

// splitmix64: the same numbers on every run and machine.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A number in [0, 1) from a hash.
double unit(uint64_t h) { return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53); }

struct Point {
  double x, y, z;
};

// Group-code/value pairs in one of the four encodings, buffered, to one file.
class PairWriter {
 public:
  PairWriter(const std::string& path, bool binary, bool oneByteCodes, bool fixedReals)
      : path_(path),
        file_(std::fopen(path.c_str(), "wb")),
        binary_(binary),
        oneByteCodes_(oneByteCodes),
        fixedReals_(fixedReals) {
    if (!file_) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    buffer_.reserve(kFlushAt + 256);
    if (binary_) put("AutoCAD Binary DXF\r\n\x1a\0", 22);
  }
  PairWriter(const PairWriter&) = delete;
  PairWriter& operator=(const PairWriter&) = delete;
  ~PairWriter() {
    if (file_) {  // not finished: an exception is on its way, leave no half file behind
      std::fclose(file_);
      removeIfRegular();
    }
  }

  void text(int code, std::string_view value) {
    if (binary_) {
      binaryCode(code);
      put(value.data(), value.size());
      put("", 1);
    } else {
      asciiCode(code);
      put(value.data(), value.size());
      put("\n", 1);
    }
  }
  void real(int code, double value) {
    if (binary_) {
      binaryCode(code);
      put(reinterpret_cast<const char*>(&value), 8);
      return;
    }
    char v[40];
    // R12 writers print six decimals; current ones the shortest text that reads back the same.
    const auto r = fixedReals_ ? std::to_chars(v, v + sizeof v, value, std::chars_format::fixed, 6)
                               : std::to_chars(v, v + sizeof v, value);
    text(code, std::string_view(v, static_cast<size_t>(r.ptr - v)));
  }
  void point(int code, const Point& p) {
    real(code, p.x);
    real(code + 10, p.y);
    real(code + 20, p.z);
  }
  void int16(int code, int value) {
    if (binary_) {
      binaryCode(code);
      const int16_t v = static_cast<int16_t>(value);
      put(reinterpret_cast<const char*>(&v), 2);
      return;
    }
    integerText(code, value);
  }
  void int32(int code, int64_t value) {
    if (binary_) {
      binaryCode(code);
      const int32_t v = static_cast<int32_t>(value);
      put(reinterpret_cast<const char*>(&v), 4);
      return;
    }
    integerText(code, value);
  }
  void handle(int code, uint64_t value) {
    char h[17];
    const auto r = std::to_chars(h, h + sizeof h, value, 16);
    for (char* c = h; c != r.ptr; ++c)
      if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
    text(code, std::string_view(h, static_cast<size_t>(r.ptr - h)));
  }

  uint64_t finish() {
    flush();
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) {
      removeIfRegular();
      throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    }
    return written_;
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;

  // Only a file of our own: the output may be a device such as /dev/null.
  void removeIfRegular() const {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path_.c_str());
  }

  void integerText(int code, int64_t value) {
    char v[24];
    const auto r = std::to_chars(v, v + sizeof v, value);
    text(code, std::string_view(v, static_cast<size_t>(r.ptr - v)));
  }
  // Right-aligned in three columns, as DXF writers print group codes.
  void asciiCode(int code) {
    char c[8];
    const auto r = std::to_chars(c, c + sizeof c, code);
    const size_t n = static_cast<size_t>(r.ptr - c);
    if (n < 3) put("   ", 3 - n);
    put(c, n);
    put("\n", 1);
  }
  void binaryCode(int code) {
    if (oneByteCodes_ && code < 255) {
      const unsigned char c = static_cast<unsigned char>(code);
      put(reinterpret_cast<const char*>(&c), 1);
      return;
    }
    if (oneByteCodes_) put("\xff", 1);  // R12 escape: the real code follows in two bytes
    const uint16_t c = static_cast<uint16_t>(code);
    put(reinterpret_cast<const char*>(&c), 2);
  }
  void put(const char* p, size_t n) {
    buffer_.insert(buffer_.end(), p, p + n);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::string path_;
  std::FILE* file_;
  bool binary_, oneByteCodes_, fixedReals_;
  std::vector<char> buffer_;
  uint64_t written_ = 0;
};

constexpr std::array<std::string_view, 4> kLayers = {"0", "Faces", "Meshes", "Annotation"};
constexpr int kLayerColours[] = {7, 3, 5, 1};
constexpr uint64_t kModelSpaceRecord = 0x1F;  // owner of model-space entities in current files

enum Kind { kFace, kSolid, kPolyface, kPolygon, kOther, kKinds };

// Writes entity records; handles are numbered from 0x100 in file order.
class EntityWriter {
 public:
  EntityWriter(PairWriter& out, const DrawingSpec& spec, int64_t meshEntities)
      : out_(out),
        current_(spec.version == DxfVersion::Current),
        seed_(spec.seed),
        layers_(spec.layers),
        colours_(spec.colours),
        meshEntities_(std::max<int64_t>(1, meshEntities)) {}

  void face(int64_t i, DrawingCounts& counts) {
    const bool triangle = i % 3 == 2;  // a third of real 3D faces repeat corner 3 as corner 4
    Point c[4];
    corners(i * 4, c, false);
    if (triangle) c[3] = c[2];
    meshHeader("3DFACE", kLayers[1], "AcDbFace");
    for (int k = 0; k < 4; ++k) out_.point(10 + k, c[k]);
    out_.int16(70, i % 7 == 0 ? 5 : 0);  // some with invisible edges
    counts.faces3d++;
    tally(counts, triangle);
  }

  void solid(int64_t i, DrawingCounts& counts) {
    const bool triangle = i % 3 == 1;
    Point c[4];
    corners(i * 4 + 1, c, true);
    if (triangle) c[3] = c[2];
    meshHeader("SOLID", kLayers[1], "AcDbTrace");
    for (int k = 0; k < 4; ++k) out_.point(10 + k, c[k]);
    counts.solids++;
    tally(counts, triangle);
  }

  // A polyface mesh of rows x cols quads over the (rows + 1) x (cols + 1) grid of vertices.
  void polyface(int64_t i, int rows, int cols, DrawingCounts& counts) {
    const uint64_t owner = meshHeader("POLYLINE", kLayers[2], "AcDbPolyFaceMesh");
    const int vertexCount = (rows + 1) * (cols + 1);
    polylineFields(64, vertexCount, rows * cols);
    const Point origin = place(i * 4 + 2);
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c <= cols; ++c) {
        vertexHeader(owner, "AcDbPolyFaceMeshVertex");
        out_.point(10, gridPoint(origin, r, c));
        out_.int16(70, 192);
      }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        vertexHeader(owner, "AcDbFaceRecord");
        out_.point(10, Point{0, 0, 0});
        out_.int16(70, 128);
        const int v = r * (cols + 1) + c + 1;  // 1-based
        const int refs[4] = {v, v + 1, v + cols + 2, v + cols + 1};
        for (int k = 0; k < 4; ++k) {
          // A negative number hides the edge that starts at that corner, as PFACE writes inner
          // edges.
          const bool hidden = k == 1 && c + 1 < cols;
          out_.int16(71 + k, hidden ? -refs[k] : refs[k]);
        }
      }
    seqend(owner, meshLayer(kLayers[2]));
    counts.polyfaces++;
    counts.meshes++;
    counts.vertices += vertexCount;
    counts.quads += static_cast<int64_t>(rows) * cols;
  }

  // A polygon mesh of m x n vertices, open in both directions: (m - 1) x (n - 1) quads.
  void polygon(int64_t i, int m, int n, DrawingCounts& counts) {
    const uint64_t owner = meshHeader("POLYLINE", kLayers[2], "AcDbPolygonMesh");
    polylineFields(16, m, n);
    const Point origin = place(i * 4 + 3);
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < n; ++c) {
        vertexHeader(owner, "AcDbPolygonMeshVertex");
        out_.point(10, gridPoint(origin, r, c));
        out_.int16(70, 64);
      }
    seqend(owner, meshLayer(kLayers[2]));
    counts.polygons++;
    counts.meshes++;
    // The export builds a polygon mesh quad by quad, four vertices each, shared with no neighbour.
    counts.vertices += 4 * static_cast<int64_t>(m - 1) * (n - 1);
    counts.quads += static_cast<int64_t>(m - 1) * (n - 1);
  }

  void other(int64_t i, DrawingCounts& counts) {
    const Point a = place(i * 8 + 5);
    const Point b = place(i * 8 + 6);
    const int kinds = current_ ? 6 : 5;
    switch (i % kinds) {
      case 0:
        header("LINE", kLayers[3], "AcDbLine");
        out_.point(10, a);
        out_.point(11, b);
        break;
      case 1:
        header("CIRCLE", kLayers[3], "AcDbCircle");
        out_.point(10, a);
        out_.real(40, 1 + unit(hash(i, 9)) * 50);
        break;
      case 2:
        header("ARC", kLayers[3], "AcDbCircle");
        out_.point(10, a);
        out_.real(40, 1 + unit(hash(i, 9)) * 50);
        if (current_) out_.text(100, "AcDbArc");
        out_.real(50, 30);
        out_.real(51, 300);
        break;
      case 3:
        header("POINT", kLayers[3], "AcDbPoint");
        out_.point(10, a);
        break;
      case 4:
        header("TEXT", kLayers[3], "AcDbText");
        out_.point(10, a);
        out_.real(40, 2.5);
        out_.text(1, "Survey point");
        if (current_) out_.text(100, "AcDbText");
        break;
      default: {  // LWPOLYLINE, current files only
        header("LWPOLYLINE", kLayers[3], "AcDbPolyline");
        out_.int32(90, 4);
        out_.int16(70, 1);
        for (int k = 0; k < 4; ++k) {
          out_.real(10, a.x + (k == 1 || k == 2 ? 10 : 0));
          out_.real(20, a.y + (k >= 2 ? 10 : 0));
        }
        break;
      }
    }
    counts.others++;
  }

  uint64_t nextHandle() const { return handle_; }

 private:
  uint64_t hash(int64_t i, uint64_t salt) const {
    return mix(mix(seed_ ^ (salt * 0x9E3779B97F4A7C15ull)) + static_cast<uint64_t>(i));
  }
  // A place in a 20 km square around the origin, with full double precision.
  Point place(int64_t i) const {
    return {unit(hash(i, 1)) * 20000 - 10000, unit(hash(i, 2)) * 20000 - 10000,
            unit(hash(i, 3)) * 200 - 100};
  }
  // A face of about a metre somewhere in the drawing; solids are flat (one elevation, OCS = WCS).
  void corners(int64_t i, Point (&c)[4], bool flat) const {
    const Point o = place(i);
    const double dx[4] = {0, 1, 1, 0}, dy[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; ++k) {
      const double jitter = unit(hash(i * 4 + k, 4)) * 0.25;
      c[k] = {o.x + dx[k] + jitter, o.y + dy[k] + jitter,
              flat ? o.z : o.z + unit(hash(i * 4 + k, 5))};
    }
    if (flat) std::swap(c[2], c[3]);  // a solid's corners run 0, 1, 3, 2 around its outline
  }
  Point gridPoint(const Point& origin, int r, int c) const {
    const uint64_t h = hash(static_cast<int64_t>(origin.x * 1000) + r * 1000003 + c, 6);
    return {origin.x + c * 0.5, origin.y + r * 0.5, origin.z + unit(h) * 2};
  }

  // A mesh entity's header: on its layer of the spread when there is one, in its stretch's colour
  // when there are colours; the same as header otherwise.
  uint64_t meshHeader(std::string_view type, std::string_view layer, std::string_view subclass) {
    const int64_t n = meshIndex_++;
    if (layers_ > 0) {
      spreadLayer_.assign(1, 'L');  // appended: g++ 12 warns falsely on "L" + a temporary
      spreadLayer_ += std::to_string(n % layers_);
      layer = spreadLayer_;
    }
    colour_ = colours_ > 0 ? 10 + static_cast<int>(n * colours_ / meshEntities_) % 240 : 0;
    const uint64_t h = header(type, layer, subclass);
    colour_ = 0;
    return h;
  }
  // The layer of the mesh entity written last (its vertices and SEQEND go there too).
  std::string_view meshLayer(std::string_view fixed) const {
    return layers_ > 0 ? std::string_view(spreadLayer_) : fixed;
  }

  // The record's type, handle, owner, layer and subclass markers; returns the handle.
  uint64_t header(std::string_view type, std::string_view layer, std::string_view subclass) {
    const uint64_t h = handle_++;
    out_.text(0, type);
    if (current_) {
      out_.handle(5, h);
      out_.handle(330, kModelSpaceRecord);
      out_.text(100, "AcDbEntity");
    }
    out_.text(8, layer);
    if (colour_ > 0) out_.int16(62, colour_);
    if (current_) out_.text(100, subclass);
    return h;
  }
  void polylineFields(int flags, int m, int n) {
    out_.int16(66, 1);
    out_.point(10, Point{0, 0, 0});
    out_.int16(70, flags);
    out_.int16(71, m);
    out_.int16(72, n);
  }
  void vertexHeader(uint64_t owner, std::string_view subclass) {
    const uint64_t h = handle_++;
    out_.text(0, "VERTEX");
    if (current_) {
      out_.handle(5, h);
      out_.handle(330, owner);
      out_.text(100, "AcDbEntity");
    }
    out_.text(8, meshLayer(kLayers[2]));
    if (current_) {
      if (subclass != "AcDbFaceRecord") out_.text(100, "AcDbVertex");
      out_.text(100, subclass);
    }
  }
  void seqend(uint64_t owner, std::string_view layer) {
    const uint64_t h = handle_++;
    out_.text(0, "SEQEND");
    if (current_) {
      out_.handle(5, h);
      out_.handle(330, owner);
      out_.text(100, "AcDbEntity");
    }
    out_.text(8, layer);
  }
  static void tally(DrawingCounts& counts, bool triangle) {
    counts.meshes++;
    counts.vertices += triangle ? 3 : 4;
    (triangle ? counts.triangles : counts.quads)++;
  }

  PairWriter& out_;
  bool current_;
  uint64_t seed_;
  int layers_, colours_;
  int64_t meshEntities_;
  int64_t meshIndex_ = 0;
  int colour_ = 0;  // group 62 of the next header, 0 for none (by layer)
  std::string spreadLayer_;
  uint64_t handle_ = 0x100;
};

void writeHeaderAndTables(PairWriter& out, const DrawingSpec& spec) {
  const bool current = spec.version == DxfVersion::Current;
  out.text(0, "SECTION");
  out.text(2, "HEADER");
  out.text(9, "$ACADVER");
  out.text(1, current ? "AC1032" : "AC1009");
  out.text(9, "$DWGCODEPAGE");
  out.text(3, "ANSI_1252");
  out.text(9, "$INSUNITS");
  out.int16(70, 6);
  out.text(0, "ENDSEC");
  out.text(0, "SECTION");
  out.text(2, "TABLES");
  out.text(0, "TABLE");
  out.text(2, "LAYER");
  if (current) {
    out.handle(5, 2);
    out.handle(330, 0);
    out.text(100, "AcDbSymbolTable");
  }
  out.int16(70, static_cast<int>(kLayers.size()) + spec.layers);
  for (size_t k = 0; k < kLayers.size() + static_cast<size_t>(spec.layers); ++k) {
    out.text(0, "LAYER");
    if (current) {
      out.handle(5, 0x10 + k);
      out.handle(330, 2);
      out.text(100, "AcDbSymbolTableRecord");
      out.text(100, "AcDbLayerTableRecord");
    }
    const bool spread = k >= kLayers.size();
    const size_t n = k - kLayers.size();
    std::string name(spread ? "L" : kLayers[k]);  // appended: see meshHeader
    if (spread) name += std::to_string(n);
    out.text(2, name);
    out.int16(70, 0);
    out.int16(62, spread ? 1 + static_cast<int>(n % 255) : kLayerColours[k]);
    out.text(6, "CONTINUOUS");
  }
  out.text(0, "ENDTAB");
  out.text(0, "ENDSEC");
}

// Faces per kind from the shares: rounded, with what rounding left over given to the largest share.
std::array<int64_t, 4> splitFaces(const DrawingSpec& spec) {
  const double shares[4] = {spec.faceShare, spec.solidShare, spec.polyfaceShare, spec.polygonShare};
  const double total = shares[0] + shares[1] + shares[2] + shares[3];
  std::array<int64_t, 4> faces{};
  int64_t given = 0;
  int largest = 0;
  for (int k = 0; k < 4; ++k) {
    faces[k] =
        static_cast<int64_t>(std::floor(static_cast<double>(spec.faces) * shares[k] / total));
    given += faces[k];
    if (shares[k] > shares[largest]) largest = k;
  }
  faces[largest] += spec.faces - given;
  return faces;
}

struct GridShape {
  int rows, cols;  // quads
};

// `faces` quads as full cells x cells grids, then what is left as one grid of full rows and one
// strip, so that the total is exact and no grid exceeds cells x cells.
std::vector<GridShape> gridShapes(int64_t faces, int cells) {
  const int64_t perGrid = static_cast<int64_t>(cells) * cells;
  std::vector<GridShape> shapes(static_cast<size_t>(faces / perGrid), GridShape{cells, cells});
  const int64_t rest = faces % perGrid;
  if (rest / cells > 0) shapes.push_back({static_cast<int>(rest / cells), cells});
  if (rest % cells > 0) shapes.push_back({1, static_cast<int>(rest % cells)});
  return shapes;
}

}  // namespace

std::string checkDrawingSpec(const DrawingSpec& spec) {
  if (spec.faces < 0) return "the face count " + std::to_string(spec.faces) + " is negative";
  if (spec.others < 0)
    return "the count of other entities " + std::to_string(spec.others) + " is negative";
  const double shares[4] = {spec.faceShare, spec.solidShare, spec.polyfaceShare, spec.polygonShare};
  double total = 0;
  for (double s : shares) {
    if (!(s >= 0) || !std::isfinite(s)) return "a share of the mix is negative or not a number";
    total += s;
  }
  if (total <= 0 && spec.faces > 0) return "the mix gives every kind a share of 0";
  if (spec.meshCells < 1 || spec.meshCells > 180)
    return "mesh cells " + std::to_string(spec.meshCells) + " outside 1..180";
  if (spec.layers < 0 || spec.layers > 60000)
    return "layers " + std::to_string(spec.layers) + " outside 0..60000";
  if (spec.colours < 0 || spec.colours > 240)
    return "colours " + std::to_string(spec.colours) + " outside 0..240";
  return {};
}

DrawingCounts writeDrawing(const std::string& path, const DrawingSpec& spec) {
  if (const std::string problem = checkDrawingSpec(spec); !problem.empty())
    throw std::runtime_error(path + ": " + problem);
  const bool current = spec.version == DxfVersion::Current;
  PairWriter out(path, spec.binary, !current, !current);
  writeHeaderAndTables(out, spec);
  out.text(0, "SECTION");
  out.text(2, "ENTITIES");

  const std::array<int64_t, 4> faces = splitFaces(spec);
  const std::vector<GridShape> polyfaceShapes = gridShapes(faces[kPolyface], spec.meshCells);
  const std::vector<GridShape> polygonShapes = gridShapes(faces[kPolygon], spec.meshCells);
  // Entities per kind: one per face for the flat kinds, one per grid for the meshes.
  const int64_t entities[kKinds] = {faces[kFace], faces[kSolid],
                                    static_cast<int64_t>(polyfaceShapes.size()),
                                    static_cast<int64_t>(polygonShapes.size()), spec.others};
  int64_t total = 0;
  for (int64_t e : entities) total += e;

  // Interleave the kinds evenly: each step writes the kind that is furthest behind its share.
  EntityWriter writer(out, spec, total - spec.others);
  DrawingCounts counts;
  int64_t done[kKinds] = {};
  for (int64_t step = 0; step < total; ++step) {
    int pick = -1;
    double lag = 0;
    for (int k = 0; k < kKinds; ++k) {
      if (done[k] == entities[k]) continue;
      const double behind = static_cast<double>(step + 1) * static_cast<double>(entities[k]) /
                                static_cast<double>(total) -
                            static_cast<double>(done[k]);
      if (pick < 0 || behind > lag) pick = k, lag = behind;
    }
    const int64_t i = done[pick]++;
    switch (pick) {
      case kFace:
        writer.face(i, counts);
        break;
      case kSolid:
        writer.solid(i, counts);
        break;
      case kPolyface: {
        const GridShape& g = polyfaceShapes[static_cast<size_t>(i)];
        writer.polyface(i, g.rows, g.cols, counts);
        break;
      }
      case kPolygon: {
        const GridShape& g = polygonShapes[static_cast<size_t>(i)];
        writer.polygon(i, g.rows + 1, g.cols + 1, counts);
        break;
      }
      default:
        writer.other(i, counts);
        break;
    }
  }
  out.text(0, "ENDSEC");
  out.text(0, "EOF");
  counts.bytes = out.finish();
  return counts;
}

std::string formatCounts(const DrawingCounts& c) {
  return "bytes=" + std::to_string(c.bytes) + " faces3d=" + std::to_string(c.faces3d) +
         " solids=" + std::to_string(c.solids) + " polyfaces=" + std::to_string(c.polyfaces) +
         " polygons=" + std::to_string(c.polygons) + " others=" + std::to_string(c.others) +
         " meshes=" + std::to_string(c.meshes) + " vertices=" + std::to_string(c.vertices) +
         " triangles=" + std::to_string(c.triangles) + " quads=" + std::to_string(c.quads);
}

}  // namespace cad::bench
