#pragma once
// The tree of demo data being written: the one door through which every file of
// the generator enters it. A file is written by the engine's own writer into a
// staging file beside its place, replaces the file there only when its bytes
// differ (so caches the game made from an unchanged file stay valid, and the
// caches of a changed one are removed with it), is read back through the
// engine's reader by the caller's check, and is entered in the registry. The
// files the game writes into the tree (logs, saves, caches of unchanged files)
// are never touched.
//
// A fault refuses the file (nothing of it enters the tree), prints one line
// naming it and fails the run; the run goes on, so one run reports every fault.
// Paths are game paths relative to the tree's root ("Data\Meshes\Rock1.MSH").
#include <functional>
#include <string>
#include <vector>

#include "foundation/path_interface.h"

class DEMO_TREE {
public:
    // Writes the file at the game path given (a staging file); false when it
    // could not be written.
    using WRITE_FN = std::function<bool(const char* path)>;
    // Reads the file at the game path (the staged file, byte for byte what
    // enters the tree) back through the engine's reader and compares it with
    // what was meant; false with the difference in `why`.
    using CHECK_FN = std::function<bool(const char* path, std::string* why)>;

    // What the game derives from a file and keeps beside it; removed when the
    // file changes, since the game would read the stale copy instead.
    enum class DERIVED { NONE, TEXTURE_CACHE, SHADOW_TABLE };

    struct ENTRY {
        std::string path;  // relative game path
        size_t bytes;
    };

    // `root` is a folder of this machine or a game path; it is made when missing.
    explicit DEMO_TREE(const char* root);

    // The relative game path of a file in a folder kind ("Data\Tex\Sand.bmp");
    // the level kinds take the level's name.
    std::string data_path(int kind, const char* name, const char* level = nullptr);
    // The game path of a relative path below the root.
    std::string full_path(const std::string& rel) const;

    // Enters one file; false (with its fault line) when it was refused, not
    // written or did not read back as meant. A file entered again replaces
    // the one before (it keeps its one entry).
    bool add_file(const std::string& rel, const WRITE_FN& write, const CHECK_FN& check,
                  DERIVED derived = DERIVED::NONE);
    // The same for bytes an encoder made.
    bool add_bytes(const std::string& rel, const std::string& bytes, const CHECK_FN& check,
                   DERIVED derived = DERIVED::NONE);

    // `by` (a relative path) names the file `rel`: it must be in the tree when
    // check_named_files runs at the end.
    void expect_file(const std::string& by, const std::string& rel);
    bool check_named_files();

    // Prints "kt_demo_data: <rel>: <why>" and counts the fault; always false.
    bool fail(const std::string& rel, const std::string& why);

    // True when `rel` was entered in this run; paths compare ignoring case, as
    // the game finds them.
    bool has_file(const std::string& rel) const;
    const std::vector<ENTRY>& get_files() const { return files_; }
    size_t get_byte_count() const;
    const std::vector<std::string>& get_faults() const { return faults_; }
    bool is_sound() const { return faults_.empty(); }
    // Tests keep the fault lines off the terminal.
    void set_quiet(bool quiet) { quiet_ = quiet; }

private:
    struct NAMED {
        std::string by;
        std::string rel;
    };

    bool commit(const std::string& rel, const std::string& staging, DERIVED derived);
    void remove_derived(const std::string& path, DERIVED derived);

    std::string root_;
    PATH_INTERFACE paths_;  // rooted at "Data\", relative to the tree
    std::vector<ENTRY> files_;
    std::vector<NAMED> named_;
    std::vector<std::string> faults_;
    bool quiet_ = false;
};
