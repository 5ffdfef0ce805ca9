/*
 * Puts generated files in place below a root folder and keeps a record of them and of the faults.
 * add_file writes a staging file, has the caller's check read it and hands it to commit, which
 * swaps it in only when the bytes changed. expect_file collects names while files are added, and
 * check_named_files compares them with files_ once all are in. Faults go through fail, so is_sound
 * needs to look at faults_ alone.
 */
#include "demo_tree.h"

#include <cstdio>
#include <cstring>

#include "demo_checks.h"
#include "foundation/file_bin.h"
#include "foundation/names.h"
#include "graphics/shadow_table.h"
#include "graphics/texture.h"
#include "platform/file_system.h"

namespace {

// The folder part of a relative game path, without the last backslash.
std::string folder_of(const std::string& rel)
{
    size_t cut = rel.find_last_of('\\');
    return cut == std::string::npos ? std::string() : rel.substr(0, cut);
}

std::string name_of(const std::string& rel)
{
    size_t cut = rel.find_last_of('\\');
    return cut == std::string::npos ? rel : rel.substr(cut + 1);
}

}  // namespace

DEMO_TREE::DEMO_TREE(const char* root) : root_(root ? root : ".")
{
    platform::fs_make_folder(root_.c_str());
    paths_.set_roots("Data", nullptr);
}

std::string DEMO_TREE::data_path(int kind, const char* name, const char* level)
{
    if (level) {
        // With 24 characters, "Levels\", the name and "\Player\" come to 7 + 24 + 8 = 39.
        if (std::strlen(level) > size_t(demo_checks::MAX_LEVEL_NAME)) {
            fail(std::string("Data\\Levels\\") + level, "a level name holds at most 24 characters");
        }
        // Set before get_path, which is not given the level itself; a call with a null level
        // leaves paths_ as it is.
        paths_.set_level(level);
    }
    return paths_.get_path(kind, name);
}

std::string DEMO_TREE::full_path(const std::string& rel) const { return root_ + "\\" + rel; }

bool DEMO_TREE::add_file(const std::string& rel, const WRITE_FN& write, const CHECK_FN& check, DERIVED derived)
{
    std::string why;
    const std::string name = name_of(rel);
    // Only the part after the last backslash is checked as a word.
    if (!demo_checks::is_word(name.c_str(), &why)) {
        return fail(rel, why);
    }
    const std::string folder = full_path(folder_of(rel));
    if (!platform::fs_make_folder(folder.c_str())) {
        return fail(rel, "its folder cannot be made");
    }
    // The staging file lies in the target's own folder, so commit can swap it in with a rename.
    const std::string staging = full_path(rel) + ".kt-new";
    if (!write(staging.c_str())) {
        platform::fs_remove(staging.c_str());
        return fail(rel, "cannot be written (the log tells why)");
    }
    // Read back before it replaces anything: a file that fails stays out.
    if (check && !check(staging.c_str(), &why)) {
        platform::fs_remove(staging.c_str());
        return fail(rel, "does not read back as written: " + why);
    }
    if (!commit(rel, staging, derived)) {
        return false;
    }
    // A file written again in the same run (the test overlay replaces some)
    // keeps its one entry.
    const size_t bytes = size_t(platform::fs_size(full_path(rel).c_str()));
    // Compared as in has_file, so a path that differs only in capitals finds the same entry.
    for (ENTRY& e : files_) {
        if (str_equal(e.path.c_str(), rel.c_str())) {
            e.bytes = bytes;
            return true;
        }
    }
    files_.push_back(ENTRY{rel, bytes});
    return true;
}

bool DEMO_TREE::add_bytes(const std::string& rel, const std::string& bytes, const CHECK_FN& check, DERIVED derived)
{
    // The lambda may hold bytes by reference because add_file calls it before returning.
    return add_file(
        rel, [&bytes](const char* path) { return platform::fs_write_whole_file(path, bytes.data(), bytes.size()); },
        check, derived);
}

// Takes charge of the staging file, which is removed or renamed on every path through here.
bool DEMO_TREE::commit(const std::string& rel, const std::string& staging, DERIVED derived)
{
    const std::string target = full_path(rel);
    std::string fresh, present;
    if (!platform::fs_read_whole_file(staging.c_str(), &fresh)) {
        platform::fs_remove(staging.c_str());
        return fail(rel, "the staged file cannot be read");
    }
    // Equal bytes leave the target and its caches alone. A target that cannot be read, such as one
    // not there yet, counts as changed.
    if (platform::fs_read_whole_file(target.c_str(), &present) && present == fresh) {
        platform::fs_remove(staging.c_str());
        return true;
    }
    if (!platform::fs_rename(staging.c_str(), target.c_str())) {
        platform::fs_remove(staging.c_str());
        return fail(rel, "cannot be put in place");
    }
    // Done only after the rename, so a failed swap leaves the old file together with its matching
    // cache.
    remove_derived(target, derived);
    return true;
}

void DEMO_TREE::remove_derived(const std::string& path, DERIVED derived)
{
    char cache[FILENAME::LENGTH];
    switch (derived) {
    case DERIVED::NONE:
        return;
    case DERIVED::TEXTURE_CACHE:
        TEXTURE::make_dxt_cache_name(path.c_str(), cache);
        break;
    case DERIVED::SHADOW_TABLE:
        SHADOW_TABLE::make_cache_name(path.c_str(), cache);
        break;
    }
    // NONE has returned by now, and both other kinds have filled in the name.
    if (platform::fs_exists(cache)) {
        platform::fs_remove(cache);
    }
}

// Only records the pair, so a file may be named before it is entered.
void DEMO_TREE::expect_file(const std::string& by, const std::string& rel) { named_.push_back(NAMED{by, rel}); }

bool DEMO_TREE::check_named_files()
{
    bool all = true;
    for (const NAMED& n : named_) {
        if (!has_file(n.rel)) {
            // fail returns false, so one missing file settles the result while the loop goes on to
            // report the rest.
            all = fail(n.by, "names " + n.rel + ", which the tree lacks");
        }
    }
    return all;
}

bool DEMO_TREE::fail(const std::string& rel, const std::string& why)
{
    std::string line = rel + ": " + why;
    if (!quiet_) {
        std::fprintf(stderr, "kt_demo_data: %s\n", line.c_str());
    }
    // Recorded even when quiet_ holds back the line, because is_sound reads this list.
    faults_.push_back(line);
    return false;
}

bool DEMO_TREE::has_file(const std::string& rel) const
{
    for (const ENTRY& e : files_) {
        if (str_equal(e.path.c_str(), rel.c_str())) {
            return true;
        }
    }
    return false;
}

size_t DEMO_TREE::get_byte_count() const
{
    size_t total = 0;
    for (const ENTRY& e : files_) {
        // A path has one entry, so a file written twice counts once, with its last size.
        total += e.bytes;
    }
    return total;
}
