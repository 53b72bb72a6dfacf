// vantril_gendxf: writes one deterministic benchmark drawing and prints what it holds.
#include "bench/gen/drawing_generator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Turns the command line into one drawing description, has the drawing written and prints its
// counts on stdout. Arguments are read left to right into a description that starts from its
// defaults, so a repeated option overrides its earlier value. The parsers report bad text by
// returning false, and main turns that into an error on stderr and exit status 1. The description
// as a whole is checked only after the last argument, so the options may come in any order.
constexpr const char* kUsage =
    "usage: vantril_gendxf [options] OUTPUT.dxf\n"
    "  --faces N         mesh faces in total (default 1000; 1k, 1M suffixes allowed)\n"
    "  --mix F:S:P:G     shares of the faces from 3DFACE, SOLID, polyface and polygon meshes "
    "(default 1:0:0:0)\n"
    "  --others N        unsupported entities (LINE, CIRCLE, ARC, POINT, TEXT, LWPOLYLINE) spread "
    "in (default 0)\n"
    "  --cells N         polyface and polygon meshes are N x N quads (default 10, at most 180)\n"
    "  --r12             AC1009 (R12) instead of AC1032 (current)\n"
    "  --binary          binary DXF (1-byte group codes for R12, 2-byte for current)\n"
    "  --seed N          varies the coordinates (default 1)\n"
    "  --layers N        the mesh entities on layers L0 ... L<N-1> in turn (default: Faces, "
    "Meshes)\n"
    "  --colours N       the mesh entities in N stretches of one colour index each (default: by "
    "layer)\n"
    "Prints one line of counts: bytes, entities per kind, and the meshes, vertices, triangles and\n"
    "quads an export of everything must write.\n";

// The suffix is cut off first and what remains must be digits to the end: "2k" gives 2000, while
// "k", "1.5k" and "+5" are refused. A refused text may still have changed `value`, so use it only
// after true.
bool parseCount(std::string_view text, int64_t& value) {
  int64_t scale = 1;
  if (!text.empty() && (text.back() == 'k' || text.back() == 'K'))
    scale = 1000, text.remove_suffix(1);
  else if (!text.empty() && (text.back() == 'M' || text.back() == 'm'))
    scale = 1000000, text.remove_suffix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0) return false;
  value *= scale;
  return true;
}

// Reads the shares straight into the description, so a failure can leave some of them replaced;
// main then stops without using it.
bool parseMix(std::string_view text, cad::bench::DrawingSpec& spec) {
  double* shares[4] = {&spec.faceShare, &spec.solidShare, &spec.polyfaceShare, &spec.polygonShare};
  const char* p = text.data();
  const char* end = p + text.size();
  for (int k = 0; k < 4; ++k) {
    const auto r = std::from_chars(p, end, *shares[k]);
    if (r.ec != std::errc() || *shares[k] < 0) return false;
    p = r.ptr;
    // The first three numbers must each be followed by a colon, which is stepped over here.
    // "1:0:2" fails because the text ends after the third number.
    if (k < 3 && (p == end || *p++ != ':')) return false;
  }
  return p == end;
}

// Returns the exit status so that main can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "vantril_gendxf: error: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  cad::bench::DrawingSpec spec;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves the loop's own index, so the value is not read again as an argument. The next word is
    // taken even if it starts with a dash: "--faces -5" fails in parseCount, not as an unknown
    // option.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string_view v;
    int64_t n = 0;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--r12") {
      spec.version = cad::bench::DxfVersion::R12;
    } else if (arg == "--binary") {
      spec.binary = true;
    } else if (arg == "--faces" || arg == "--others" || arg == "--cells" || arg == "--seed" ||
               arg == "--layers" || arg == "--colours") {
      if (!value(v)) return fail(std::string(arg) + " needs a value");
      if (!parseCount(v, n))
        return fail(std::string(arg) + ": '" + std::string(v) + "' is not a count");
      // The int fields are capped at 100000 before the cast, so a huge count cannot wrap round to
      // a small or negative one.
      if (arg == "--faces")
        spec.faces = n;
      else if (arg == "--others")
        spec.others = n;
      else if (arg == "--seed")
        spec.seed = static_cast<uint64_t>(n);
      else if (arg == "--layers")
        spec.layers = n > 100000 ? 100000 : static_cast<int>(n);
      else if (arg == "--colours")
        spec.colours = n > 100000 ? 100000 : static_cast<int>(n);
      else
        spec.meshCells = n > 100000 ? 100000 : static_cast<int>(n);
    } else if (arg == "--mix") {
      if (!value(v)) return fail("--mix needs a value");
      if (!parseMix(v, spec))
        return fail("--mix: '" + std::string(v) + "' is not F:S:P:G with four shares");
    } else if (arg.starts_with("-")) {
      std::fputs(kUsage, stderr);
      return fail("unknown option " + std::string(arg));
    } else if (output.empty()) {
      output = arg;
    } else {
      return fail("more than one output file given");
    }
  }
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return fail("no output file given");
  }
  if (const std::string problem = cad::bench::checkDrawingSpec(spec); !problem.empty())
    return fail(problem);
  try {
    const cad::bench::DrawingCounts counts = cad::bench::writeDrawing(output, spec);
    std::printf("%s\n", cad::bench::formatCounts(counts).c_str());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return 0;
}
