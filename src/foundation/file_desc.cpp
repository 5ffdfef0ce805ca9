/*
 * Reads and writes text descriptor files made of [section] and [*block*] headings followed by
 * values separated by white space. Reading works on a window of the file: buffer_ holds end_ bytes
 * starting at file offset buffer_pos_, and cur_ is the next one to take. The read calls refill
 * that window through fill, while the write calls pass through put straight to the stream. An
 * object is open for reading or for writing, not both: buffer_ exists only for reading and
 * writing_ is set only for writing, and close resets both.
 */
#include "foundation/file_desc.h"

#include <charconv>
#include <cstring>

#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "foundation/number_text.h"

namespace {

struct WHITE_TABLE {
    bool is[256] = {};
    WHITE_TABLE()
    {
        for (const char* c = " \t\n\r\v\f"; *c; ++c) {
            is[static_cast<unsigned char>(*c)] = true;
        }
    }
};
const WHITE_TABLE g_white;

// The end mark -1 is not white, and the range check keeps it from indexing the table.
inline bool is_white(int c) { return c >= 0 && g_white.is[c]; }

// Stores `c` when there is room for it and the terminator; the rest is dropped.
inline void store(char* out, int size, int* n, char c)
{
    // n never passes size - 1, so callers can always write the terminator at out[n].
    if (*n < size - 1) {
        out[(*n)++] = c;
    }
}

}  // namespace

FILE_DESC::~FILE_DESC()
{
    close();
}

BOOL FILE_DESC::open_read(const char* path)
{
    close();
    if (!file_.open(path, "rt")) {
        log_printf("cannot open descriptor file %s", path ? path : "(null)");
        return FALSE;
    }
    buffer_ = NEW char[BUFFER_SIZE];
    if (!buffer_) {
        log_printf("no memory to read descriptor file %s", path);
        file_.close();
        return FALSE;
    }
    FILE* f = file_.get_file();
    if (std::fseek(f, 0, SEEK_END) == 0) {
        // If the size cannot be found it stays 0, and bytes_left then answers 0 although reading
        // still works.
        file_size_ = std::ftell(f);
    }
    // The window starts out empty at offset 0, so the stream must stand there as well.
    std::fseek(f, 0, SEEK_SET);
    return TRUE;
}

BOOL FILE_DESC::open_write(const char* path)
{
    close();
    if (!file_.open(path, "wt")) {
        log_printf("cannot write descriptor file %s", path ? path : "(null)");
        return FALSE;
    }
    writing_ = true;
    return TRUE;
}

BOOL FILE_DESC::close()
{
    // Both open calls come through here first, so every field must return to its closed state; a
    // leftover at_eof_ would stop the next file from being read.
    delete[] buffer_;
    buffer_ = nullptr;
    cur_ = end_ = 0;
    buffer_pos_ = 0;
    file_size_ = 0;
    at_eof_ = false;
    writing_ = false;
    return file_.close();
}

void FILE_DESC::seek(long pos)
{
    if (!file_.is_open() || pos < 0) {
        return;
    }
    if (writing_) {
        std::fseek(file_.get_file(), pos, SEEK_SET);
        return;
    }
    // A target inside the window, its end included, only moves the cursor. With buffer_pos_ 1000
    // and end_ 500, seek(1500) sets cur_ to 500 and touches no file.
    if (pos >= buffer_pos_ && pos <= buffer_pos_ + end_) {
        cur_ = static_cast<int>(pos - buffer_pos_);
        return;
    }
    if (std::fseek(file_.get_file(), pos, SEEK_SET) == 0) {
        // The stream has moved, so the old bytes no longer match and the window is emptied. If the
        // seek fails, window and position stay as they were.
        buffer_pos_ = pos;
        cur_ = end_ = 0;
        at_eof_ = false;
    }
}

long FILE_DESC::tell() const
{
    if (!file_.is_open()) {
        return 0;
    }
    return writing_ ? std::ftell(file_.get_file()) : buffer_pos_ + cur_;
}

BOOL FILE_DESC::at_end()
{
    if (!file_.is_open() || writing_) {
        return TRUE;
    }
    // Looking for the next value consumes the white space before it, so this call can move the
    // position.
    return skip_white() < 0 ? TRUE : FALSE;
}

long FILE_DESC::bytes_left() const
{
    if (!file_.is_open() || writing_) {
        return 0;
    }
    const long left = file_size_ - tell();
    return left > 0 ? left : 0;
}

