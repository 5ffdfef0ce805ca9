#pragma once
// Files by the game's own path names. The game builds Windows-style paths
// ("Data\Meshes\HELI.MSH") and its data names files in any letter case; this is
// the one place where such a path becomes a Linux path: "\" turns into "/", and
// every component that does not exist as written is matched ignoring case.
// A write to a file that exists under another letter case reuses that file.
#include <cstdio>
#include <string>

namespace platform {

// The Linux path for a game path. Components that exist in another letter case
// are replaced by the name on disk; the rest stay as written.
std::string native_path(const char* path);

// fopen over a game path. "t" in the mode is dropped (text and binary are the same
// here; readers treat CR as white space). Null on failure.
FILE* fs_open(const char* path, const char* mode);

bool fs_exists(const char* path);       // a regular file that can be opened for reading
bool fs_is_folder(const char* path);
long fs_size(const char* path);         // 0 when it cannot be opened
bool fs_remove(const char* path);
bool fs_rename(const char* from, const char* to);  // replaces `to` atomically
bool fs_make_folder(const char* path);  // makes missing parents too; true when it exists afterwards

// Told of every file the program writes whole ("written", "not written"), opens
// to write from its start ("opened to write"), puts in place by renaming
// ("written by renaming", told with the new name) or removes ("removed"); appends
// (the log) are not told. Null for none. For the test mode's trace.
using FILE_WRITE_OBSERVER = void (*)(const char* path, const char* what);
void set_file_write_observer(FILE_WRITE_OBSERVER observer);

// A name beside `path` for a file written whole and then renamed over it: no
// other writer, in this process or another, gets the same name, so two writers
// of one file never write into each other's temporary file.
std::string fs_temp_name(const char* path);

// Writes `size` bytes to `path` through a new file beside it and a rename, so a
// crash or a full disk mid-write leaves the old file whole.
bool fs_write_whole_file(const char* path, const void* data, size_t size);
// Reads the whole file; false when it cannot be opened or read.
bool fs_read_whole_file(const char* path, std::string* out);

}  // namespace platform
