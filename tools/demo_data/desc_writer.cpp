/*
 * Builds a description file as a list of tokens, checks them on the way in, and writes the file
 * only when no fault was found. The calls for sections, labels and values append tokens and track
 * the open group, list, collection and event. commit settles what is still open, lets the tree
 * write the tokens through FILE_DESC and read them back in the same order, then registers the
 * files they name. A label must come before its values and announce how many follow.
 */
#include "desc_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo_checks.h"
#include "foundation/file_desc.h"
#include "foundation/names.h"
#include "world/level_pace_events.h"
#include "world/spawn_events.h"

namespace {

// What the reader gets back from a float the writer printed with `format`.
float printed(float v, const char* format)
{
    // Rounds v the way the text does: 0.123456 with "%.4f" becomes 0.1235. Comparing with this
    // instead of v keeps the lost digits from counting as a fault.
    char text[64];
    std::snprintf(text, sizeof text, format, double(v));
    return std::strtof(text, nullptr);
}

// NaN is unequal even to itself, so a NaN that was meant needs its own test.
bool same_float(float read, float meant) { return read == meant || (std::isnan(read) && std::isnan(meant)); }

// Words the events read into fields shorter than a name: the section, the
// label before the word and the longest word that fits.
struct FIELD {
    const char* section;
    const char* label;
    int longest;
};
// One less than each length leaves room for the terminator.
const FIELD FIELDS[] = {
    {"PLAYMUSIC", "File=", EVENT_MNGR::EV_PLAYMUSIC::FILE_LENGTH - 1},
    {"SET_POSIP_TO_ACTOR", "File=", EVENT_MNGR::EV_SET_POSIP_TO_ACTOR::FILE_LENGTH - 1},
};

std::string name_of(const std::string& rel)
{
    size_t cut = rel.find_last_of('\\');
    return cut == std::string::npos ? rel : rel.substr(cut + 1);
}

}  // namespace

// The scene flag is taken from rel_ because rel has been moved from, which requires rel_ to be
// declared before level_scene_. When it is set, object checks the ids of top-level objects.
DESC_WRITER::DESC_WRITER(DEMO_TREE* tree, std::string rel)
    : tree_(tree), rel_(std::move(rel)), level_scene_(str_equal(name_of(rel_).c_str(), "Level.DSC"))
{
}

// Keeps only the first fault, since later ones may be mere consequences. The calls go on
// regardless, and commit turns the fault into one line and no file.
void DESC_WRITER::refuse(const std::string& why)
{
    if (fault_.empty()) {
        fault_ = why;
    }
}

// Ends the values of the last label. One that announced 3 values and got 2 still has group_left_ =
// 1 here and is refused.
void DESC_WRITER::close_group()
{
    if (group_left_ > 0) {
        refuse("the label " + group_label_ + " has " + std::to_string(group_left_) +
               " value(s) fewer than it announced, so every later value shifts");
    }
    group_left_ = 0;
    group_label_.clear();
}

void DESC_WRITER::section(const char* name)
{
    close_group();
    if (in_list_) {
        refuse(std::string("the section [") + name + "] starts inside a keyword list that has no END");
    }
    std::string why;
    // why stays empty when the word itself passes, which is how the message tells brackets from a
    // bad word.
    if (!demo_checks::is_word(name, &why) || std::strpbrk(name, "[]")) {
        refuse("section " + std::string(name) + ": " + (why.empty() ? "brackets inside the name" : why));
    }
    section_ = name;
    event_.clear();
    push(TOKEN{OP::SECTION, name});
}

void DESC_WRITER::block(const char* name)
{
    close_group();
    std::string why;
    if (!demo_checks::is_word(name, &why) || std::strpbrk(name, "[]*")) {
        refuse("block " + std::string(name) + ": " + (why.empty() ? "brackets or stars inside the name" : why));
    }
    // Read by object, which checks ids only within this block.
    in_objects_ = str_equal(name, "OBJECTS");
    push(TOKEN{OP::BLOCK, name});
}

void DESC_WRITER::end_blocks()
{
    close_group();
    in_objects_ = false;
    push(TOKEN{OP::END_BLOCKS, "*END*"});
}

void DESC_WRITER::object(const char* keyword, const char* id)
{
    std::string why;
    if (level_scene_ && in_objects_ && depth_ == 0 && !demo_checks::is_level_object_id(id, &why)) {
        refuse(why);
    }
    section(keyword);
    label("Id=", 1);
    word(id);
}

void DESC_WRITER::begin_collection(const char* keyword, const char* id)
{
    object(keyword, id);
    // Raised after object has run, so the collection's own id is still checked as top-level while
    // the objects inside it are exempt.
    depth_++;
}

