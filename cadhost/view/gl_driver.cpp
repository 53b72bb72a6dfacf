// The OpenGL driver loaded for the current context stays loaded for the life of the process.
#include "cadhost/view/gl_driver.h"

#include <string_view>

#include <dlfcn.h>
#include <link.h>

namespace cadview {
namespace {

bool isGlDriver(std::string_view name) {
  return name.find("/dri/") != std::string_view::npos || name.ends_with("_dri.so") ||
         name.find("libgallium") != std::string_view::npos ||
         name.find("libGLX_mesa") != std::string_view::npos ||
         name.find("libLLVM") != std::string_view::npos;
}

int keepLoaded(dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name != nullptr && isGlDriver(info->dlpi_name))
    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return 0;
}

}  // namespace

void keepGlDriverLoaded() { dl_iterate_phdr(keepLoaded, nullptr); }

}  // namespace cadview
