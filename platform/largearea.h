// A large working area of memory taken straight from the system, for caches that
// are set aside whole but filled a little at a time. The system is asked to back
// it with large pages: far fewer page faults while it fills, and fewer address
// translation misses when it is read at random.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qib {

class LargeArea {
 public:
  LargeArea() = default;
  // `bytes` of zero-filled memory; empty (data() is nullptr) when the system
  // refuses. Pages are taken only as they are first written.
  explicit LargeArea(size_t bytes);
  ~LargeArea();
  LargeArea(LargeArea&& other) noexcept;
  LargeArea& operator=(LargeArea&& other) noexcept;
  LargeArea(const LargeArea&) = delete;
  LargeArea& operator=(const LargeArea&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return data_ == nullptr; }

 private:
  void Release();
  void* mapping_ = nullptr;  // the whole mapping, aligned start inside it
  size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qib
