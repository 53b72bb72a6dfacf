// OBJ files through tinyobjloader; the faces go into a database through its sink, as the DXF
// reader's entities do.
#include "cadhost/view/obj_drawing.h"

#include "platform/files/read_file.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <tiny_obj_loader.h>

namespace cadview {

bool isObjPath(const std::string& path) {
  return ToLowerAscii(std::filesystem::path(path).extension().string()) == ".obj";
}

namespace {

// The whole text is held while it is parsed, and several times its size after: a larger file is
// refused rather than read until memory runs out.
constexpr uint64_t kMaxObjBytes = 2ull << 30;
// An MTL file is a list of materials: one larger than this is no MTL of ours to read.
constexpr uint64_t kMaxMtlBytes = 64ull << 20;

// The file the first "mtllib" line names (the first name on it), beside the OBJ; empty when
// there is none.
std::string mtlFileOf(const std::string& text, const std::string& objPath) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (!line.starts_with("mtllib") || line.size() < 7 || (line[6] != ' ' && line[6] != '\t'))
      continue;
    line.remove_prefix(7);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const size_t stop = line.find_first_of(" \t\r");
    const std::string name(line.substr(0, stop));
    if (name.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(objPath).parent_path();
    return name.front() == '/' ? name : (folder / name).string();
  }
  return {};
}

// A material's diffuse colour as a true colour (0xRRGGBB).
int32_t trueColourOf(const tinyobj::material_t& material) {
  int32_t rgb = 0;
  for (const float c : material.diffuse) {
    const float clamped = c < 0 ? 0 : c > 1 ? 1 : c;
    rgb = (rgb << 8) | static_cast<int32_t>(clamped * 255.0f + 0.5f);
  }
  return rgb;
}

// tinyobjloader counts a face's corners in a byte: a face of more than 255 wraps round, and the
// faces after it would take the wrong corners. The counts of its "f" lines, read here, mend that:
// for each face it kept (three corners or more) the count in the file, when taken modulo 256 they
// are the reader's counts; nullopt when they are not (a file this scan reads otherwise than it).
std::optional<std::vector<size_t>> faceCornerCounts(const std::string& text,
                                                    const tinyobj::ObjReader& reader) {
  std::vector<size_t> counts;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line.size() < first + 2 || line[first] != 'f' ||
        (line[first + 1] != ' ' && line[first + 1] != '\t'))
      continue;
    line.remove_prefix(first + 1);
    if (const size_t comment = line.find('#'); comment != std::string_view::npos)
      line = line.substr(0, comment);
    size_t corners = 0;
    for (size_t i = 0; i < line.size();) {
      const size_t word = line.find_first_not_of(" \t\r", i);
      if (word == std::string_view::npos) break;
      ++corners;
      i = line.find_first_of(" \t\r", word);
      if (i == std::string_view::npos) break;
    }
    if (corners >= 3) counts.push_back(corners);
  }
  size_t k = 0;
  for (const tinyobj::shape_t& shape : reader.GetShapes())
    for (const unsigned char n : shape.mesh.num_face_vertices)
      if (k >= counts.size() || counts[k++] % 256 != n) return std::nullopt;
  if (k != counts.size()) return std::nullopt;
  return counts;
}

