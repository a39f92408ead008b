#include "base/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace zelmor {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

}  // namespace

void AdviseLargeBlock(const void* data, std::size_t bytes) {
  if (bytes < 2 * kLargePage) return;
  // Only whole large pages inside the block: the advice must not reach memory around it.
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kLargePage - 1);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), static_cast<std::size_t>(last - first), MADV_HUGEPAGE);
}

std::string LargeZeroedString(std::size_t size) {
  std::string text;
  text.reserve(size);
  AdviseLargeBlock(text.data(), size);
  text.resize(size);
  return text;
}

}  // namespace zelmor
