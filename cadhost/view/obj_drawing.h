// A Wavefront OBJ file as a drawing to look at (read-only: nothing writes it back): each face a 3D
// face (polygons of more than four corners as fans of triangles), each object or group on a layer
// of its name, turned so that the file's Y axis points up (drawing Z), as a Y-up viewer shows it;
// a face of a material (usemtl) in the material's diffuse colour (Kd) from the MTL file the OBJ
// names (mtllib, beside it), the others by layer.
#pragma once

#include "cadhost/runtime/runtime.h"

#include <memory>
#include <string>

namespace cadview {

// Whether the path names an OBJ file (by its extension, in any case).
bool isObjPath(const std::string& path);

// Null with error ("house.obj: error: ...") when the file cannot be read: not a regular file
// (a folder, a FIFO, /dev/zero), larger than 2 GiB, or not OBJ.
std::unique_ptr<cadrt::Database> readObjDrawing(const std::string& path, std::string& error);

// The OBJ text `text` as a drawing named `path`, as readObjDrawing reads the file's text, with
// `materials` the text of its MTL file (empty: none).
std::unique_ptr<cadrt::Database> readObjText(const std::string& text, const std::string& path,
                                             std::string& error, const std::string& materials = {});

}  // namespace cadview
