// A module for the shell's tests that reports host API 3.0: the shell must refuse it before it
// creates anything.
#include "host/od_rx_module.h"

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) OdRxModule* odrxCreateModuleObject(HINSTANCE&) {
  std::abort();  // never reached: the version check comes first
}

extern "C" __attribute__((visibility("default"))) void odrxGetAPIVersion(int& major, int& minor,
                                                                         int& build, int& patch) {
  major = 3;
  minor = 0;
  build = 0;
  patch = 0;
}
