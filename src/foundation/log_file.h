#pragma once
// The append-only log "LogFile.TxT" in the working directory. The file is deleted
// at the first use in a run; each write opens, appends one line and closes, so
// the log survives a crash. A line that cannot be written is dropped.
// Writes are serialised: the loading thread logs too.
#include <cstdarg>

class LOGFILE {
public:
    static LOGFILE* get_instance();

    explicit LOGFILE(const char* file_name);
    virtual ~LOGFILE() = default;

    void write(const char* line);
    void write_joined(const char* a, const char* b);
    void write_int(const char* text, int n);
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* fmt, va_list args);

    const char* get_file_name() const { return file_name_; }

    // Tests point the log somewhere else; the old file there is deleted.
    static void redirect_for_tests(const char* file_name);

private:
    void append(const char* a, const char* b, const char* c);
    char file_name_[256];
};

// Shorthand used all over the code.
void log_line(const char* line);
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
