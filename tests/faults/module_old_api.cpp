// A module built for an older host run time (API 2.4): the shell must refuse it before it creates
// anything.
#include "host/od_rx_module.h"

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) OdRxModule* odrxCreateModuleObject(HINSTANCE&) {
  std::abort();  // never reached: the version check comes first
}

extern "C" __attribute__((visibility("default"))) void odrxGetAPIVersion(int& major, int& minor,
                                                                         int& build, int& patch) {
  major = 2;
  minor = 4;
  build = 1;
  patch = 0;
}
