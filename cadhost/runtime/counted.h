// Reference counting of the runtime's own objects, the live-object count, and free lists that let
// an open reuse the light object of an earlier one.
#pragma once

#include "host/od_rx_object.h"

#include <cassert>
#include <utility>
#include <vector>

namespace cadrt {

void noteObjectAlive();
void noteObjectDead();

// Implements counting for a host interface. An object starts with no reference; the first addRef
// makes it live, the last release hands it to recycle() (by default: delete).
template <class Interface>
class Counted : public Interface {
 public:
  void addRef() override {
    if (m_refs++ == 0) noteObjectAlive();
  }
  void release() override {
    assert(m_refs > 0 && "release without a reference");
    if (--m_refs == 0) {
      noteObjectDead();
      recycle();
    }
  }
  long numRefs() const override { return m_refs; }

 protected:
  virtual void recycle() { delete this; }

 private:
  long m_refs = 0;
};

// Released objects of one type kept for the next open. Never destroyed (it may be used by static
// destructors of other objects); the objects it holds stay reachable, so leak checkers are quiet.
template <class T>
class FreeList {
 public:
  static T* take() {
    auto& list = items();
    if (list.empty()) return new T;
    T* object = list.back();
    list.pop_back();
    return object;
  }
  static void give(T* object) {
    auto& list = items();
    if (list.size() < kMaxKept)
      list.push_back(object);
    else
      delete object;
  }

 private:
  static constexpr size_t kMaxKept = 256;
  static std::vector<T*>& items() {
    static auto* list = new std::vector<T*>;
    return *list;
  }
};

// A new counted object in a smart pointer (one reference).
template <class T, class... Args>
OdSmartPtr<T> makeCounted(Args&&... args) {
  return OdSmartPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace cadrt
