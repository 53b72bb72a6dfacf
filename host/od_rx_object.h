// Counted host objects: OdRxObject, the class descriptor OdRxClass, the smart pointer OdSmartPtr
// with its checked cast, OdStaticRxObject and the generic iterator OdRxIterator.
#pragma once

#include "host/od_error.h"
#include "host/od_string.h"
#include "host/od_types.h"

#include <cstddef>
#include <type_traits>
#include <utility>

class OdRxClass;
class OdRxObject;
template <class T>
class OdSmartPtr;
using OdRxObjectPtr = OdSmartPtr<OdRxObject>;

namespace OdRx {
enum Ordering { kLessThan = -1, kEqual = 0, kGreaterThan = 1, kNotOrderable = 2 };
}

// Passed to OdSmartPtr to adopt a reference the caller already holds (no addRef).
enum OdRxObjMod { kOdRxObjAttach };

// Declares the class descriptor desc(), the non-throwing cast cast() (null when the object is null
// or of another class) and isA() of a host class. The runtime defines desc() and isA().
#define ODRX_DECLARE_MEMBERS(ClassName)                                                      \
 public:                                                                                     \
  static OdRxClass* desc();                                                                  \
  static OdSmartPtr<ClassName> cast(const OdRxObject* object) {                              \
    if (!object) return OdSmartPtr<ClassName>();                                             \
    return OdSmartPtr<ClassName>(static_cast<ClassName*>(object->queryX(ClassName::desc())), \
                                 kOdRxObjAttach);                                            \
  }                                                                                          \
  OdRxClass* isA() const override

// The base of every counted host object. A new reference is taken with addRef and given back with
// release; the implementation decides what happens at the last release.
class ODHOST_API OdRxObject {
 public:
  OdRxObject() = default;
  OdRxObject(const OdRxObject&) = delete;
  OdRxObject& operator=(const OdRxObject&) = delete;
  virtual ~OdRxObject();

  static OdRxClass* desc();  // "OdRxObject"
  static OdRxObjectPtr cast(const OdRxObject* object);

  // This object as the given class with a reference added, or null when isA() does not derive from
  // it (a class derives from itself).
  virtual OdRxObject* queryX(const OdRxClass* protocolClass) const;
  // queryX, but a null answer throws OdError_NotThatKindOfClass(isA(), protocolClass). The
  // reference added belongs to the caller.
  virtual OdRxObject* x(const OdRxClass* protocolClass) const;
  // The object's run-time class; by default OdRxObject::desc().
  virtual OdRxClass* isA() const;
  virtual void addRef() = 0;
  virtual void release() = 0;
  // Host default: 1.
  virtual long numRefs() const;
  // Host default: throws OdError(eNotApplicable) naming the class.
  virtual OdRxObjectPtr clone() const;
  // Host default: throws OdError(eNotApplicable) naming the class.
  virtual void copyFrom(const OdRxObject* source);
  // Host default: OdRx::kNotOrderable.
  virtual OdRx::Ordering comparedTo(const OdRxObject* other) const;
  // Host default: true exactly when other is this object.
  virtual bool isEqualTo(const OdRxObject* other) const;

  // isA() derives from the given class.
  bool isKindOf(const OdRxClass* someClass) const;
};

