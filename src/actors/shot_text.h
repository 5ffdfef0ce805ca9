#pragma once
// The two word readers the shot and weapon texts share: a name that must fit
// an ID_STRING, and a number that may stand as a word that is none.
#include <cstring>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/number_text.h"

namespace SHOT_TEXT {

// The next word into out (FILE_DESC::NAME_LENGTH characters); false at the end
// of the file. *too_long := whether it is longer than max_length.
inline BOOL read_name(FILE_DESC* file, char* out, int max_length, BOOL* too_long)
{
    *too_long = FALSE;
    if (!file->read_word(out, FILE_DESC::NAME_LENGTH)) return FALSE;
    *too_long = static_cast<int>(std::strlen(out)) > max_length;
    return TRUE;
}

// A label word, read and not compared.
inline void skip_label(FILE_DESC* file)
{
    char label[FILE_DESC::NAME_LENGTH];
    file->read_word(label);
}

// The next word into out when it fits a name of max_length characters. A
// longer one is refused with one log line ("<who>: the <what> ... is longer
// than ...; <outcome>") and out is left empty; so is it at the end of the file.
inline BOOL read_short_name(FILE_DESC* file, char* out, int max_length, const char* who, const char* what,
                            const char* outcome)
{
    BOOL too_long = FALSE;
    if (!read_name(file, out, max_length, &too_long)) {
        out[0] = '\0';
        return FALSE;
    }
    if (!too_long) return TRUE;
    log_printf("%s: the %s \"%.40s...\" is longer than %d characters; %s", who, what, out, max_length, outcome);
    out[0] = '\0';
    return FALSE;
}

// The whole word as a decimal number; false (v unchanged) when it is none.
inline BOOL word_to_float(const char* word, float* v)
{
    const int n = static_cast<int>(std::strlen(word));
    if (n == 0 || scan_decimal(word, n, true) != n) return FALSE;
    *v = decimal_to_float(word, n);
    return TRUE;
}

}  // namespace SHOT_TEXT