void DESC_WRITER::end_collection()
{
    if (depth_ == 0) {
        refuse("a collection is closed that was never opened");
    }
    // END goes out as a section of its own, so it also closes the last label's group and ends the
    // open event.
    section("END");
    depth_--;
}

void DESC_WRITER::label(const char* word, int values)
{
    close_group();
    if (in_list_) {
        refuse(std::string("the label ") + word + " stands inside a keyword list");
    }
    std::string why;
    if (!demo_checks::is_word(word, &why)) {
        refuse("label: " + why);
    }
    // An event's section begins with its name.
    name_next_ = !tokens_.empty() && tokens_.back().op == OP::SECTION && !std::strcmp(word, "Name=");
    // Pushed after the test above, which needs the section to be the last token; Name= must
    // therefore follow its section directly.
    push(TOKEN{OP::LABEL, word});
    group_label_ = word;
    // value counts this down. A label followed by a keyword list announces 0.
    group_left_ = values;
}

void DESC_WRITER::value(TOKEN t, int count)
{
    // List words belong to no announced count, so only their kind is checked.
    if (in_list_) {
        if (t.op != OP::WORD) {
            refuse("a keyword list holds words only");
        }
    } else if (group_left_ < count) {
        // Two cases meet here: too few places left, as when a vector follows a label for 1 value,
        // and none left at all.
        refuse(group_left_ > 0 ? "the label " + group_label_ + " has room for " + std::to_string(group_left_) +
                                     " value(s), not " + std::to_string(count)
                               : "a value (" + (t.text.empty() ? std::to_string(t.f[0]) : t.text) +
                                     ") without its label word" +
                                     (group_label_.empty() ? std::string() : " after " + group_label_) +
                                     ": the reader would take it as the next label and shift every value");
    } else {
        group_left_ -= count;
    }
    push(std::move(t));
}

void DESC_WRITER::integer(int v)
{
    std::string why;
    // group_label_ is the label this value belongs to, so the check applies to that one setting.
    if (str_equal(group_label_.c_str(), "PreCalcDistances=") && !demo_checks::precalc_distances_usable(v, &why)) {
        refuse(why);
    }
    // The text serves the messages only; write_token prints t.i.
    TOKEN t{OP::INT, std::to_string(v)};
    t.i = v;
    value(std::move(t), 1);
}

void DESC_WRITER::labelled(const char* word, float v)
{
    label(word, 1);
    number(v);
}

void DESC_WRITER::number(float v)
{
    TOKEN t{OP::FLOAT, ""};
    t.f[0] = v;
    value(std::move(t), 1);
}

void DESC_WRITER::number_long(float v)
{
    TOKEN t{OP::FLOAT_LONG, ""};
    t.f[0] = v;
    value(std::move(t), 1);
}

void DESC_WRITER::vector(const D3DXVECTOR3& v)
{
    TOKEN t{OP::VECTOR, ""};
    t.f[0] = v.x;
    t.f[1] = v.y;
    t.f[2] = v.z;
    // A vector fills three places, so a label for one vector announces 3.
    value(std::move(t), 3);
}

void DESC_WRITER::boolean(BOOL v)
{
    TOKEN t{OP::BOOL, v ? "Yes" : "No"};
    t.i = v ? 1 : 0;
    value(std::move(t), 1);
}

void DESC_WRITER::color(D3DCOLOR c)
{
    TOKEN t{OP::COLOR, ""};
    t.i = static_cast<int>(c);
    // A colour is one token but uses up four announced places.
    value(std::move(t), 4);
}

void DESC_WRITER::word(const char* w)
{
    std::string why;
    if (!demo_checks::is_word(w, &why)) {
        refuse(why);
    }
    if (in_list_ && FILE_DESC::is_end(w)) {
        refuse("the word END inside a keyword list ends it early");
    }
    // These limits apply to a single value after the label, not to list words, and come on top of
    // the 79 characters that is_word allows.
    for (const FIELD& f : FIELDS) {
        if (!in_list_ && str_equal(section_.c_str(), f.section) && group_label_ == f.label &&
            std::strlen(w) > size_t(f.longest)) {
            refuse("the file name \"" + std::string(w) + "\" of [" + f.section + "] has " +
                   std::to_string(std::strlen(w)) + " characters; the event's field holds " +
                   std::to_string(f.longest));
        }
    }
    // Only the first word after Name= names the event. events_ keeps the order of the sections,
    // which holder relies on.
    if (name_next_ && !in_list_) {
        event_ = w;
        events_.push_back(w);
        name_next_ = false;
    }
    TOKEN t{OP::WORD, w};
    t.own_line = in_list_;  // list words go one to a line, as the game's own lists
    value(std::move(t), 1);
}

