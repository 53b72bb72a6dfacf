// The openNURBS dynamic arrays: ON_SimpleArray for trivially copyable elements, ON_ClassArray for
// others.
#pragma once

#include "nurbs/on_block_hooks.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace on_detail {

// Capacity after growth to hold `needed` elements: 4 at first, then doubling, so that appending
// is amortised constant. Never more than INT_MAX; asking for more throws std::length_error.
inline int GrowCapacity(int capacity, long long needed) {
  constexpr long long kMax = 0x7fffffff;
  if (needed > kMax) throw std::length_error("openNURBS array: more than 2147483647 elements");
  long long grown = capacity < 4 ? 4 : 2LL * capacity;
  if (grown > kMax) grown = kMax;
  return static_cast<int>(grown < needed ? needed : grown);
}

// A large ON_ClassArray block (the mesh list of a large drawing, filled element by element on one
// thread) tells the large-block hooks of its start, use and end (on_block_hooks.h).

// The element count at which an array of elements of `element_size` bytes reports its use again,
// from a use in bytes; a use of 0 means never, and gives -1, which no count reaches.
inline int ReportMark(std::size_t use_bytes, std::size_t element_size) {
  if (use_bytes == 0) return -1;
  const std::size_t count = (use_bytes + element_size - 1) / element_size;
  return count > 0x7fffffff ? -1 : static_cast<int>(count);
}

// The room for an array's inline elements; none at all (not even a byte) when the count is 0,
// so that such an array is three words and a mesh's unused normal and texture arrays stay small.
template <class T, int N>
struct InlineRoom {
  T* data() { return reinterpret_cast<T*>(bytes); }
  const T* data() const { return reinterpret_cast<const T*>(bytes); }
  alignas(T) unsigned char bytes[sizeof(T) * N];
};
template <class T>
struct InlineRoom<T, 0> {
  T* data() { return nullptr; }
  const T* data() const { return nullptr; }
};

}  // namespace on_detail

// How many elements of T an ON_SimpleArray<T> holds inside itself: 4 for elements of up to 16
// bytes. Element types whose arrays are rarely small, or hold a single element when small,
// specialise this right after their definition (before any array of them is used) to keep meshes
// compact: a drawing's mesh list holds one mesh per entity.
template <class T>
struct ON_SimpleArrayInlineCapacity {
  static constexpr int value = sizeof(T) <= 16 ? 4 : 0;
};

// A dynamic array of trivially copyable elements, copied with memcpy.
//
// Small arrays live inside the object: up to kInlineCapacity elements (see
// ON_SimpleArrayInlineCapacity) need no heap at all. The one-face way of adding a face builds and
// cleans a one-face mesh (four vertices, one face) and its topology once per face, millions of
// times for a drawing, so that path must not allocate.
//
// Indices are int, as in openNURBS. operator[] does not check its index; At() does.
template <class T>
class ON_SimpleArray {
  static_assert(std::is_trivially_copyable_v<T>,
                "ON_SimpleArray holds trivially copyable elements");

 public:
  static constexpr int kInlineCapacity = ON_SimpleArrayInlineCapacity<T>::value;

  ON_SimpleArray() noexcept : m_a(InlineData()) {}
  explicit ON_SimpleArray(int initial_capacity) : ON_SimpleArray() { Reserve(initial_capacity); }
  ON_SimpleArray(const ON_SimpleArray& other) : ON_SimpleArray() { *this = other; }
  ON_SimpleArray(ON_SimpleArray&& other) noexcept : ON_SimpleArray() { TakeFrom(other); }
  ~ON_SimpleArray() { FreeHeap(); }

