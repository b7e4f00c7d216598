#include "engine/table.h"

#include <sys/mman.h>

#include <new>

namespace engine {

static_assert(sizeof(TranspositionTable::Entry) == 16);

TranspositionTable::TranspositionTable(int bits) : bytes_((std::size_t{1} << bits) * sizeof(Entry)) {
  // Pages of their own, which the system hands over zeroed as they are first written: a short
  // search costs only the pages it touches. (From the heap, a table this size would be cleared
  // whole each time, tens of milliseconds on a busy machine.)
  void* pages = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // In pages of two megabytes where the system has them: the look-ups land anywhere in the table,
  // and with small pages nearly each one also misses the processor's cache of page addresses.
  // A search long enough to need a large table writes to all of it within a second anyway.
  madvise(pages, bytes_, MADV_HUGEPAGE);
  entries_ = static_cast<Entry*>(pages);
  mask_ = (std::uint64_t{1} << bits) - 1;
}

TranspositionTable::~TranspositionTable() { munmap(entries_, bytes_); }

}  // namespace engine
