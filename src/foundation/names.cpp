/*
 * Gives objects their names and compares texts without regard to case. The comparisons settle
 * equal pointers and nulls first, then leave the letters to strcasecmp or strncasecmp. ID_STRING
 * builds on them, and its text fits its fixed array because copy cuts it there. Automatic names
 * draw on one atomic counter shared by both naming threads.
 */
#include "foundation/names.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
// The level-loading thread names objects while the main thread does too.
std::atomic<int> g_auto_counter{0};
}

BOOL str_equal(const char* a, const char* b)
{
    if (a == b) {
        return TRUE;
    }
    if (!a || !b) {
        return FALSE;
    }
    return ::strcasecmp(a, b) == 0;
}

BOOL str_equal_n(const char* a, const char* b, int n)
{
    if (a == b || n <= 0) {
        return TRUE;
    }
    if (!a || !b) {
        return FALSE;
    }
    return ::strncasecmp(a, b, static_cast<size_t>(n)) == 0;
}

// An empty prefix matches any text that is not null, since str_equal_n over 0 characters is true.
BOOL str_starts_with(const char* text, const char* prefix)
{
    if (!text || !prefix) {
        return FALSE;
    }
    size_t len = std::strlen(prefix);
    if (std::strlen(text) < len) {
        return FALSE;
    }
    return str_equal_n(text, prefix, static_cast<int>(len));
}

ID_STRING::ID_STRING() { make_auto_id(); }

ID_STRING::ID_STRING(const char* text)
{
    text_[0] = 0;
    copy(text);
}

void ID_STRING::make_auto_id()
{
    // fetch_add hands back the number before the increment, so two threads never draw the same
    // one.
    int n = g_auto_counter.fetch_add(1);
    std::snprintf(text_, LENGTH, "%s%d", "AutoCreatedID", n);
}

void ID_STRING::copy(const char* text)
{
    if (!text) {
        text_[0] = 0;
        return;
    }
    if (text == text_) {
        return;
    }
    // strnlen reads at most 79 characters, which leaves room for the terminator; memmove allows
    // text to point into text_ itself.
    size_t n = ::strnlen(text, LENGTH - 1);
    std::memmove(text_, text, n);
    text_[n] = 0;
}

void ID_STRING::set(const ID_STRING* src)
{
    if (src) {
        copy(src->text_);
    }
}

BOOL ID_STRING::operator==(const char* s) const
{
    if (s == text_) {
        return TRUE;
    }
    return str_equal(text_, s);
}

int ID_STRING::peek_auto_counter() { return g_auto_counter.load(); }

void ID_STRING::reset_auto_counter_for_tests(int value) { g_auto_counter.store(value); }