// Tries to make at least `want` unread bytes available from cur_; want must not exceed
// BUFFER_SIZE. On false, the fewer bytes left before the end of the file are still there to read.
// A refill can move the contents, so pointers into buffer_ do not survive it.
bool FILE_DESC::fill(int want)
{
    if (end_ - cur_ >= want) {
        return true;
    }
    if (!buffer_ || at_eof_) {
        return end_ - cur_ >= want;
    }
    if (cur_ > 0) {
        std::memmove(buffer_, buffer_ + cur_, static_cast<size_t>(end_ - cur_));
        // Moves the window start by as much as cur_ drops, so tell() gives the same answer. With
        // cur_ 90 and end_ 100, ten bytes go to the front and buffer_pos_ grows by 90.
        buffer_pos_ += cur_;
        end_ -= cur_;
        cur_ = 0;
    }
    while (end_ < want && !at_eof_) {
        size_t got = std::fread(buffer_ + end_, 1, static_cast<size_t>(BUFFER_SIZE - end_), file_.get_file());
        // A short read is not taken as the end; only a read of nothing is.
        if (got == 0) {
            at_eof_ = true;
        }
        end_ += static_cast<int>(got);
    }
    return end_ >= want;
}

inline int FILE_DESC::peek()
{
    if (cur_ < end_ || fill(1)) {
        // The cast keeps a byte such as 0xFF at 255, apart from the -1 that means the end.
        return static_cast<unsigned char>(buffer_[cur_]);
    }
    return -1;
}

inline int FILE_DESC::get()
{
    if (cur_ < end_ || fill(1)) {
        return static_cast<unsigned char>(buffer_[cur_++]);
    }
    return -1;
}

int FILE_DESC::skip_white()
{
    for (;;) {
        while (cur_ < end_) {
            unsigned char c = static_cast<unsigned char>(buffer_[cur_]);
            if (!g_white.is[c]) {
                return c;
            }
            ++cur_;
        }
        if (!fill(1)) {
            return -1;
        }
    }
}

bool FILE_DESC::skip_past(char c)
{
    for (;;) {
        if (cur_ >= end_ && !fill(1)) {
            return false;
        }
        const void* hit = std::memchr(buffer_ + cur_, c, static_cast<size_t>(end_ - cur_));
        if (hit) {
            cur_ = static_cast<int>(static_cast<const char*>(hit) - buffer_) + 1;
            return true;
        }
        // No hit in this window: all of it is dropped so that fill loads the next part. A single
        // character cannot straddle two windows.
        cur_ = end_;
    }
}

int FILE_DESC::scan_number(bool allow_fraction)
{
    // One character beyond the limit is requested so that a number that is too long shows up as
    // such and counts as no number. Near the end of the file fewer will do, hence the ignored
    // result.
    fill(MAX_NUMBER + 1);
    int avail = end_ - cur_ < MAX_NUMBER + 1 ? end_ - cur_ : MAX_NUMBER + 1;
    int n = scan_decimal(buffer_ + cur_, avail, allow_fraction);
    return n > MAX_NUMBER ? 0 : n;
}

// Takes characters up to and including `stop`, leaving out white space even inside the name: "[ My
// Name ]" gives "MyName". A name too long for the buffer is cut but still consumed to its end.
bool FILE_DESC::collect_name(char stop, char* name, int size)
{
    int n = 0;
    int c;
    while ((c = get()) != stop) {
        if (c < 0) {
            name[n] = 0;
            return false;
        }
        if (!is_white(c)) {
            store(name, size, &n, static_cast<char>(c));
        }
    }
    name[n] = 0;
    return true;
}

BOOL FILE_DESC::read_section(char* name, int size)
{
    if (!name || size < 1 || !buffer_ || !skip_past('[')) {
        return FALSE;
    }
    // The heading [*END*] closes the list of sections and is reported like the end of the file.
    return collect_name(']', name, size) && !str_equal(name, "*END*");
}

BOOL FILE_DESC::read_next_block(char* name, int size)
{
    if (!name || size < 1 || !buffer_) {
        return FALSE;
    }
    do {
        // Plain sections are passed over: in "[A] 1 [*B*]" the first '[' is followed by 'A', so
        // the search goes on and B is returned. At the end of the file peek gives -1 and the next
        // skip_past ends the loop.
        if (!skip_past('[')) {
            return FALSE;
        }
    } while (peek() != '*');
    get();
    if (!collect_name('*', name, size)) {
        return FALSE;
    }
    get();  // the closing ']'
    return TRUE;
}

