// Assembles DXF records (header variables, layers, blocks, entities) from groups for a DrawingSink.
#pragma once

#include "cadhost/dxf/drawing_sink.h"
#include "cadhost/dxf/dxf_input.h"
#include "cadhost/dxf/dxf_read_plan.h"

#include <string_view>

namespace cad::dxf {

// Reads the whole input into `sink`. Throws InputError (see dxf_groups.h) on damaged input;
// warnings go to sink.addWarning prefixed with `displayName` and the position. Where `plan` has
// pieces for the input, they are read on worker threads; the sink gets the same calls in the same
// order, on the caller's thread, as with one.
void parseDrawing(InputWindow& input, std::string_view displayName, DrawingSink& sink,
                  const ReadPlan& plan = {});

}  // namespace cad::dxf