// A counted reference to a host object. Construction from a T (or a class derived from T) adds a
// reference; destruction releases it. Construction from any other host object (a raw OdRxObject*
// or another class's smart pointer) is the checked cast: queryX(T::desc()), and a null answer
// throws OdError_NotThatKindOfClass(object->isA(), T::desc()). A null source gives a null pointer.
// For the non-throwing cast use T::cast(object).
template <class T>
class OdSmartPtr {
 public:
  OdSmartPtr() = default;
  OdSmartPtr(std::nullptr_t) {}
  OdSmartPtr(const T* object) : m_object(const_cast<T*>(object)) { take(); }
  // Adopts a reference that the caller holds.
  OdSmartPtr(const T* object, OdRxObjMod) : m_object(const_cast<T*>(object)) {}
  OdSmartPtr(const OdSmartPtr& other) : m_object(other.m_object) { take(); }
  OdSmartPtr(OdSmartPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  template <class U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
  OdSmartPtr(const U* object) {
    assignFrom(object);
  }
  template <class U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
  OdSmartPtr(const OdSmartPtr<U>& other) {
    assignFrom(other.get());
  }
  ~OdSmartPtr() { drop(); }

  OdSmartPtr& operator=(const OdSmartPtr& other) {
    OdSmartPtr(other).swap(*this);
    return *this;
  }
  OdSmartPtr& operator=(OdSmartPtr&& other) noexcept {
    OdSmartPtr(std::move(other)).swap(*this);
    return *this;
  }
  OdSmartPtr& operator=(const T* object) {
    OdSmartPtr(object).swap(*this);
    return *this;
  }
  OdSmartPtr& operator=(std::nullptr_t) {
    release();
    return *this;
  }
  template <class U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
  OdSmartPtr& operator=(const U* object) {
    OdSmartPtr(object).swap(*this);
    return *this;
  }
  template <class U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
  OdSmartPtr& operator=(const OdSmartPtr<U>& other) {
    OdSmartPtr(other).swap(*this);
    return *this;
  }

  // Gives back the reference now and leaves the pointer null.
  void release() { drop(); }
  // Hands the reference to the caller without releasing it; the pointer becomes null.
  T* detach() { return std::exchange(m_object, nullptr); }
  // Adopts a reference the caller holds, releasing the current one.
  void attach(const T* object) { OdSmartPtr(object, kOdRxObjAttach).swap(*this); }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  bool isNull() const { return m_object == nullptr; }
  explicit operator bool() const { return m_object != nullptr; }
  void swap(OdSmartPtr& other) noexcept { std::swap(m_object, other.m_object); }

  friend bool operator==(const OdSmartPtr& a, const OdSmartPtr& b) {
    return a.m_object == b.m_object;
  }
  friend bool operator==(const OdSmartPtr& a, const T* b) { return a.m_object == b; }
  friend bool operator==(const OdSmartPtr& a, std::nullptr_t) { return a.m_object == nullptr; }

 private:
  void take() {
    if (m_object) m_object->addRef();
  }
  void drop() {
    if (T* object = std::exchange(m_object, nullptr)) object->release();
  }
  template <class U>
  void assignFrom(const U* object) {
    if (!object) return;
    if constexpr (std::is_convertible_v<U*, T*>) {
      m_object = static_cast<T*>(const_cast<U*>(object));
      take();
    } else {
      const OdRxObject* source = object;
      OdRxObject* answer = source->queryX(T::desc());
      if (!answer) throw OdError_NotThatKindOfClass(source->isA(), T::desc());
      m_object = static_cast<T*>(answer);  // queryX added the reference we keep
    }
  }

  T* m_object = nullptr;
};

// A class descriptor. Descriptors are created by the runtime and live as long as the process;
// references to them are not counted.
class ODHOST_API OdRxClass : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdRxClass);

  // The host's class name, e.g. "AcDbFace".
  virtual OdString name() const = 0;
  // The class this one derives from; null for OdRxObject.
  virtual OdRxClass* myParent() const = 0;
  // This class is other or derives from it.
  bool isDerivedFrom(const OdRxClass* other) const;

  void addRef() override {}
  void release() override {}
};
using OdRxClassPtr = OdSmartPtr<OdRxClass>;

// Wraps a counted class for objects whose life is not governed by references (members, statics):
// addRef and release do nothing.
template <class T>
class OdStaticRxObject : public T {
 public:
  using T::T;
  void addRef() override {}
  void release() override {}
  long numRefs() const override { return 1; }
};

// A forward iterator over host objects.
class ODHOST_API OdRxIterator : public OdRxObject {
  ODRX_DECLARE_MEMBERS(OdRxIterator);

  virtual bool done() const = 0;
  // Moves to the next object; false when that ends the iteration.
  virtual bool next() = 0;
  // The current object with a new reference; null when done.
  virtual OdRxObjectPtr object() const = 0;
};
using OdRxIteratorPtr = OdSmartPtr<OdRxIterator>;
