/*
 * Reads and writes decimal numbers with from_chars and to_chars, which ignore the process locale.
 * A caller first measures a number with scan_decimal, then passes that length to decimal_to_float
 * or decimal_to_int, which do not check the form again. Out-of-range values are clamped, not
 * reported.
 */
#include "foundation/number_text.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of a number's leading digit: positive means too large for a
// float, otherwise too small.
long decimal_magnitude(const char* s, int n)
{
    int i = (n > 0 && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    long magnitude = 0;
    bool significant = false;
    for (; i < n && is_digit(s[i]); ++i) {
        significant = significant || s[i] != '0';
        magnitude += significant ? 1 : 0;
    }
    if (i < n && s[i] == '.') {
        for (++i; i < n && is_digit(s[i]) && !significant; ++i) {
            --magnitude;
            significant = s[i] != '0';
        }
        while (i < n && is_digit(s[i])) {
            ++i;
        }
    }
    long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = i < n && s[i] == '-';
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        for (; i < n && is_digit(s[i]); ++i) {
            // Digits stop counting once the exponent reaches 100000000, so a long one cannot
            // overflow a 32-bit long.
            exponent = exponent < 100000000 ? exponent * 10 + (s[i] - '0') : exponent;
        }
        exponent = negative ? -exponent : exponent;
    }
    return magnitude + exponent;
}

}  // namespace

int scan_decimal(const char* s, int avail, bool allow_fraction)
{
    int i = 0;
    if (i < avail && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    int digits = 0;
    while (i < avail && is_digit(s[i])) {
        ++i;
        ++digits;
    }
    if (!allow_fraction) {
        return digits > 0 ? i : 0;
    }
    if (i < avail && s[i] == '.') {
        ++i;
        while (i < avail && is_digit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    // The exponent counts only when a digit follows: "2e+5" measures 4, but "2e" and "2e+" measure
    // 1 and leave the rest to the caller.
    if (i < avail && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        if (j < avail && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        if (j < avail && is_digit(s[j])) {
            while (j < avail && is_digit(s[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

float decimal_to_float(const char* s, int n)
{
    if (n <= 0) {
        return 0.0f;
    }
    // from_chars accepts a minus but no plus, so the plus is stepped over.
    const char* first = s[0] == '+' ? s + 1 : s;
    float v = 0.0f;
    auto result = std::from_chars(first, s + n, v, std::chars_format::general);
    // from_chars leaves v alone on this error and does not tell too large from too small, so the
    // magnitude decides.
    if (result.ec == std::errc::result_out_of_range) {
        v = decimal_magnitude(s, n) > 0 ? FLT_MAX : 0.0f;
        v = s[0] == '-' ? -v : v;
    }
    return v;
}

int decimal_to_int(const char* s, int n)
{
    int i = 0;
    bool negative = false;
    if (n > 0 && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    // The limit is one above INT_MAX because the negative range reaches one further. "-3000000000"
    // passes it and becomes -2147483648; without the minus it becomes 2147483647.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long v = 0;
    for (; i < n && is_digit(s[i]); ++i) {
        v = v < limit ? v * 10 + (s[i] - '0') : limit;
    }
    v = negative ? -(v < limit ? v : limit) : (v < INT_MAX ? v : INT_MAX);
    return static_cast<int>(v);
}

int format_float(char* out, float v, int decimals)
{
    if (std::isnan(v)) {
        v = 0.0f;
    } else if (std::isinf(v)) {
        v = v > 0 ? FLT_MAX : -FLT_MAX;
    }
    // to_chars writes no terminator, so the caller must use the returned length. The largest float
    // has 39 digits before the point; with sign and point, 23 decimals still fit in 64 characters.
    auto result = std::to_chars(out, out + 64, v, std::chars_format::fixed, decimals);
    return static_cast<int>(result.ptr - out);
}
