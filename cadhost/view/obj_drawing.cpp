// OBJ files through tinyobjloader; the faces go into a database through its sink, as the DXF
// reader's entities do.
#include "cadhost/view/obj_drawing.h"

#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include <tiny_obj_loader.h>

namespace cadview {

bool isObjPath(const std::string& path) {
  return ToLowerAscii(std::filesystem::path(path).extension().string()) == ".obj";
}

std::unique_ptr<cadrt::Database> readObjDrawing(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": error: cannot open the file";
    return nullptr;
  }
  tinyobj::ObjReader reader;
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;  // quads stay quads; larger polygons are fanned below
  config.vertex_color = false;
  config.mtl_search_path = "";  // materials are not looked for: colours are by layer
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!reader.ParseFromString(text, "", config)) {
    error =
        path + ": error: " + (reader.Error().empty() ? "not a Wavefront OBJ file" : reader.Error());
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return nullptr;
  }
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
    for (const unsigned char n : shape.mesh.num_face_vertices) {
      const auto* index = &shape.mesh.indices[at];
      at += n;
      bool valid = n >= 3;
      for (unsigned k = 0; k < n && valid; ++k)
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
      for (unsigned k = 1; k + 1 < n; ++k) {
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