  ON_SimpleArray& operator=(const ON_SimpleArray& other) {
    if (this != &other) {
      m_count = 0;
      if (other.m_a == other.InlineData()) {
        // Every array has room for the inline elements, so the whole inline block is copied at a
        // fixed size (a few moves instead of a call).
        CopyInlineBlock(m_a, other);
      } else {
        Reserve(other.m_count);
        CopyElements(m_a, other.m_a, other.m_count);
      }
      m_count = other.m_count;
    }
    return *this;
  }
  ON_SimpleArray& operator=(ON_SimpleArray&& other) noexcept {
    if (this != &other) {
      Destroy();
      TakeFrom(other);
    }
    return *this;
  }

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }

  // Makes room for at least `capacity` elements; never shrinks.
  void Reserve(int capacity) {
    if (capacity > m_capacity) Reallocate(capacity);
  }

  // Sets the element count; new elements are value-initialised (zero for the point types).
  void SetCount(int count) {
    if (count < 0) count = 0;
    if (count > m_capacity) Reallocate(count);
    for (int i = m_count; i < count; ++i) ::new (static_cast<void*>(m_a + i)) T();
    m_count = count;
  }

  void Append(const T& x) {
    if (m_count == m_capacity) {
      const T copy = x;  // x may live in the block that growth frees
      Reallocate(on_detail::GrowCapacity(m_capacity, m_count + 1LL));
      CopyElements(m_a + m_count, &copy, 1);
    } else {
      CopyElements(m_a + m_count, &x, 1);
    }
    ++m_count;
  }

  // Appends `count` elements copied from `p`, which points into this array only when room for
  // them has been reserved (nothing moves then, and the copy goes behind the elements).
  void Append(int count, const T* p) {
    if (count <= 0) return;
    if (m_count + static_cast<long long>(count) > m_capacity)
      Reallocate(on_detail::GrowCapacity(m_capacity, m_count + static_cast<long long>(count)));
    CopyAppended(m_a + m_count, p, count);
    m_count += count;
  }

  // Appends a value-initialised element and returns it.
  T& AppendNew() {
    if (m_count == m_capacity) Reallocate(on_detail::GrowCapacity(m_capacity, m_count + 1LL));
    T* p = ::new (static_cast<void*>(m_a + m_count)) T();
    ++m_count;
    return *p;
  }

  T& operator[](int i) { return m_a[i]; }
  const T& operator[](int i) const { return m_a[i]; }

  // The element at `i`, or nullptr when `i` is outside 0..Count()-1.
  T* At(int i) { return i >= 0 && i < m_count ? m_a + i : nullptr; }
  const T* At(int i) const { return i >= 0 && i < m_count ? m_a + i : nullptr; }

  // The elements; valid until the array grows, shrinks or is destroyed.
  T* Array() { return m_a; }
  const T* Array() const { return m_a; }

  // Removes every element, keeps the memory.
  void Empty() { m_count = 0; }
  // Removes every element and frees the memory.
  void Destroy() {
    FreeHeap();
    m_a = InlineData();
    m_count = 0;
    m_capacity = kInlineCapacity;
  }
  // Removes element `i`, moving the later ones down; an index out of range changes nothing.
  void Remove(int i) {
    if (i < 0 || i >= m_count) return;
    if (i + 1 < m_count)
      std::memmove(static_cast<void*>(m_a + i), m_a + i + 1, sizeof(T) * (m_count - i - 1));
    --m_count;
  }
  // Removes the last element.
  void Remove() {
    if (m_count > 0) --m_count;
  }
  // Trims the memory to the element count.
  void Shrink() {
    if (m_capacity > m_count && m_a != InlineData()) Reallocate(m_count);
  }

  T* begin() { return m_a; }
  T* end() { return m_a + m_count; }
  const T* begin() const { return m_a; }
  const T* end() const { return m_a + m_count; }

 private:
  T* InlineData() { return m_inline.data(); }
  const T* InlineData() const { return m_inline.data(); }

  static void CopyElements(T* to, const T* from, int count) {
    if (count > 0) std::memcpy(static_cast<void*>(to), from, sizeof(T) * count);
  }

  // CopyElements for appends: those of one-face meshes bring a few elements, which cost less
  // copied one by one than a call to memcpy.
  static void CopyAppended(T* to, const T* from, int count) {
    switch (count) {
      case 4:
        to[3] = from[3];
        [[fallthrough]];
      case 3:
        to[2] = from[2];
        [[fallthrough]];
      case 2:
        to[1] = from[1];
        [[fallthrough]];
      case 1:
        to[0] = from[0];
        [[fallthrough]];
      case 0:
        return;
      default:
        CopyMany(to, from, count);
    }
  }

  // Out of line: the compiler then does not hold the memcpy against the bounds of a small source
  // that an inlined caller only ever appends a few elements from.
  [[gnu::noinline]] static void CopyMany(T* to, const T* from, int count) {
    CopyElements(to, from, count);
  }

  // Copies all kInlineCapacity slots of `from`'s inline room (used or not: bytes are bytes) to
  // `to`, which has room for at least that many elements.
  static void CopyInlineBlock(T* to, const ON_SimpleArray& from) {
    if constexpr (kInlineCapacity > 0)
      std::memcpy(static_cast<void*>(to), from.m_inline.bytes, sizeof(from.m_inline.bytes));
  }

  void FreeHeap() {
    if (m_a != InlineData())
      std::allocator<T>().deallocate(m_a, static_cast<std::size_t>(m_capacity));
  }

  // Moves the elements to storage for exactly `capacity` elements (>= m_count); the inline
  // buffer is used whenever it is large enough.
  void Reallocate(int capacity) {
    T* target = capacity <= kInlineCapacity
                    ? InlineData()
                    : std::allocator<T>().allocate(static_cast<std::size_t>(capacity));
    if (target == m_a) return;
    CopyElements(target, m_a, m_count);
    FreeHeap();
    m_a = target;
    m_capacity = capacity <= kInlineCapacity ? kInlineCapacity : capacity;
  }

  void TakeFrom(ON_SimpleArray& other) noexcept {
    // Without inline room there is nothing to copy: a null m_a means no elements.
    if (kInlineCapacity > 0 && other.m_a == other.InlineData()) {
      CopyInlineBlock(m_a, other);
    } else {
      m_a = other.m_a;
      m_capacity = other.m_capacity;
      other.m_a = other.InlineData();
      other.m_capacity = kInlineCapacity;
    }
    m_count = other.m_count;
    other.m_count = 0;
  }

  T* m_a;
  int m_count = 0;
  int m_capacity = kInlineCapacity;
  [[no_unique_address]] on_detail::InlineRoom<T, kInlineCapacity> m_inline;
};

