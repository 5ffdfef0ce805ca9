#pragma once
// One descriptor file of the demo tree, written through the engine's FILE_DESC
// writers. It refuses the traps of the format as they are made, before anything
// is written:
// - every value group follows a label word that says how many values it has, so
//   a missing label (which would shift every later value) or a missing value is
//   caught where it happens;
// - words are single words without quotes, names fit 79 characters, strings hold
//   no quote, keyword lists hold no "END" of their own;
// - "PreCalcDistances=" is at least 1;
// - a file name fits the field of the event that reads it (47 characters for
//   "PLAYMUSIC", 99 for "SET_POSIP_TO_ACTOR");
// - a holder inside an event names only events whose sections stand before
//   it: the event manager loads such a holder while it reads its section, so
//   a later name would be skipped;
// - the top-level objects of a "Level.DSC" carry the prefix "LvL_" or "Bg_";
// - every file a value names is entered as expected, and the tree checks at the
//   end that it is there.
// On commit the tree reads the file back through FILE_DESC token by token and
// compares every value with what was meant, then runs the kind's own check.
//
//   DESC_WRITER d(&tree, tree.data_path(PATH_INTERFACE::OTHER, "Smoke.txt"));
//   d.section("PARTICLE");
//   d.label("Texture=", 1);
//   d.file(PATH_INTERFACE::TEXTURES, "Smoke.tga");
//   d.label("Size=", 2);
//   d.number(1.5f);
//   d.number(4.0f);
//   d.commit(check);
#include <string>
#include <vector>

#include "demo_tree.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

class FILE_DESC;

class DESC_WRITER {
public:
    DESC_WRITER(DEMO_TREE* tree, std::string rel);

    void section(const char* name);        // "[name]"
    void block(const char* name);          // "[*name*]"
    void end_blocks();                     // "[*END*]": ends a sequence of sections
    // A scene object: its keyword section, "Id=" and the id. Collections are
    // closed by end_collection ("[END]").
    void object(const char* keyword, const char* id);
    void begin_collection(const char* keyword, const char* id);
    void end_collection();

    // Opens a value group of `values` values (a vector counts 3, a colour 4).
    void label(const char* word, int values);
    // A label with its one number: label(word, 1) and number(v).
    void labelled(const char* word, float v);
    void integer(int v);                   // "%d"
    void number(float v);                  // "%.4f"
    void number_long(float v);             // "%f"
    void vector(const D3DXVECTOR3& v);     // three "%f"
    void boolean(BOOL v);                  // "Yes" / "No"
    void color(D3DCOLOR c);                // R G B A
    void word(const char* w);
    void string(const char* text);         // in double quotes
    // A word naming a file of the tree, which must be there when the run ends.
    void file(int kind, const char* name, const char* level = nullptr);
    // Four "Matrix=" rows; a group of its own, outside any label.
    void matrix(const D3DXMATRIX& m);
    // A keyword list: words without labels up to the "END" that end_list writes.
    void begin_list();
    void end_list();
    // An event holder: the label, then the event names and "END". Inside an
    // event's section (one whose "Name=" was given) each name must belong to
    // an event written before that section.
    void holder(const char* label, const std::vector<std::string>& events);
    // One row of a grid read line by line (the waves of "Enemies.txt"), inside
    // a list: a single word on a line of its own. Such a grid ends at the first
    // line holding the capital letters "END" anywhere, so a row holding them
    // (codes E, N and D side by side) is refused.
    void grid_row(const char* row);
    // Refuses the file for a fault only its kind knows (a count past a
    // loader's bound); the first fault is the one reported.
    void refuse_value(const std::string& why) { refuse(why); }
    // Free text the readers skip: it may hold neither '[' nor '"'.
    void comment(const char* text);

    // Writes the file into the tree unless a trap was met (then the first fault
    // is reported and nothing is written). `check` is the kind's own read-back,
    // after the token check; null for none.
    bool commit(const DEMO_TREE::CHECK_FN& check = nullptr);

    const std::string& get_path() const { return rel_; }
    // The first trap met, empty while there is none.
    const std::string& get_fault() const { return fault_; }

private:
    enum class OP { SECTION, BLOCK, END_BLOCKS, LABEL, INT, FLOAT, FLOAT_LONG, VECTOR, BOOL, COLOR, WORD, STRING,
                    MATRIX, LIST_END, COMMENT };
    struct TOKEN {
        OP op;
        std::string text;
        int i = 0;
        float f[16] = {};
        bool own_line = false;
    };

    // A value may come: a label has room for it, or a list is open.
    void value(TOKEN t, int count);
    void close_group();
    void refuse(const std::string& why);
    void push(TOKEN t) { tokens_.push_back(std::move(t)); }
    void write_token(FILE_DESC* file, const TOKEN& t) const;
    bool read_token(FILE_DESC* file, const TOKEN& t, std::string* why) const;
    bool read_back(const char* path, std::string* why) const;

    DEMO_TREE* tree_;
    std::string rel_;
    bool level_scene_;        // a "Level.DSC": top-level objects need their prefix
    std::vector<TOKEN> tokens_;
    std::vector<std::string> named_;  // relative paths of the files it names
    std::string fault_;
    std::string group_label_;
    int group_left_ = 0;      // values the open label still wants
    bool in_list_ = false;
    int depth_ = 0;           // open collections
    bool in_objects_ = false; // inside the block "OBJECTS"
    std::string section_;     // the open section
    std::string event_;       // the event whose section is open; empty outside events
    bool name_next_ = false;  // the next word is the open section's event name
    std::vector<std::string> events_;  // the events named so far, in file order
};
