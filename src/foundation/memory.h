#pragma once
// The program's allocation operators. Every object and array is allocated with
// NEW, which passes the allocating source file and line; they have no effect on
// the result. When memory runs out the result is null, never an exception:
// callers test for null. Blocks are freed with the ordinary delete / delete[].
#include <cstddef>
#include <new>

void* operator new(std::size_t size, const char* source_file, int line) noexcept;
void* operator new[](std::size_t size, const char* source_file, int line) noexcept;
// Called only when a constructor throws during a NEW expression.
void operator delete(void* p, const char* source_file, int line) noexcept;
void operator delete[](void* p, const char* source_file, int line) noexcept;

#define NEW new (__FILE__, __LINE__)