// A dynamic array of elements that need their constructors: openNURBS copies an element into the
// array by default-constructing it and assigning with operator=, and moves elements (move
// constructor) when the array grows. Growth: capacity 4, then doubling.
template <class T>
class ON_ClassArray {
 public:
  ON_ClassArray() noexcept = default;
  explicit ON_ClassArray(int initial_capacity) { Reserve(initial_capacity); }
  ON_ClassArray(const ON_ClassArray& other) { *this = other; }
  ON_ClassArray(ON_ClassArray&& other) noexcept
      : m_a(std::exchange(other.m_a, nullptr)),
        m_count(std::exchange(other.m_count, 0)),
        m_capacity(std::exchange(other.m_capacity, 0)),
        m_report_at(std::exchange(other.m_report_at, -1)),
        m_next_stop(std::exchange(other.m_next_stop, 0)) {}
  ~ON_ClassArray() { Destroy(); }

  ON_ClassArray& operator=(const ON_ClassArray& other) {
    if (this != &other) {
      Empty();
      Reserve(other.m_count);
      for (const T& x : other) Append(x);
    }
    return *this;
  }
  ON_ClassArray& operator=(ON_ClassArray&& other) noexcept {
    if (this != &other) {
      Destroy();
      m_a = std::exchange(other.m_a, nullptr);
      m_count = std::exchange(other.m_count, 0);
      m_capacity = std::exchange(other.m_capacity, 0);
      m_report_at = std::exchange(other.m_report_at, -1);
      m_next_stop = std::exchange(other.m_next_stop, 0);
    }
    return *this;
  }

  int Count() const { return m_count; }
  int Capacity() const { return m_capacity; }

  // Makes room for at least `capacity` elements; never shrinks.
  void Reserve(int capacity) {
    if (capacity > m_capacity) Reallocate(capacity);
  }

  // Sets the element count: new elements are default-constructed, surplus ones destroyed.
  void SetCount(int count) {
    if (count < 0) count = 0;
    Reserve(count);
    while (m_count < count) AppendNew();
    while (m_count > count) Remove();
  }

  // Appends a copy of `x` made with operator= on a default-constructed element. `x` may be an
  // element of this array.
  void Append(const T& x) {
    if (m_count == m_capacity) {
      const T* base = m_a;
      const bool inside = base != nullptr && std::less_equal<const T*>()(base, &x) &&
                          std::less<const T*>()(&x, base + m_count);
      const std::ptrdiff_t at = inside ? &x - base : 0;
      Reallocate(on_detail::GrowCapacity(m_capacity, m_count + 1LL));
      AppendCopy(inside ? m_a[at] : x);
    } else {
      AppendCopy(x);
    }
  }

