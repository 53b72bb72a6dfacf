// What LIST shows of a drawing: counts by type and by layer, the extents and the reader's warnings.
#pragma once

#include <string>

namespace cadrt {
class Database;
}

namespace cadshell {

// Lines end in "\n". Numbers in the shortest form that reads back as the same value.
std::u16string describeDrawing(const cadrt::Database& db);

// "house.dxf: 12 entities in model space" and, when the reader warned, how often; then, on lines
// of their own, the mesh content that only EXPLODE brings within the export's reach.
std::u16string summariseDrawing(const cadrt::Database& db);

}  // namespace cadshell