void DESC_WRITER::grid_row(const char* row)
{
    if (!in_list_) {
        refuse("a grid row outside a list");
    }
    // END counts anywhere in the row, so "xENDx" is refused too. The call of word below adds the
    // rules for single words: no blanks and at most 79 characters.
    if (std::strstr(row, "END")) {
        refuse(std::string("the grid row \"") + row + "\" holds END, which ends the grid there");
    }
    word(row);
}

void DESC_WRITER::string(const char* text)
{
    std::string why;
    if (!demo_checks::is_string_text(text, &why)) {
        refuse(why);
    }
    value(TOKEN{OP::STRING, text}, 1);
}

void DESC_WRITER::file(int kind, const char* name, const char* level)
{
    word(name);
    // Kept here until commit has entered this file, so a refused file makes no demands on others.
    named_.push_back(tree_->data_path(kind, name, level));
}

void DESC_WRITER::matrix(const D3DXMATRIX& m)
{
    close_group();
    // No label call is needed before a matrix. The text is there for messages, and write_token
    // passes on only the floats.
    TOKEN t{OP::MATRIX, "Matrix="};
    std::memcpy(t.f, &m, sizeof t.f);
    push(std::move(t));
}

void DESC_WRITER::begin_list()
{
    // A list may begin only when the label before it has all its values, which a label with 0 has
    // at once.
    close_group();
    in_list_ = true;
}

void DESC_WRITER::end_list()
{
    if (!in_list_) {
        refuse("a keyword list is ended that was never begun");
    }
    in_list_ = false;
    push(TOKEN{OP::LIST_END, "END"});
}

void DESC_WRITER::holder(const char* label, const std::vector<std::string>& events)
{
    this->label(label, 0);
    begin_list();
    // With A and B in events_ and B open, the search covers A alone: A passes, while B itself or a
    // later C is refused. Outside an event the order is not checked.
    for (const std::string& e : events) {
        // The open event itself is the last one named, and not loaded yet either.
        if (!event_.empty() && std::find(events_.begin(), events_.end() - 1, e) == events_.end() - 1) {
            refuse("the holder of the event " + event_ + " names " + e +
                   ", whose section does not stand before it: the event manager would skip the name");
        }
        word(e.c_str());
    }
    end_list();
}

void DESC_WRITER::comment(const char* text)
{
    if (std::strpbrk(text, "[\"")) {
        refuse("a comment with '[' or '\"', which a reader would take as data");
    }
    push(TOKEN{OP::COMMENT, text});
}

// Turns one token into text. Blocks, quoted strings and comments are written raw, so their marks
// and spacing are settled here; the other kinds go through FILE_DESC's typed writers and have
// their counterparts in read_token.
void DESC_WRITER::write_token(FILE_DESC* f, const TOKEN& t) const
{
    switch (t.op) {
    case OP::SECTION: f->write_section(t.text.c_str()); break;
    case OP::BLOCK: f->write_raw(("\n\n[*" + t.text + "*]").c_str()); break;
    case OP::END_BLOCKS: f->write_raw("\n\n[*END*]\n"); break;
    case OP::LABEL: f->write_string(t.text.c_str(), TRUE); break;
    case OP::INT: f->write_int(t.i); break;
    case OP::FLOAT: f->write_float(t.f[0]); break;
    case OP::FLOAT_LONG: f->write_float_long(t.f[0]); break;
    case OP::VECTOR: f->write_vector(D3DXVECTOR3(t.f[0], t.f[1], t.f[2])); break;
    case OP::BOOL: f->write_bool(t.i); break;
    case OP::COLOR: f->write_color(static_cast<D3DCOLOR>(t.i)); break;
    case OP::WORD: f->write_string(t.text.c_str(), t.own_line ? TRUE : FALSE); break;
    case OP::STRING: f->write_raw(("\t\"" + t.text + "\"").c_str()); break;
    case OP::MATRIX: {
        D3DXMATRIX m;
        std::memcpy(&m, t.f, sizeof t.f);
        f->write_matrix(m);
        break;
    }
    case OP::LIST_END: f->write_string("END", TRUE); break;
    case OP::COMMENT: f->write_raw(t.text.c_str()); break;
    }
}

