#pragma once
// Profile (INI) files with the semantics the game's settings were made for:
// "[Section]" lines and "Key=Value" lines, sections and keys compared ignoring
// case, values trimmed and taken out of one pair of surrounding quotes.
// The first section and the first key of a name count; other lines are kept
// but never read.
//
// Every call reads the file anew, so two programs may share it. Writes keep
// every byte of the file but the value they replace (line endings included) and
// go through a new file beside it and a rename: a crash or a full disk mid-write
// leaves the old settings whole.
namespace platform {

// Copies the value into `out` (cut to size - 1 characters) and returns its
// length. A missing file, section or key gives `def` (null as "", its trailing
// blanks dropped); a key that is present with nothing after "=" gives "".
int profile_get_string(const char* section, const char* key, const char* def, char* out, int size,
                       const char* path);

// The leading decimal integer of the value (0 when it has none); `def` when the
// key is missing or its value is empty.
int profile_get_int(const char* section, const char* key, int def, const char* path);

// Replaces the value of the key's line, or adds the key at the end of its section,
// or the section at the end of the file, or makes the file. The value is written
// as given, leading blanks included, up to its first line break. False (and one
// log line) when the file cannot be written or a name would break the file's lines.
bool profile_write_string(const char* section, const char* key, const char* value, const char* path);

}  // namespace platform