BOOL FILE_DESC::find_block(const char* name, BOOL from_start)
{
    if (!buffer_ || !name) {
        return FALSE;
    }
    // Without from_start only the text after the cursor is searched. A hit leaves the cursor just
    // behind the heading, a miss at the end of the file.
    if (from_start) {
        seek(0);
    }
    char found[BLOCK_NAME_LENGTH];
    while (read_next_block(found, sizeof found)) {
        if (str_equal(found, name)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL FILE_DESC::is_end(const char* word)
{
    return word && str_equal(word, "END");
}

// Answers the number's length, 0 when the next text is not a number, or -1 at the end of the data.
// On 0 that text is not consumed, so the next read meets it again. `text` is set only when the
// answer is not -1.
int FILE_DESC::take_number(bool allow_fraction, const char** text)
{
    if (!buffer_ || skip_white() < 0) {
        return -1;
    }
    int n = scan_number(allow_fraction);
    *text = buffer_ + cur_;  // stays valid: consuming does not refill the buffer
    cur_ += n;
    return n;
}

BOOL FILE_DESC::read_int(int* v)
{
    const char* text;
    int n = take_number(false, &text);
    if (n > 0 && v) {
        *v = decimal_to_int(text, n);
    }
    return TRUE;
}

BOOL FILE_DESC::read_float(float* v)
{
    const char* text;
    int n = take_number(true, &text);
    if (n > 0 && v) {
        *v = decimal_to_float(text, n);
    }
    // False only when no data is left; text that is not a number leaves *v alone and still answers
    // true.
    return n >= 0;
}

BOOL FILE_DESC::read_word(char* out, int size)
{
    if (!out || size < 1 || !buffer_ || skip_white() < 0) {
        return FALSE;
    }
    int n = 0;
    for (;;) {
        while (cur_ < end_) {
            char c = buffer_[cur_];
            // The white space that ends the word stays unread. A word may run across a refill,
            // since n and `out` live outside the window.
            if (g_white.is[static_cast<unsigned char>(c)]) {
                out[n] = 0;
                return TRUE;
            }
            store(out, size, &n, c);
            ++cur_;
        }
        if (!fill(1)) {
            out[n] = 0;
            return TRUE;
        }
    }
}

BOOL FILE_DESC::read_bool(BOOL* v)
{
    char word[100];
    // Anything but Yes reads as false, a missing word included.
    BOOL yes = read_word(word, sizeof word) && str_equal(word, "Yes");
    if (v) {
        *v = yes;
    }
    return TRUE;
}

BOOL FILE_DESC::read_vector(D3DXVECTOR3* v)
{
    if (v) {
        read_float(&v->x);
        read_float(&v->y);
        read_float(&v->z);
    }
    return TRUE;
}

BOOL FILE_DESC::read_color(D3DCOLOR* c)
{
    if (!c) {
        return TRUE;
    }
    // A component that cannot be read keeps its old value.
    int r = static_cast<int>((*c >> 16) & 0xFF);
    int g = static_cast<int>((*c >> 8) & 0xFF);
    int b = static_cast<int>(*c & 0xFF);
    int a = static_cast<int>((*c >> 24) & 0xFF);
    // The file order is red, green, blue, alpha, while the packed value has alpha on top: "255 128
    // 0 255" becomes 0xFFFF8000.
    read_int(&r);
    read_int(&g);
    read_int(&b);
    read_int(&a);
    *c = (static_cast<DWORD>(a) & 0xFF) << 24 | (static_cast<DWORD>(r) & 0xFF) << 16 |
         (static_cast<DWORD>(g) & 0xFF) << 8 | (static_cast<DWORD>(b) & 0xFF);
    return TRUE;
}

BOOL FILE_DESC::read_byte(BYTE* v)
{
    if (v) {
        int value = *v;  // kept when no integer can be read
        // Only the low eight bits are kept, so 300 is stored as 44.
        read_int(&value);
        *v = static_cast<BYTE>(value & 0xFF);
    }
    return TRUE;
}

BOOL FILE_DESC::read_matrix(D3DXMATRIX* m)
{
    if (!m) {
        return TRUE;
    }
    for (auto& row : m->m) {
        char label[NAME_LENGTH];
        // Each row starts with a label such as the "Matrix=" of write_matrix; it is read to get
        // past it and not checked.
        read_word(label, sizeof label);
        for (float& cell : row) {
            read_float(&cell);
        }
    }
    return TRUE;
}

BOOL FILE_DESC::read_string(char* out, int size)
{
    if (!out || size < 1 || !buffer_) {
        return FALSE;
    }
    int n = 0;
    bool opened = skip_past('"');
    if (opened) {
        for (;;) {
            int c = get();
            if (c == '"') {
                out[n] = 0;
                return TRUE;
            }
            if (c < 0) {
                break;
            }
            if (c == '\r' && peek() == '\n') {
                continue;  // the line break reads as in text mode
            }
            store(out, size, &n, static_cast<char>(c));
        }
    } else {
        // With no opening quote in the rest of the file, the output is "NF", cut to the buffer. A
        // string without a closing quote keeps the text read so far; both cases answer false.
        for (const char* nf = "NF"; *nf; ++nf) {
            store(out, size, &n, *nf);
        }
    }
    out[n] = 0;
    // Step back one character from the end so the end-of-file state clears.
    long pos = tell();
    seek(pos > 0 ? pos - 1 : 0);
    return FALSE;
}

BOOL FILE_DESC::read_line(char* buf, int size)
{
    if (!buf || size < 2 || !buffer_ || peek() < 0) {
        if (buf && size == 1) {
            buf[0] = 0;
        }
        return FALSE;
    }
    int n = 0;
    // The '\n' is stored with the line. A line longer than size - 1 is not dropped; the next call
    // goes on with the rest.
    while (n < size - 1) {
        int c = get();
        if (c < 0) {
            break;
        }
        if (c == '\r' && peek() == '\n') {
            continue;
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buf[n] = 0;
    return TRUE;
}

void FILE_DESC::put(const char* text, int length)
{
    // Outside write mode nothing is written, yet the write calls still answer true.
    if (writing_ && length > 0) {
        std::fwrite(text, 1, static_cast<size_t>(length), file_.get_file());
    }
}

void FILE_DESC::put_float(float v, int decimals, const char* after)
{
    char text[80];
    text[0] = '\t';
    char* end = text + 1 + format_float(text + 1, v, decimals);
    // The text has no terminator, as put takes a length; the bound keeps `after` inside the array.
    for (; *after && end < text + sizeof text; ++after) {
        *end++ = *after;
    }
    put(text, static_cast<int>(end - text));
}

BOOL FILE_DESC::write_section(const char* name)
{
    put("\n\n\n[", 4);
    write_raw(name);
    put("]", 1);
    return TRUE;
}

BOOL FILE_DESC::write_string(const char* text, BOOL new_line)
{
    if (new_line) {
        put("\n\t", 2);
    } else {
        put("\t", 1);
    }
    // No quotes are added, so read_string finds this text only if the caller put them in it.
    write_raw(text);
    return TRUE;
}

BOOL FILE_DESC::write_int(int v)
{
    char text[16];
    text[0] = '\t';
    // The longest int, -2147483648, takes 11 characters, which with the tab fits in 16.
    auto result = std::to_chars(text + 1, text + sizeof text, v);
    put(text, static_cast<int>(result.ptr - text));
    return TRUE;
}

BOOL FILE_DESC::write_float(float v)
{
    put_float(v, 4, "");
    return TRUE;
}

BOOL FILE_DESC::write_float_long(float v)
{
    put_float(v, 6, "");
    return TRUE;
}

BOOL FILE_DESC::write_vector(const D3DXVECTOR3& v)
{
    write_float_long(v.x);
    write_float_long(v.y);
    write_float_long(v.z);
    return TRUE;
}

BOOL FILE_DESC::write_bool(BOOL v)
{
    if (v) {
        put("\tYes", 4);
    } else {
        put("\tNo", 3);
    }
    return TRUE;
}

BOOL FILE_DESC::write_byte(BYTE v)
{
    return write_int(v);
}

BOOL FILE_DESC::write_color(D3DCOLOR c)
{
    // Same component order as read_color expects.
    write_int(static_cast<int>((c >> 16) & 0xFF));
    write_int(static_cast<int>((c >> 8) & 0xFF));
    write_int(static_cast<int>(c & 0xFF));
    write_int(static_cast<int>((c >> 24) & 0xFF));
    return TRUE;
}

BOOL FILE_DESC::write_matrix(const D3DXMATRIX& m)
{
    for (const auto& row : m.m) {
        // The label contains no white space, so the single read_word in read_matrix takes all of
        // it.
        put("\n\tMatrix=\t\t", 11);
        for (float cell : row) {
            put_float(cell, 6, " ");
        }
    }
    return TRUE;
}

BOOL FILE_DESC::write_raw(const char* text)
{
    if (text) {
        put(text, static_cast<int>(std::strlen(text)));
    }
    return TRUE;
}
