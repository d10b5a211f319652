#include "platform/largearea.h"

#include <sys/mman.h>

#include <utility>

namespace qib {

namespace {
constexpr size_t kLargePage = size_t{2} << 20;  // the usual large-page size on x86-64 and arm64
}

LargeArea::LargeArea(size_t bytes) {
  if (bytes == 0) return;
  // One large page more than asked, so that the area can start on a large-page
  // boundary (large pages back only aligned whole ranges).
  const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  const size_t want = rounded + kLargePage;
  void* m = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) return;
  mapping_ = m;
  mappingSize_ = want;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(m) + kLargePage - 1) & ~(kLargePage - 1);
  data_ = reinterpret_cast<uint8_t*>(start);
  size_ = bytes;
#ifdef MADV_HUGEPAGE
  ::madvise(data_, rounded, MADV_HUGEPAGE);  // advice only: refused, the area still works
#endif
}

LargeArea::~LargeArea() { Release(); }

LargeArea::LargeArea(LargeArea&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingSize_(std::exchange(other.mappingSize_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

LargeArea& LargeArea::operator=(LargeArea&& other) noexcept {
  if (this != &other) {
    Release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappingSize_ = std::exchange(other.mappingSize_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void LargeArea::Release() {
  if (mapping_ != nullptr) ::munmap(mapping_, mappingSize_);
  mapping_ = nullptr;
  mappingSize_ = 0;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace qib
