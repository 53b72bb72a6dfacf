// OdRxWin32Module: the object a module's odrxCreateModuleObject creates over its module class,
// adding the reference count and the instance handle the host passed at creation.
#pragma once

#include "host/od_rx_module.h"
#include "host/od_types.h"
#include "module/module_path.h"
#include "platform/mfc/win_types.h"

// TModule is the module class (derived from OdRxModule); `singleton` is the module-wide pointer
// that odrxCreateModuleObject keeps, cleared by deleteModule. References are bookkeeping only:
// releasing the last one keeps the object; deleteModule alone destroys it.
template <class TModule>
class OdRxWin32Module : public TModule {
 public:
  OdRxWin32Module(HINSTANCE instance, OdRxModule*& singleton)
      : m_instance(instance), m_singleton(singleton) {}

  void addRef() override { ++m_refCount; }
  void release() override { --m_refCount; }
  long numRefs() const override { return m_refCount; }
  void* sysData() override { return m_instance; }
  void deleteModule() override {
    m_singleton = nullptr;
    delete this;
  }
  OdString moduleName() const override { return OdString(ModuleFilePath(m_instance).GetString()); }

 private:
  OdInt32 m_refCount = 0;
  HINSTANCE m_instance;
  OdRxModule*& m_singleton;
};
