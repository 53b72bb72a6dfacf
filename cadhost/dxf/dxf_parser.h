// Assembles DXF records (header variables, layers, blocks, entities) from groups for a DrawingSink.
#pragma once

#include "cadhost/dxf/drawing_sink.h"
#include "cadhost/dxf/dxf_group_stream.h"
#include "cadhost/dxf/dxf_input.h"

#include <string_view>

namespace cad::dxf {

// Reads the whole input into `sink`. Throws InputError (see dxf_groups.h) on damaged input;
// warnings go to sink.addWarning prefixed with `displayName` and the position. With more than one
// thread in `options` (and the whole input in memory), the pairs are read on worker threads; the
// sink gets the same calls in the same order, on the caller's thread, as with one.
void parseDrawing(InputWindow& input, std::string_view displayName, DrawingSink& sink,
                  const StreamOptions& options = {});

}  // namespace cad::dxf