bool countsWrapped(const tinyobj::ObjReader& reader) {
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t corners = 0;
    for (const unsigned char n : shape.mesh.num_face_vertices) corners += n;
    if (corners != shape.mesh.indices.size()) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<cadrt::Database> readObjDrawing(const std::string& path, std::string& error) {
  std::string text;
  FileReadError refused;
  if (!ReadRegularFile(path, kMaxObjBytes, text, refused)) {
    error = path + ": error: " +
            (refused.code == EISDIR ? "a folder, not a drawing file"
             : refused.code == ENODEV || refused.code == EFBIG
                 ? refused.reason
                 : "cannot open the file: " + refused.reason);
    return nullptr;
  }
  // The colours of the faces are in the MTL file the OBJ names, when it is there to read.
  std::string materials;
  std::string materialsProblem;
  if (const std::string mtl = mtlFileOf(text, path); !mtl.empty()) {
    FileReadError mtlRefused;
    if (!ReadRegularFile(mtl, kMaxMtlBytes, materials, mtlRefused))
      materialsProblem = path + ": warning: the materials in '" + mtl + "' were not read (" +
                         mtlRefused.reason + "); the faces are by layer";
  }
  std::unique_ptr<cadrt::Database> db = readObjText(text, path, error, materials);
  if (db && !materialsProblem.empty()) db->addWarning(materialsProblem);
  return db;
}

std::unique_ptr<cadrt::Database> readObjText(const std::string& text, const std::string& path,
                                             std::string& error, const std::string& materials) {
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;  // quads stay quads; larger polygons are fanned below
  config.vertex_color = false;
  config.mtl_search_path = "";  // the caller gives the materials' text
  if (!reader.ParseFromString(text, materials, config)) {
    error =
        path + ": error: " + (reader.Error().empty() ? "not a Wavefront OBJ file" : reader.Error());
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return nullptr;
  }
  // The corner count of each face, in file order, where a face of more than 255 corners made the
  // reader's own counts wrap.
  std::optional<std::vector<size_t>> trueCounts;
  if (countsWrapped(reader)) {
    trueCounts = faceCornerCounts(text, reader);
    if (!trueCounts) {
      error = path +
              ": error: a face has more than 255 corners, and the faces could not be told "
              "apart; not read";
      return nullptr;
    }
  }
  size_t face = 0;
  auto db = std::make_unique<cadrt::Database>(path);
  const std::vector<float>& v = reader.GetAttrib().vertices;
  const size_t vertexCount = v.size() / 3;
  // OBJ's Y up becomes the drawing's Z up: (x, y, z) to (x, -z, y).
  auto corner = [&](int index) {
    const size_t i = static_cast<size_t>(index);
    return cad::Point3{v[3 * i], -double(v[3 * i + 2]), v[3 * i + 1]};
  };
  uint64_t handle = 0x100;
  size_t skipped = 0;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    const std::u16string layer =
        shape.name.empty() ? std::u16string(u"0") : ConvertUtf8ToUtf16(shape.name);
    cad::EntityCommon common;
    common.dxfType = "3DFACE";
    common.layer = layer;
    size_t at = 0;
    size_t faceOfShape = 0;
    for (const unsigned char stored : shape.mesh.num_face_vertices) {
      const size_t n = trueCounts ? (*trueCounts)[face] : stored;
      ++face;
      // A face of a material (usemtl) is drawn in its diffuse colour (Kd), others by layer.
      const int material =
          faceOfShape < shape.mesh.material_ids.size() ? shape.mesh.material_ids[faceOfShape] : -1;
      ++faceOfShape;
      common.trueColour = material >= 0 && size_t(material) < reader.GetMaterials().size()
                              ? trueColourOf(reader.GetMaterials()[size_t(material)])
                              : -1;
      const auto* index = &shape.mesh.indices[at];
      at += n;
      bool valid = n >= 3;
      for (size_t k = 0; k < n && valid; ++k)
        valid = index[k].vertex_index >= 0 && size_t(index[k].vertex_index) < vertexCount;
      if (!valid) {
        ++skipped;
        continue;
      }
      auto add = [&](const cad::Point3(&c)[4], int invisible) {
        common.handle = handle++;
        db->addEntity(common, cad::Face{{c[0], c[1], c[2], c[3]}, invisible});
      };
      if (n <= 4) {
        const cad::Point3 c[4] = {corner(index[0].vertex_index), corner(index[1].vertex_index),
                                  corner(index[2].vertex_index),
                                  corner(index[n == 4 ? 3 : 2].vertex_index)};
        add(c, 0);
        continue;
      }
      // A fan: the polygon's outline shows, the fan's inner edges do not.
      for (size_t k = 1; k + 1 < n; ++k) {
        const cad::Point3 c[4] = {corner(index[0].vertex_index), corner(index[k].vertex_index),
                                  corner(index[k + 1].vertex_index),
                                  corner(index[k + 1].vertex_index)};
        add(c, (k == 1 ? 0 : 1) | (k + 2 == n ? 0 : 8));
      }
    }
  }
  if (skipped > 0)
    db->addWarning(path + ": warning: " + std::to_string(skipped) +
                   " faces with fewer than three corners or corners out of range skipped");
  db->compact();
  return db;
}

}  // namespace cadview
