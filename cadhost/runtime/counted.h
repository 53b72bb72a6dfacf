// Reference counting of the runtime's own objects, the live-object count, and free lists that let
// an open reuse the light object of an earlier one.
#pragma once

#include "host/od_rx_object.h"

#include <cassert>
#include <cstddef>
#include <utility>

namespace cadrt {

void noteObjectAlive();
void noteObjectDead();

// The part of the live-object count (liveObjectCount) that opened objects make: the views and
// iterators an open hands out from the free lists below. Those lists are plain, unshared storage,
// so opening is for one thread at a time anyway; a plain counter then does, without the two atomic
// operations an open and its release would cost otherwise (a walk opens every entity of a
// drawing).
inline constinit long g_liveOpenedObjects = 0;

// How a counted object enters and leaves the live-object count: any thread's (atomic), or, for
// objects from the free lists, the opening thread's (plain).
struct AnyThreadLiveCount {
  static void alive() { noteObjectAlive(); }
  static void dead() { noteObjectDead(); }
};
struct OpenedLiveCount {
  static void alive() { ++g_liveOpenedObjects; }
  static void dead() { --g_liveOpenedObjects; }
};

// Implements counting for a host interface. An object starts with no reference; the first addRef
// makes it live, the last release hands it to recycle() (by default: delete).
template <class Interface, class LiveCount = AnyThreadLiveCount>
class Counted : public Interface {
 public:
  void addRef() override {
    if (m_refs++ == 0) LiveCount::alive();
  }
  void release() override {
    assert(m_refs > 0 && "release without a reference");
    if (--m_refs == 0) {
      LiveCount::dead();
      recycle();
    }
  }
  long numRefs() const override { return m_refs; }

 protected:
  virtual void recycle() { delete this; }

 private:
  long m_refs = 0;
};

// Released objects of one type kept for the next open. Plain static storage, initialised before
// any code runs and never destroyed: it may be used by static destructors of other objects, it
// costs no initialisation check per open, and the objects it holds stay reachable, so leak
// checkers are quiet.
template <class T>
class FreeList {
 public:
  static T* take() {
    if (s_count == 0) return new T;
    return s_items[--s_count];
  }
  static void give(T* object) {
    if (s_count < kMaxKept)
      s_items[s_count++] = object;
    else
      delete object;
  }

 private:
  static constexpr size_t kMaxKept = 256;
  static inline constinit T* s_items[kMaxKept] = {};
  static inline constinit size_t s_count = 0;
};

// A new counted object in a smart pointer (one reference).
template <class T, class... Args>
OdSmartPtr<T> makeCounted(Args&&... args) {
  return OdSmartPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace cadrt
