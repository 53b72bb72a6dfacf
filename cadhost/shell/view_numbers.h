// Numbers the view commands read: a real in the C locale ("2.5", "-1e3"), a point "x,y,z".
#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace cadshell {

std::optional<double> parseReal(std::u16string_view text);
std::optional<glm::dvec3> parsePoint(std::u16string_view text);

}  // namespace cadshell
