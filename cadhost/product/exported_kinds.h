// What the stand-in hosts know of the product's export: the kinds of entity it converts (the
// view shows them apart). Beside product.h, apart from it since it needs the runtime's kinds;
// tests/product/product_test.cpp holds it against the built module.
#pragma once

#include "cadhost/runtime/drawing_store.h"

namespace cadproduct {

// The kinds of entity the export converts (3D faces, 2D solids, polyface and polygon meshes);
// every other kind it leaves out.
constexpr bool isExportedKind(cadrt::Kind kind) {
  return kind == cadrt::Kind::Face || kind == cadrt::Kind::Solid ||
         kind == cadrt::Kind::PolyFaceMesh || kind == cadrt::Kind::PolygonMesh;
}

}  // namespace cadproduct
