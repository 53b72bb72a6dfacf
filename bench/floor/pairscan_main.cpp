// vantril_pairscan: the read lower bound on one DXF file; prints the checksum of its numbers.
#include "bench/floor/lower_bounds.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vantril_pairscan FILE.dxf\n", stderr);
    return 2;
  }
  try {
    std::printf("checksum=%.17g\n", cad::bench::scanPairs(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantril_pairscan: error: %s\n", e.what());
    return 1;
  }
  return 0;
}
