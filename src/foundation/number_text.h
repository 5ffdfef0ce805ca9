#pragma once
// Decimal numbers in the text files of the game, always in the C locale whatever
// the locale of the process: [sign] digits [. digits] [e [sign] digits]. No
// "inf", "nan" or hex forms; values beyond a float become the largest float or
// zero, with their sign, so what is read is always finite.

// The length of the number that starts `text` (at most `avail` characters), 0 when
// none does. With allow_fraction false only [sign] digits.
int scan_decimal(const char* text, int avail, bool allow_fraction);
// The value of a number that scan_decimal measured.
float decimal_to_float(const char* text, int length);
int decimal_to_int(const char* text, int length);  // saturates at the int range

// Writes v as "%.<decimals>f" into `out` (room for 64 characters) and returns the
// length. Not-a-number is written as 0 and infinities as the largest float, so
// the text always reads back.
int format_float(char* out, float v, int decimals);
