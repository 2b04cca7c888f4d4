// Large blocks of host memory: video memory and the contents of large files.
//
// Fresh memory costs a page fault per 4 KB page the first time it is written, which for a
// picture of megabytes costs more than drawing it. Where the system offers huge pages, a
// block of a megabyte or more is mapped in 2 MB steps and advised to use them; the system
// still hands every page over zeroed.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/detail/devices.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define KARDO_HUGE_PAGES 1
#endif

namespace platform::detail {
namespace {

#if defined(KARDO_HUGE_PAGES)
constexpr size_t kLargeBlock = size_t{1} << 20;
constexpr size_t kHugePage = size_t{2} << 20;

size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
#endif

}  // namespace

uint8_t* AllocateZeroedBlock(size_t bytes) {
#if defined(KARDO_HUGE_PAGES)
  if (bytes >= kLargeBlock) {
    // Mapped one huge page larger, so that a start on a huge-page boundary lies inside;
    // what lies before and after the aligned block is given back at once.
    const size_t size = MappedSize(bytes);
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    const uintptr_t end = start + size + kHugePage;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: where huge pages are off, the block works the same in small pages.
    ::madvise(block, size, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(block);
  }
#endif
  void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(block);
}

void FreeZeroedBlock(uint8_t* block, [[maybe_unused]] size_t bytes) {
  if (block == nullptr) return;
#if defined(KARDO_HUGE_PAGES)
  if (bytes >= kLargeBlock) {
    ::munmap(block, MappedSize(bytes));
    return;
  }
#endif
  std::free(block);
}

}  // namespace platform::detail
