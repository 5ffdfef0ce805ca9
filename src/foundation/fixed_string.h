#pragma once
// Texts held by value in a fixed array, behind one interface so code can work on
// strings of different capacities through one pointer. They never allocate.
// Every copying operation cuts what does not fit to capacity - 1 characters.
#include <cstring>
#include "foundation/names.h"
#include "platform/win_types.h"

class STRING_BASE {
public:
    virtual void set(const char* text) = 0;
    virtual void append(const char* text) = 0;
    // Replaces the text from the first occurrence of `find` to its end by
    // `replacement`; false (and nothing changed) when `find` does not occur.
    virtual BOOL get_from(const char* find, const char* replacement) = 0;
    // Ends the text just before the last `c` (from_start false) or the first
    // (from_start true), then appends `tail`; false when the text holds no `c`.
    virtual BOOL cut_at(char c, const char* tail, BOOL from_start) = 0;
    virtual int get_length() const = 0;
    virtual int get_capacity() const = 0;
    virtual BOOL equals(const char* text) const = 0;  // ignoring letter case
    virtual const char* c_str() const = 0;
};

template <int N>
class STRING : public STRING_BASE {
    static_assert(N > 1, "a string needs room for one character and the terminator");

public:
    STRING() { text_[0] = 0; }
    explicit STRING(const char* text) { set(text); }
    STRING(const STRING& other) { set(other.text_); }
    STRING& operator=(const STRING& other)
    {
        set(other.text_);
        return *this;
    }

    // `text` may be this string or lie inside it (s = s, s.set(s.c_str() + 2)):
    // its length is taken before anything is written.
    void set(const char* text) override
    {
        size_t n = 0;
        while (text && n < static_cast<size_t>(N) - 1 && text[n]) {
            ++n;
        }
        if (n) {
            std::memmove(text_, text, n);
        }
        text_[n] = 0;
    }

    void append(const char* text) override
    {
        if (!text) {
            return;
        }
        size_t used = std::strlen(text_);
        size_t room = static_cast<size_t>(N) - 1 - used;
        size_t n = 0;
        while (n < room && text[n]) {
            ++n;
        }
        std::memmove(text_ + used, text, n);  // `text` may lie inside this string
        text_[used + n] = 0;
    }

    BOOL get_from(const char* find, const char* replacement) override
    {
        char* at = find ? std::strstr(text_, find) : nullptr;
        if (!at) {
            return FALSE;
        }
        *at = 0;
        append(replacement);
        return TRUE;
    }

    BOOL cut_at(char c, const char* tail, BOOL from_start) override
    {
        char* at = from_start ? std::strchr(text_, c) : std::strrchr(text_, c);
        if (!at || c == 0) {
            return FALSE;
        }
        *at = 0;
        append(tail);
        return TRUE;
    }

    int get_length() const override { return static_cast<int>(std::strlen(text_)); }
    int get_capacity() const override { return N; }
    BOOL equals(const char* text) const override { return text && str_equal(text_, text); }
    const char* c_str() const override { return text_; }

private:
    char text_[N];
};
