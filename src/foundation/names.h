#pragma once
// Names of objects and the case-blind comparisons behind every keyword look-up.
#include "platform/win_types.h"

// true when both pointers are the same or the texts are equal ignoring case.
BOOL str_equal(const char* a, const char* b);
// true when the pointers are the same or the first n characters are equal ignoring case.
BOOL str_equal_n(const char* a, const char* b, int n);
// false when text is shorter than prefix; else str_equal_n over the prefix's length.
BOOL str_starts_with(const char* text, const char* prefix);

// The 80-character name every object, part, mesh, action, event and interpolator
// carries by value. The object is its text: its address is the characters'.
// Texts longer than 79 characters are cut to 79.
class ID_STRING {
public:
    static constexpr int LENGTH = 80;

    ID_STRING();  // an automatic name: "AutoCreatedID" and the running number
    ID_STRING(const char* text);
    ID_STRING(const ID_STRING&) = default;
    ID_STRING& operator=(const ID_STRING&) = default;

    void make_auto_id();
    void copy(const char* text);
    void set(const char* text) { if (text) copy(text); }
    void set(const ID_STRING* src);

    operator char*() { return text_; }
    operator const char*() const { return text_; }
    const char* c_str() const { return text_; }
    BOOL operator==(const char* s) const;

    // The next automatic number; shared with the loading thread.
    static int peek_auto_counter();
    static void reset_auto_counter_for_tests(int value);

private:
    char text_[LENGTH];
};
static_assert(sizeof(ID_STRING) == 80);
