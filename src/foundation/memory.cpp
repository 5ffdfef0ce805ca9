#include "foundation/memory.h"

// Over the nothrow forms of the standard operators, so plain delete matches.
// A request of 0 bytes still yields a block, as the standard operators give.
void* operator new(std::size_t size, const char*, int) noexcept
{
    return ::operator new(size, std::nothrow);
}

void* operator new[](std::size_t size, const char*, int) noexcept
{
    return ::operator new[](size, std::nothrow);
}

void operator delete(void* p, const char*, int) noexcept { ::operator delete(p); }

void operator delete[](void* p, const char*, int) noexcept { ::operator delete[](p); }
