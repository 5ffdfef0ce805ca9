#pragma once
// Paths of the data tree by folder kind. Loaders never build paths themselves:
// they ask a PATH_INTERFACE for a file name in a folder kind. The level object
// owns one and sets its roots and the level name before each level.
// Paths keep the game's backslashes; the file layer translates them.
#include <string>

#include "foundation/buffers.h"
#include "foundation/fixed_string.h"
#include "platform/win_types.h"

class PATH_INTERFACE {
public:
    // Folder kinds 0-9 are fixed folders of the data tree, 10-12 the folders of
    // the level being played.
    enum KIND {
        MESHES = 0, TEXTURES, SOUNDS, OTHER, LANDSCAPE_ENEMIES, DYNAMIC_ENEMIES, SHOTS, BONI, MENUS, COCKPIT,
        LEVEL, LEVEL_TILES, LEVEL_PLAYER,
        KIND_COUNT
    };
    static constexpr int FOLDER_LENGTH = 40;
    static constexpr int PATH_LENGTH = 256;
    // The longest level name whose folders still fit a table entry
    // ("Levels\<name>\Player\" is the longest).
    static constexpr int MAX_LEVEL_NAME = FOLDER_LENGTH - 1 - 15;

    PATH_INTERFACE() = default;
    PATH_INTERFACE(const PATH_INTERFACE&) = delete;
    PATH_INTERFACE& operator=(const PATH_INTERFACE&) = delete;

    // True when the file opens for reading; the path is used as it is.
    virtual BOOL file_exists(const char* path);
    // root + folder + name (root + name for a null folder) in the result buffer.
    // A path longer than PATH_LENGTH - 1 characters, or one under a root that
    // did not fit, is never built: the answer is the empty text (which opens
    // nothing), with one log line naming the start of the path.
    virtual const char* make_path(const char* folder, const char* name);
    // Appends a backslash to a text that is not empty and does not end in one;
    // `path` must have room for it.
    virtual void add_backslash(char* path);
    // Makes the table of 13 kinds when it has not got them and sets kinds 0-9;
    // the level kinds keep their text when the table was there.
    virtual void init_sub_folders();
    virtual ~PATH_INTERFACE();
    // Both roots := the folder two levels above the program file (X\bin\game.exe
    // gives X).
    virtual void set_root_from_file(const char* file_path);
    // This system keeps no registry: both roots stay as they were.
    virtual void set_root_from_registry(const char* key, const char* root_value, const char* data_root_value);
    virtual void set_roots(const char* root, const char* data_root);  // null as ""
    // Both roots := the working directory, then extra_folder when not null.
    virtual void set_root_from_current_dir(const char* extra_folder);
    virtual void clear_sub_folders();
    // root + folder of `kind` + name; root + name for a kind outside the table.
    virtual const char* get_path(int kind, const char* name);
    virtual const char* get_folder(int kind);       // root + folder, or the root
    virtual const char* get_data_folder(int kind);  // data root + folder, or the data root
    virtual void prefix_roots(const char* root_prefix, const char* data_root_prefix);

    // Kinds 10-12 := "Levels\<name>\", "...\Tiles\", "...\Player\". A name longer
    // than 24 characters does not fit the table: it is logged and cut.
    void set_level(const char* level_name);
    // The longest text the folder of `kind` can hold (a level kind with a name of
    // MAX_LEVEL_NAME characters); 0 for a kind outside the table.
    static int longest_folder(int kind);

    // Each returned path stays valid until the next call that builds one.
    const char* get_root() const { return root_.c_str(); }
    const char* get_data_root() const { return data_root_.c_str(); }

private:
    const char* folder_of(int kind);  // null for a kind outside the table
    // `root` := text; false, with a log line and the root marked as not
    // fitting, when that is longer than PATH_LENGTH - 1.
    BOOL set_root_text(STRING<PATH_LENGTH>* root, BOOL* fits, const char* which, const std::string& text);
    // root + folder + name in the result buffer, or the empty text (logged).
    const char* build(const STRING_BASE& root, BOOL root_fits, const char* folder, const char* name);

    STRING<PATH_LENGTH> result_;
    STRING<PATH_LENGTH> root_;
    STRING<PATH_LENGTH> data_root_;
    // False while a root holds a text that was too long for it (only its start).
    BOOL root_fits_ = TRUE;
    BOOL data_root_fits_ = TRUE;
    // The folder table by kind; empty until init_sub_folders.
    MEMBUFFER<STRING<FOLDER_LENGTH>> folders_;
};
