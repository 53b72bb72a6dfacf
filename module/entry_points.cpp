// The module's two exported entry points, the whole interface between the host and the shared
// object.
#include "host/od_rx_module.h"
#include "module/vantril_module.h"
#include "platform/mfc/win_types.h"

// The module object for the library at `instance`. The first call creates it and takes the handle
// over (sets `instance` to null); later calls return the same object and leave `instance` alone.
// The module owns the object; the host ends it with deleteModule().
extern "C" __attribute__((visibility("default"))) OdRxModule* odrxCreateModuleObject(
    HINSTANCE& instance) {
  return CreateVantrilModule(instance);
}

// The host API version the module is built for: 2, 5, 1, 0.
extern "C" __attribute__((visibility("default"))) void odrxGetAPIVersion(int& major, int& minor,
                                                                         int& build, int& patch) {
  GetVantrilAPIVersion(major, minor, build, patch);
}
