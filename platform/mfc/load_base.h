// The handle of a loaded object as the framework uses it: where the object's ELF header is mapped.
#pragma once

#include <cstdint>

#include <link.h>

// The page-aligned start of the object's lowest loadable segment (what dladdr reports as its base);
// 0 for an object without a loadable segment.
inline std::uintptr_t LoadBaseOf(const dl_phdr_info& info) {
  bool any = false;
  ElfW(Addr) lowest = 0;
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type != PT_LOAD) continue;
    const ElfW(Addr) start = info.dlpi_addr + info.dlpi_phdr[i].p_vaddr;
    if (!any || start < lowest) lowest = start;
    any = true;
  }
  if (!any) return 0;
  return lowest & ~static_cast<ElfW(Addr)>(0xFFF);
}
