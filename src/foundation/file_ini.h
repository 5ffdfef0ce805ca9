#pragma once
// Keys of a settings (INI) file: "Game.ini" of both programs and the level
// loader's settings. Booleans are stored as "Yes" and "No"; a missing key gives
// the caller's default. Every call goes to the file at once, nothing is cached
// but the last get_string result, so objects live on the stack where settings
// are read or written, and both programs may use the same file.
#include "platform/win_types.h"

class FILE_INI {
public:
    static constexpr int PATH_LENGTH = 256;
    static constexpr int VALUE_LENGTH = 100;  // values are cut to 99 characters

    // A name without a backslash (or slash) lies in the working directory. The
    // file need not exist. A path longer than PATH_LENGTH - 1 characters is
    // never cut: it is logged once (naming its start), every read gives the
    // caller's default and nothing is written anywhere.
    explicit FILE_INI(const char* file_name);
    virtual ~FILE_INI() = default;

    int get_int(const char* section, const char* key, int def);
    // The value in this object's buffer, which the next call overwrites.
    const char* get_string(const char* section, const char* key, const char* def);
    // "Yes" in any case is true, a missing key `def`, any other text false
    // (the empty text included).
    BOOL get_bool(const char* section, const char* key, BOOL def);
    // `def` for a missing key; else the leading number of the text (0.0 for none).
    float get_float(const char* section, const char* key, float def);

    // The section, the key or the file are made when missing; a failed write is
    // logged, not reported.
    void write_string(const char* section, const char* key, const char* value);
    void write_bool(const char* section, const char* key, BOOL v);
    void write_float(const char* section, const char* key, float v);  // "%f"
    void write_int(const char* section, const char* key, int v);      // "%d"

    const char* get_path() const { return path_; }  // empty when it did not fit
    BOOL has_path() const { return path_[0] != 0; }

private:
    char path_[PATH_LENGTH];
    char result_[VALUE_LENGTH];
};
