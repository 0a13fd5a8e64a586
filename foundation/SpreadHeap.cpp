// The program's operator new and delete, spread over several heaps.
//
// A sweep runs hundreds of threads that each allocate a few dozen small
// blocks per address; on one heap they all queue for its lock (README,
// "Performance notes", with the measured gain; CMake option
// CORVALE_SPREAD_HEAP). Each thread allocates
// from one of kHeaps heaps chosen by its thread ID, and a block remembers
// its heap in a small header, so any thread may free it. On Windows every
// heap has the low-fragmentation front end already; the spread costs little
// there.

#include <windows.h>

#include <cstddef>
#include <new>

namespace {

// A sweep's 256 threads: four to a heap (sixteen heaps still left sixteen
// threads queueing on each).
constexpr DWORD kHeaps = 64;

// Keeps the block behind it aligned as the runtime's own blocks are.
struct alignas(16) Header {
    HANDLE heap;
};

HANDLE HeapOfThisThread() {
    static HANDLE heaps[kHeaps] = {};
    // Thread IDs are multiples of four.
    HANDLE& slot = heaps[(GetCurrentThreadId() >> 2) % kHeaps];
    HANDLE heap = static_cast<HANDLE>(InterlockedCompareExchangePointer(&slot, nullptr, nullptr));
    if (heap) return heap;
    HANDLE made = HeapCreate(0, 0, 0);
    if (!made) return GetProcessHeap();
    ULONG lowFragmentation = 2;
    HeapSetInformation(made, HeapCompatibilityInformation, &lowFragmentation, sizeof(lowFragmentation));
    heap = static_cast<HANDLE>(InterlockedCompareExchangePointer(&slot, made, nullptr));
    if (!heap) return made;
    // Another thread made this slot's heap first.
    HeapDestroy(made);
    return heap;
}

void* Allocate(std::size_t size) noexcept {
    if (size == 0) size = 1;
    if (size > static_cast<std::size_t>(-1) - sizeof(Header)) return nullptr;
    HANDLE heap = HeapOfThisThread();
    auto* header = static_cast<Header*>(HeapAlloc(heap, 0, size + sizeof(Header)));
    if (!header) return nullptr;
    header->heap = heap;
    return header + 1;
}

void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        if (void* block = Allocate(size)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void Free(void* block) noexcept {
    if (!block) return;
    Header* header = static_cast<Header*>(block) - 1;
    HeapFree(header->heap, 0, header);
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
