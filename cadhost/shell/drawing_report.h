// What LIST shows of a drawing: counts by type and by layer, the extents and the reader's warnings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cadrt {
class Database;
}

namespace cadshell {

// Lines end in "\n". Numbers in the shortest form that reads back as the same value.
std::u16string describeDrawing(const cadrt::Database& db);

// "house.dxf: 12 entities in model space" and, when the reader warned, how often; then, on lines
// of their own, the mesh content that only EXPLODE brings within the export's reach.
std::u16string summariseDrawing(const cadrt::Database& db);

// "6 block references hold 138 mesh entities: EXPLODE them to export" and the like for MESH
// entities, each line after `indent`; nothing when all mesh content is within the export's reach.
std::u16string describeHiddenMeshes(const cadrt::Database& db, std::u16string_view indent);

// After a file was written from the drawing: when its extents reach coordinates that single
// precision (in which OBJ vertices are written) does not hold to 0.001 of a unit, one line that
// says so and by how much they may be rounded; otherwise nothing.
std::optional<std::u16string> describePrecisionLoss(const cadrt::Database& db);

}  // namespace cadshell
