#include "HeapProbe.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZARN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {

thread_local long liveBlocks = 0;

}  // namespace

#ifdef ZARN_SANITIZER_ALLOCATOR

// The sanitizer runtime's own interface; its header does not come with g++.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace {

void countAllocation(const volatile void*, std::size_t)
{
    ++liveBlocks;
}
void countRelease(const volatile void*)
{
    --liveBlocks;
}

void startCounting()
{
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease) != 0;
    if (!installed)
        std::abort();
}

}  // namespace

// Past the budget, the sanitizer's own operator new, which allocates, records
// and frees exactly as without this one (a failed request there ends the
// process instead of throwing, so the budget refuses first).
void* operator new(std::size_t size)
{
    Zarnock::MemoryBudget::charge(size);
    using NewFunction = void* (*)(std::size_t);
    static const auto sanitizerNew = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
    return sanitizerNew(size);
}

// The sanitizer's nothrow form does not come through the one above, so it is
// charged here: past the budget it gives null, as the standard library's does
// in a plain build.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (!Zarnock::MemoryBudget::grant(size))
        return nullptr;
    using NewFunction = void* (*)(std::size_t, const std::nothrow_t&);
    static const auto sanitizerNew =
        reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_ZnwmRKSt9nothrow_t"));
    return sanitizerNew(size, std::nothrow);
}

#else

namespace {

void startCounting() {}

}  // namespace

// The array, nothrow and sized forms of the standard library come here too.
void* operator new(std::size_t size)
{
    Zarnock::MemoryBudget::charge(size);
    for (;;) {
        if (void* block = std::malloc(size ? size : 1)) {
            ++liveBlocks;
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* block) noexcept
{
    if (block)
        --liveBlocks;
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

#endif

namespace Zarnock {

HeapProbe::HeapProbe()
{
    startCounting();
    start = liveBlocks;
}

long HeapProbe::blocksLeft() const
{
    return liveBlocks - start;
}

MemoryBudget::MemoryBudget(std::size_t newLimit) : limit(newLimit)
{
    active = this;
}

MemoryBudget::~MemoryBudget()
{
    active = nullptr;
}

bool MemoryBudget::grant(std::size_t size)
{
    if (!active)
        return true;
    if (size > active->limit - active->grantedBytes)
        return false;
    active->grantedBytes += size;
    return true;
}

void MemoryBudget::charge(std::size_t size)
{
    if (!grant(size))
        throw std::bad_alloc();
}

}  // namespace Zarnock
