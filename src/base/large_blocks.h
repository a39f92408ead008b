#pragma once

// Large blocks of memory that are filled from end to end as soon as they are allocated: a model
// file's bytes, a big mesh's vertices. Fresh memory comes in 4 KiB pages, each one a fault on
// first touch; for blocks of many megabytes the faults can cost more than the reading itself, so
// these blocks ask for the system's large pages instead where it gives them on request.

#include <cstddef>
#include <string>
#include <vector>

namespace zelmor {

// Advice only: the block works the same whether or not the system follows it. Blocks under a
// few megabytes are left alone.
void AdviseLargeBlock(const void* data, std::size_t bytes);

// Storage for `count` elements, not yet touched, advised as one large block.
template <class T>
void ReserveLarge(std::vector<T>& values, std::size_t count) {
  values.reserve(count);
  AdviseLargeBlock(values.data(), values.capacity() * sizeof(T));
}

// `size` bytes, all zero, in a string whose block was advised before it was first touched.
std::string LargeZeroedString(std::size_t size);

}  // namespace zelmor