bool DESC_WRITER::read_token(FILE_DESC* f, const TOKEN& t, std::string* why) const
{
    char text[FILE_DESC::NAME_LENGTH] = "";
    // Sets the message and returns false, so a case can compare and fail in one line.
    auto differs = [&](const std::string& got) {
        *why = "where " + (t.text.empty() ? std::string("a number") : t.text) + " was written the reader gets " + got;
        return false;
    };
    switch (t.op) {
    case OP::SECTION:
        return f->read_section(text) && t.text == text ? true : differs(std::string("[") + text + "]");
    case OP::BLOCK:
        return f->read_next_block(text) && t.text == text ? true : differs(std::string("[*") + text + "*]");
    case OP::END_BLOCKS:
        // The closing mark is expected as a read_section that fails but still leaves the mark in
        // text.
        return !f->read_section(text) && str_equal(text, "*END*") ? true : differs(text);
    case OP::LABEL:
    case OP::WORD:
    case OP::LIST_END:
        // Labels, words and a list's END are all plain words to the reader, so one case serves
        // them; capitals must match.
        return f->read_word(text) && t.text == text ? true : differs(text);
    case OP::STRING:
        return f->read_string(text) && t.text == text ? true : differs(text);
    case OP::INT: {
        // Starts with every bit unlike the value meant, so a read that leaves v untouched does not
        // pass.
        int v = ~t.i;
        f->read_int(&v);
        return v == t.i ? true : differs(std::to_string(v));
    }
    case OP::BOOL: {
        BOOL v = !t.i;
        f->read_bool(&v);
        return (v ? 1 : 0) == t.i ? true : differs(v ? "Yes" : "No");
    }
    case OP::COLOR: {
        D3DCOLOR c = ~static_cast<D3DCOLOR>(t.i);
        f->read_color(&c);
        return c == static_cast<D3DCOLOR>(t.i) ? true : differs(std::to_string(c));
    }
    case OP::FLOAT:
    case OP::FLOAT_LONG: {
        // NaN equals no number, so an untouched v fails unless NaN itself was meant.
        float v = NAN;
        f->read_float(&v);
        // Four decimals are expected back from a short float and six from a long one. These
        // formats have to agree with what write_float and write_float_long print.
        return same_float(v, printed(t.f[0], t.op == OP::FLOAT ? "%.4f" : "%f")) ? true : differs(std::to_string(v));
    }
    case OP::VECTOR: {
        D3DXVECTOR3 v(NAN, NAN, NAN);
        f->read_vector(&v);
        const float got[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; k++) {
            if (!same_float(got[k], printed(t.f[k], "%f"))) return differs(std::to_string(got[k]));
        }
        return true;
    }
    case OP::MATRIX: {
        D3DXMATRIX m;
        f->read_matrix(&m);
        float got[16];
        std::memcpy(got, &m, sizeof got);
        for (int k = 0; k < 16; k++) {
            if (!same_float(got[k], printed(t.f[k], "%f"))) return differs(std::to_string(got[k]));
        }
        return true;
    }
    case OP::COMMENT:
        // Nothing is read for a comment; the token after it must still come back as meant.
        return true;
    }
    return true;
}

bool DESC_WRITER::read_back(const char* path, std::string* why) const
{
    FILE_DESC f;
    if (!f.open_read(path)) {
        *why = "it does not open";
        return false;
    }
    // Stops at the first difference, because the tokens after it could be read from the wrong
    // place.
    for (const TOKEN& t : tokens_) {
        if (!read_token(&f, t, why)) {
            return false;
        }
    }
    return true;
}

bool DESC_WRITER::commit(const DEMO_TREE::CHECK_FN& check)
{
    // The checks from here on cover what only the end can show: a short group, an open list and
    // open collections.
    close_group();
    if (in_list_) {
        refuse("a keyword list without its END");
    }
    if (depth_ != 0) {
        refuse(std::to_string(depth_) + " collection(s) without their END");
    }
    // Nothing has reached the tree yet, so a refused description leaves a file from an earlier run
    // as it was.
    if (!fault_.empty()) {
        return tree_->fail(rel_, fault_);
    }
    auto write = [this](const char* path) {
        FILE_DESC f;
        if (!f.open_write(path)) {
            return false;
        }
        for (const TOKEN& t : tokens_) {
            write_token(&f, t);
        }
        f.write_raw("\n");
        // A close that fails counts as a file not written, and add_file then drops the staging
        // file.
        return f.close() != FALSE;
    };
    auto read = [this, check](const char* path, std::string* why) {
        // The caller's check runs only on a file whose tokens all came back as meant.
        return read_back(path, why) && (!check || check(path, why));
    };
    if (!tree_->add_file(rel_, write, read)) {
        return false;
    }
    for (const std::string& named : named_) {
        tree_->expect_file(rel_, named);
    }
    return true;
}
