// An array of plain values for the drawing's large flat storage (entity records, coordinates,
// entries) that grows and shrinks with realloc. For a large block the C library moves or trims the
// pages (mremap) instead of copying them, so a drawing of a million entities is not copied while
// its arrays double, nor when the unused reserve is given back after reading: with std::vector both
// copied everything read so far, and faulted in every new buffer once more. A large block's pages
// are faulted in ahead of the appends on a thread of its own (platform/threads/ready_ahead.h), so
// that the thread that stores the drawing does not take a page fault every 4 KiB.
#pragma once

#include "platform/threads/ready_ahead.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace cadrt {

template <class T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the values are moved by realloc");

 public:
  GrowingArray() = default;
  ~GrowingArray() { freeBlock(); }
  GrowingArray(GrowingArray&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_capacity(std::exchange(other.m_capacity, 0)),
        m_reportAt(std::exchange(other.m_reportAt, 0)),
        m_nextStop(std::exchange(other.m_nextStop, 0)) {}
  GrowingArray& operator=(GrowingArray&& other) noexcept {
    if (this != &other) {
      freeBlock();
      m_data = std::exchange(other.m_data, nullptr);
      m_size = std::exchange(other.m_size, 0);
      m_capacity = std::exchange(other.m_capacity, 0);
      m_reportAt = std::exchange(other.m_reportAt, 0);
      m_nextStop = std::exchange(other.m_nextStop, 0);
    }
    return *this;
  }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;

  size_t size() const { return m_size; }
  size_t capacity() const { return m_capacity; }
  bool empty() const { return m_size == 0; }
  T& operator[](size_t i) { return m_data[i]; }
  const T& operator[](size_t i) const { return m_data[i]; }
  T& back() { return m_data[m_size - 1]; }
  const T& back() const { return m_data[m_size - 1]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_size; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }

  void push_back(const T& value) {
    if (m_size >= m_nextStop) {
      const T copy = value;  // `value` may live in the storage about to move
      prepareFor(1);
      m_data[m_size++] = copy;
      return;
    }
    m_data[m_size++] = value;
  }
  void append(std::initializer_list<T> values) {
    if (values.size() > m_nextStop - m_size) prepareFor(values.size());
    std::copy(values.begin(), values.end(), m_data + m_size);
    m_size += values.size();
  }
  // `values` must not point into this array.
  void append(const T* values, size_t count) {
    if (count > m_nextStop - m_size) prepareFor(count);
    if (count != 0) std::memcpy(m_data + m_size, values, count * sizeof(T));
    m_size += count;
  }
  void clear() { m_size = 0; }
  // Drops the elements from `size` on (nothing when the array is no longer).
  void truncate(size_t size) { m_size = std::min(m_size, size); }
  void reserve(size_t capacity) {
    if (capacity > m_capacity) reallocate(capacity);
  }
  void shrink_to_fit() {
    if (m_capacity > m_size) reallocate(m_size);
  }

 private:
  // An append stops here when the block is full, or when a large block's thread is due to hear
  // of the use (every kReadyAheadReportBytes); after it, the size never passes m_nextStop.
  void prepareFor(size_t count) {
    if (count > m_capacity - m_size) growFor(m_size + count);
    if (m_reportAt != 0 && m_size + count >= m_reportAt)
      m_reportAt = markFor(ReportReadyAheadUse(m_data, (m_size + count) * sizeof(T)));
    setNextStop();
  }
  static size_t markFor(size_t useBytes) { return (useBytes + sizeof(T) - 1) / sizeof(T); }
  void setNextStop() {
    m_nextStop = m_reportAt != 0 && m_reportAt < m_capacity ? m_reportAt : m_capacity;
  }
  void stopReadyAhead() {
    if (m_data != nullptr && m_capacity * sizeof(T) >= kReadyAheadMinBytes) StopReadyAhead(m_data);
    m_reportAt = 0;
  }
  void freeBlock() {
    stopReadyAhead();
    std::free(m_data);
  }

  void growFor(size_t needed) {
    constexpr size_t kFirstCapacity = 64;
    const size_t doubled = m_capacity > SIZE_MAX / 2 ? SIZE_MAX : m_capacity * 2;
    reallocate(std::max({needed, doubled, kFirstCapacity}));
  }
  void reallocate(size_t capacity) {
    if (capacity == 0) {
      freeBlock();
      m_data = nullptr;
      m_capacity = 0;
      m_nextStop = 0;
      return;
    }
    if (capacity > SIZE_MAX / 2 / sizeof(T)) throw std::bad_alloc();
    // realloc may move or unmap the pages the block's thread works on: it ends first, and the new
    // block gets its own.
    stopReadyAhead();
    void* grown = std::realloc(m_data, capacity * sizeof(T));
    if (!grown) {
      setNextStop();
      throw std::bad_alloc();
    }
    m_data = static_cast<T*>(grown);
    m_capacity = capacity;
    m_reportAt = markFor(StartReadyAhead(m_data, capacity * sizeof(T), m_size * sizeof(T)));
    setNextStop();
  }

  T* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;
  size_t m_reportAt = 0;  // the size at which the block's thread hears of the use next; 0: never
  size_t m_nextStop = 0;  // m_capacity or m_reportAt
};

}  // namespace cadrt