  // Appends a default-constructed element and returns it.
  T& AppendNew() {
    if (m_count == m_next_stop) [[unlikely]]
      PrepareAppend();
    T* p = ::new (static_cast<void*>(m_a + m_count)) T();
    ++m_count;
    return *p;
  }

  T& operator[](int i) { return m_a[i]; }
  const T& operator[](int i) const { return m_a[i]; }

  // The element at `i`, or nullptr when `i` is outside 0..Count()-1.
  T* At(int i) { return i >= 0 && i < m_count ? m_a + i : nullptr; }
  const T* At(int i) const { return i >= 0 && i < m_count ? m_a + i : nullptr; }

  T* Array() { return m_a; }
  const T* Array() const { return m_a; }

  // Destroys every element, keeps the memory.
  void Empty() {
    while (m_count > 0) Remove();
  }
  // Destroys every element and frees the memory.
  void Destroy() {
    Empty();
    FreeBlock();
    m_a = nullptr;
    m_capacity = 0;
    m_next_stop = 0;
  }
  // Removes element `i`, moving the later ones down with move assignment; an index out of range
  // changes nothing.
  void Remove(int i) {
    if (i < 0 || i >= m_count) return;
    for (int k = i; k + 1 < m_count; ++k) m_a[k] = std::move(m_a[k + 1]);
    Remove();
  }
  // Removes the last element.
  void Remove() {
    if (m_count == 0) return;
    --m_count;
    std::destroy_at(m_a + m_count);
  }

  T* begin() { return m_a; }
  T* end() { return m_a + m_count; }
  const T* begin() const { return m_a; }
  const T* end() const { return m_a + m_count; }

 private:
  using Allocator = std::allocator<T>;

  void AppendCopy(const T& x) {
    T& slot = AppendNew();
    try {
      slot = x;
    } catch (...) {
      Remove();
      throw;
    }
  }

  // Moves the elements into new storage for `capacity` (>= m_count) elements.
  void Reallocate(int capacity) {
    T* target = Allocator().allocate(static_cast<std::size_t>(capacity));
    try {
      std::uninitialized_move(m_a, m_a + m_count, target);
    } catch (...) {
      Allocator().deallocate(target, static_cast<std::size_t>(capacity));
      throw;
    }
    std::destroy(m_a, m_a + m_count);
    FreeBlock();
    m_a = target;
    m_capacity = capacity;
    m_report_at = -1;
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(capacity);
    if (bytes >= ON_kLargeBlockBytes) {
      if (const auto start = ON_LargeBlockHooksInUse().start)
        m_report_at = on_detail::ReportMark(
            start(target, bytes, sizeof(T) * static_cast<std::size_t>(m_count)), sizeof(T));
    }
    SetNextStop();
  }

  // An append stops at a full block and at the next report of a large block's use; a mark is
  // always above the count it was set at.
  void SetNextStop() noexcept {
    m_next_stop = m_report_at >= 0 && m_report_at < m_capacity ? m_report_at : m_capacity;
  }

  // Out of line: appends pass here only when the block is full or, for a large block whose hooks
  // asked for reports, at the use they asked to hear of next.
  [[gnu::noinline]] void PrepareAppend() {
    if (m_count == m_capacity) Reallocate(on_detail::GrowCapacity(m_capacity, m_count + 1LL));
    if (m_count == m_report_at) {
      const auto report = ON_LargeBlockHooksInUse().report;
      m_report_at =
          report == nullptr
              ? -1
              : on_detail::ReportMark(report(m_a, sizeof(T) * static_cast<std::size_t>(m_count)),
                                      sizeof(T));
      SetNextStop();
    }
  }

  void FreeBlock() noexcept {
    if (m_a == nullptr) return;
    if (sizeof(T) * static_cast<std::size_t>(m_capacity) >= ON_kLargeBlockBytes) {
      if (const auto stop = ON_LargeBlockHooksInUse().stop) stop(m_a);
    }
    m_report_at = -1;
    Allocator().deallocate(m_a, static_cast<std::size_t>(m_capacity));
  }

  T* m_a = nullptr;
  int m_count = 0;
  int m_capacity = 0;
  // The count at which the block's hooks hear of the use next; -1 when they asked for no report.
  int m_report_at = -1;
  // The count at which AppendNew leaves its short way: m_capacity or m_report_at.
  int m_next_stop = 0;
};
