// vantril_formatobj: the write lower bound; an OBJ file of the shape given as key=value words
// (the line vantril_gendxf prints; keys other than meshes, vertices, triangles, quads are ignored).
#include "bench/floor/lower_bounds.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

// Reads the counts from the command line into an ObjShape, has formatObj write the file and prints
// its size as bytes=N. Counts that are not given stay 0. The exit code is 2 without an output
// name, 1 for a bad count or a failed write, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: vantril_formatobj OUTPUT.obj meshes=N vertices=N triangles=N quads=N\n",
               stderr);
    return 2;
  }
  cad::bench::ObjShape shape;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    const size_t eq = word.find('=');
    // Without '=' eq is npos and the key is the whole word; the test below then skips it.
    const std::string_view key = word.substr(0, eq);
    int64_t* target = key == "meshes"      ? &shape.meshes
                      : key == "vertices"  ? &shape.vertices
                      : key == "triangles" ? &shape.triangles
                      : key == "quads"     ? &shape.quads
                                           : nullptr;
    if (eq == std::string_view::npos || !target) continue;
    const std::string_view text = word.substr(eq + 1);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *target);
    // The number must fill the whole text: "12x" stops early, an empty value is an error, and "-5"
    // parses but is refused.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || *target < 0) {
      std::fprintf(stderr, "vantril_formatobj: error: '%s' is not a count\n", argv[i]);
      return 1;
    }
  }
  try {
    std::printf("bytes=%llu\n",
                static_cast<unsigned long long>(cad::bench::formatObj(argv[1], shape)));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantril_formatobj: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
