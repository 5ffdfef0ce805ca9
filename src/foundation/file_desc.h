#pragma once
// The one reader and writer of the text descriptor format that nearly every data
// file uses. The format has no schema: each object type reads its values in a
// fixed order, and the label words in front of values are read and dropped.
//
// Tokens are separated by white space (blank, tab, LF, CR, VT, FF). Sections are
// "[NAME]" (white space inside left out), blocks "[*NAME*]", strings are text
// between double quotes with no escapes, booleans the word "Yes" in any case,
// keyword lists end with "END". Numbers are read in the C locale by the reader's
// own scanner: sign, digits, decimal point, exponent; never "inf", "nan" or hex.
// A token that is not a number where one is expected is left unread.
//
// Every read is bounded by the caller's buffer: a longer word, name or string is
// cut to size - 1 characters and the rest of it is consumed. The sizes default to
// what the callers' buffers hold; callers with smaller buffers pass their size.
// Writers print in the C locale whatever the locale of the process.
#include "foundation/file_bin.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FILE_DESC {
public:
    static constexpr int NAME_LENGTH = 260;        // words, section names, strings
    static constexpr int BLOCK_NAME_LENGTH = 100;  // block names
    static constexpr int LINE_LENGTH = 1024;       // read_line

    FILE_DESC() = default;
    FILE_DESC(const FILE_DESC&) = delete;
    FILE_DESC& operator=(const FILE_DESC&) = delete;
    virtual ~FILE_DESC();

    // Each closes a file still open first. open_write empties an existing file.
    BOOL open_read(const char* path);
    BOOL open_write(const char* path);
    BOOL close();
    BOOL is_open() const { return file_.is_open(); }

    void seek(long pos);  // absolute byte position
    long tell() const;    // 0 when no file is open
    // Bytes from the read position to the end of the file (0 when writing or
    // closed): readers of a count that sizes a buffer bound it by this.
    long bytes_left() const;
    // Nothing but white space is left to read (that white space is skipped, as
    // every reader would). True when writing or closed: readers of a block that
    // may be missing ask this before logging a fault for each of its items.
    BOOL at_end();

    // Skips past the next '[' and reads the name up to ']'. False at the end of
    // the file and for "*END*" (any case; `name` then holds it). A block header
    // read this way gives its name with the stars.
    BOOL read_section(char* name, int size = NAME_LENGTH);
    // Skips to the next "[*" and reads the name up to the next '*' (without it),
    // then drops the closing character. False at the end of the file.
    BOOL read_next_block(char* name, int size = BLOCK_NAME_LENGTH);
    // Reads block headers until one named `name` (any case); the position is then
    // just after it. False at the end of the file.
    BOOL find_block(const char* name, BOOL from_start);
    BOOL find_objects_block() { return find_block("OBJECTS", TRUE); }
    static BOOL is_end(const char* word);

    // Always true; at the end of the file or before a non-number the value is kept.
    BOOL read_int(int* v);
    // False only when the file ends before any character of a number.
    BOOL read_float(float* v);
    // The next run of non-white-space characters; false at the end of the file,
    // the buffer then unchanged.
    BOOL read_word(char* out, int size = NAME_LENGTH);
    BOOL read_bool(BOOL* v);            // always true; false unless "Yes"
    BOOL read_vector(D3DXVECTOR3* v);   // always true
    BOOL read_color(D3DCOLOR* c);       // R G B A integers; always true
    BOOL read_byte(BYTE* v);            // low 8 bits of an integer; always true
    BOOL read_matrix(D3DXMATRIX* m);    // four rows: a label and four numbers; always true
    // Skips past the next '"' and copies up to the closing one. At the end of the
    // file before the opening quote `out` is "NF"; inside the string it holds what
    // was read. In both cases the result is false and the position goes back one
    // character.
    BOOL read_string(char* out, int size = NAME_LENGTH);
    // The rest of the line, its LF included and a CR before it dropped; a longer
    // line continues at the next call. False at the end of the file.
    BOOL read_line(char* buf, int size = LINE_LENGTH);

    // Writers put down only what they show; the caller composes the lines.
    // They answer true and do nothing without an open file.
    BOOL write_section(const char* name);               // "\n\n\n[name]"
    BOOL write_string(const char* text, BOOL new_line); // "\n\ttext" or "\ttext", no quotes
    BOOL write_int(int v);                              // "\t%d"
    BOOL write_float(float v);                          // "\t%.4f"
    BOOL write_float_long(float v);                     // "\t%f"
    BOOL write_vector(const D3DXVECTOR3& v);            // three write_float_long
    BOOL write_bool(BOOL v);                            // "\tYes" / "\tNo"
    BOOL write_byte(BYTE v);
    BOOL write_color(D3DCOLOR c);                       // "\t%d" for R, G, B, A
    BOOL write_matrix(const D3DXMATRIX& m);             // four "\n\tMatrix=\t\t" rows of "\t%f "
    BOOL write_raw(const char* text);

private:
    // The read buffer: bytes [cur_, end_) are the file from buffer_pos_ + cur_ on.
    static constexpr int BUFFER_SIZE = 1 << 16;
    // A number token longer than this is no number (it stays unread).
    static constexpr int MAX_NUMBER = 1024;

    int peek();          // the next byte, or -1 at the end of the file
    int get();
    bool fill(int want); // makes at least `want` bytes available if the file has them
    int skip_white();    // the first byte after white space, not consumed; -1 at the end
    bool skip_past(char c);
    // The characters up to `stop` (consumed) without white space; false at the end.
    bool collect_name(char stop, char* name, int size);
    int scan_number(bool allow_fraction);  // length of the number at cur_, 0 when none
    // Consumes the number after white space: its length (0 for none, left unread),
    // -1 at the end of the file.
    int take_number(bool allow_fraction, const char** text);
    void put(const char* text, int length);
    void put_float(float v, int decimals, const char* after);

    FILE_BIN file_;
    bool writing_ = false;
    char* buffer_ = nullptr;
    int cur_ = 0;
    int end_ = 0;
    long buffer_pos_ = 0;
    long file_size_ = 0;  // of the file open for reading
    bool at_eof_ = false;
};
