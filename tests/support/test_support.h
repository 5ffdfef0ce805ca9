#pragma once
// Helpers every test program may use.
#include <set>
#include <string>

namespace kt_test {

// The exit code of a test program whose process was ended with code 0 while a
// test ran (a fatal error's end): the test must not count as passed.
constexpr int EXIT_INSIDE_TEST = 70;

// Makes sure an X display is there: when DISPLAY is unset, starts a private Xvfb
// (stopped when the test program ends) and sets DISPLAY. Returns false when no
// display can be had; such tests fail, they are never skipped.
bool ensure_display();
// A private Xvfb of its own whose one screen is width x height, whatever DISPLAY
// said (a game that asks for that full-screen mode gets it there); DISPLAY then
// names it. Once per process; false when it cannot be had.
bool start_private_display(int width, int height);

// A fresh empty folder under the system's temporary folder, removed when the test
// program ends. The working directory is not changed.
std::string make_temp_folder(const char* tag);
// A fresh folder whose path has exactly `length` characters (made below a fresh
// temporary folder, in components of at most 100 characters); empty when the
// temporary folder's own path is longer.
std::string make_temp_folder_of_length(const char* tag, size_t length);

// Runs `fn` with the working directory set to `folder`, restoring it afterwards.
struct SCOPED_CWD {
    explicit SCOPED_CWD(const std::string& folder);
    ~SCOPED_CWD();
    std::string previous;
};

// Whole-file helpers for fixtures.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// The names of the entries of a folder (not its subfolders' entries).
std::set<std::string> folder_entries(const std::string& folder);

}  // namespace kt_test
