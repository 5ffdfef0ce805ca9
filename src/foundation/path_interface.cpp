/*
 * Builds file paths by joining a root, the folder of a kind and a name. Setting the roots also
 * fills the folder table for the fixed kinds, and set_level fills the level kinds. The get
 * functions look the folder up with folder_of and end in build, which writes into the shared
 * result_, so a returned path holds only until the next one is built. A root too long to store is
 * marked as not fitting, and build then returns an empty text for it.
 */
#include "foundation/path_interface.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"

namespace {
// The position in this table is the kind number, from 0 up to LEVEL - 1; LEVEL_FOLDERS carries on
// from LEVEL. A change to the order of the kinds must be made here too.
const char* const FIXED_FOLDERS[] = {"Meshes\\", "Tex\\",   "Sounds\\", "Other\\", "LSE\\",
                                     "DynE\\",   "Shots\\", "Boni\\",   "Menus\\", "Cockpit\\"};
// The folders of the level kinds, formatted with the level name.
const char* const LEVEL_FOLDERS[] = {"Levels\\%.*s\\", "Levels\\%.*s\\Tiles\\", "Levels\\%.*s\\Player\\"};
constexpr int MAX_LEVEL_NAME = PATH_INTERFACE::MAX_LEVEL_NAME;
// How much of a path that is not built its log line shows.
constexpr int SHOWN_START = 60;
constexpr int LONGEST_PATH = PATH_INTERFACE::PATH_LENGTH - 1;

size_t length_of(const char* text) { return text ? std::strlen(text) : 0; }

// The text with a backslash added, as add_backslash does.
std::string with_backslash(std::string text)
{
    // An empty text stays empty and so means the working directory; a lone backslash would mean
    // the top of the drive.
    if (!text.empty() && text.back() != '\\') text += '\\';
    return text;
}
}  // namespace

PATH_INTERFACE::~PATH_INTERFACE()
{
    clear_sub_folders();
}

// The test is opening the file for reading, so a file that is there but cannot be opened counts as
// missing.
BOOL PATH_INTERFACE::file_exists(const char* path)
{
    FILE_BIN file;
    return file.open_read(path);
}

const char* PATH_INTERFACE::make_path(const char* folder, const char* name)
{
    return build(root_, root_fits_, folder, name);
}

// folder and name may be null and then add no length. Neither may point at a path returned
// earlier, because result_ is overwritten with the root before they are appended.
const char* PATH_INTERFACE::build(const STRING_BASE& root, BOOL root_fits, const char* folder, const char* name)
{
    const size_t length = length_of(root.c_str()) + length_of(folder) + length_of(name);
    // The length is checked before anything is joined: a cut path could name a different file. The
    // caller gets an empty text, not null.
    if (!root_fits || length > static_cast<size_t>(LONGEST_PATH)) {
        char start[SHOWN_START + 1];
        std::snprintf(start, sizeof start, "%s%s%s", root.c_str(), folder ? folder : "", name ? name : "");
        log_printf("PATH_INTERFACE: the path %s... is longer than %d characters; it is not built", start,
                   LONGEST_PATH);
        result_.set("");
        return result_.c_str();
    }
    result_.set(root.c_str());
    result_.append(folder);
    result_.append(name);
    return result_.c_str();
}

// The fit is judged on the full text, since the stored copy cannot show that something was lost.
// The flag must stay with the root, as build relies on it.
BOOL PATH_INTERFACE::set_root_text(STRING<PATH_LENGTH>* root, BOOL* fits, const char* which,
                                   const std::string& text)
{
    root->set(text.c_str());
    *fits = text.size() <= static_cast<size_t>(LONGEST_PATH);
    if (!*fits) {
        log_printf("PATH_INTERFACE: the %s %.*s... is longer than %d characters; no path under it is built", which,
                   SHOWN_START, text.c_str(), LONGEST_PATH);
    }
    return *fits;
}

// The buffer needs room for one more character, because the terminator moves up by one.
void PATH_INTERFACE::add_backslash(char* path)
{
    size_t n = path ? std::strlen(path) : 0;
    if (n > 0 && path[n - 1] != '\\') {
        path[n] = '\\';
        path[n + 1] = 0;
    }
}

void PATH_INTERFACE::init_sub_folders()
{
    // The table is blanked only when it is first made, so the level folders survive a later change
    // of roots. Until set_level runs they are empty texts.
    if (folders_.get_count() != KIND_COUNT) {
        if (!folders_.resize(KIND_COUNT)) {
            log_printf("no memory for the data folder table; paths fall back to the root");
            return;
        }
        for (int kind = 0; kind < KIND_COUNT; ++kind) {
            folders_.at(kind)->set("");
        }
    }
    for (int kind = 0; kind < LEVEL; ++kind) {
        folders_.at(kind)->set(FIXED_FOLDERS[kind]);
    }
}

void PATH_INTERFACE::set_root_from_file(const char* file_path)
{
    std::string folder = file_path ? file_path : "";
    // A path with fewer folders than that leaves the working directory as the root.
    for (int cut = 0; cut < 2; ++cut) {
        // Each round drops the last part: "C:\Game\Bin\run.exe" becomes "C:\Game\Bin", then
        // "C:\Game". For "Bin\run.exe" the second round finds no backslash and leaves an empty
        // text.
        const size_t at = folder.rfind('\\');
        folder = at == std::string::npos ? std::string() : folder.substr(0, at);
    }
    set_root_text(&root_, &root_fits_, "root", with_backslash(folder));
    set_root_text(&data_root_, &data_root_fits_, "data root", with_backslash(folder));
    init_sub_folders();
}

void PATH_INTERFACE::set_root_from_registry(const char* key, const char* root_value, const char* data_root_value)
{
    REGISTRY_INFO registry(key);
    BYTE value[512];
    // A value that cannot be read leaves its root as it was (a root that did not
    // fit stays marked).
    const BOOL fits[2] = {root_fits_, data_root_fits_};
    // Starting from the present texts lets a root whose value is not read pass through the same
    // steps below as a new one.
    std::string roots[2] = {root_.c_str(), data_root_.c_str()};
    const char* names[2] = {root_value, data_root_value};
    BOOL read[2] = {FALSE, FALSE};
    for (int k = 0; k < 2; ++k) {
        if (names[k] && registry.read_value(names[k], value)) {
            // A value that fills the whole buffer still ends inside it.
            value[sizeof value - 1] = 0;
            roots[k] = reinterpret_cast<const char*>(value);
            read[k] = TRUE;
        }
    }
    set_root_text(&root_, &root_fits_, "root", with_backslash(roots[0]));
    set_root_text(&data_root_, &data_root_fits_, "data root", with_backslash(roots[1]));
    // An unread root that was cut earlier can now pass the length test with its shortened text, so
    // the old mark is brought back. A value that was read is judged on its own length alone.
    root_fits_ = root_fits_ && (read[0] || fits[0]);
    data_root_fits_ = data_root_fits_ && (read[1] || fits[1]);
    init_sub_folders();
}

void PATH_INTERFACE::set_roots(const char* root, const char* data_root)
{
    set_root_text(&root_, &root_fits_, "root", with_backslash(root ? root : ""));
    set_root_text(&data_root_, &data_root_fits_, "data root", with_backslash(data_root ? data_root : ""));
    init_sub_folders();
}

void PATH_INTERFACE::set_root_from_current_dir(const char* extra_folder)
{
    std::error_code error;
    // On failure current_path gives an empty path instead of throwing, and the root becomes empty
    // or just extra_folder.
    std::string root = with_backslash(std::filesystem::current_path(error).string());
    if (extra_folder) {
        root = with_backslash(root + extra_folder);
    }
    set_root_text(&root_, &root_fits_, "root", root);
    set_root_text(&data_root_, &data_root_fits_, "data root", root);
    init_sub_folders();
}

void PATH_INTERFACE::clear_sub_folders()
{
    folders_.free();
}

void PATH_INTERFACE::set_level(const char* level_name)
{
    // A level may be set before any root, so the table is made here if needed. Without memory for
    // it the call changes nothing.
    if (folders_.get_count() != KIND_COUNT) {
        init_sub_folders();
        if (folders_.get_count() != KIND_COUNT) {
            return;
        }
    }
    const char* name = level_name ? level_name : "";
    if (std::strlen(name) > MAX_LEVEL_NAME) {
        log_printf("level name %s is longer than %d characters; its folders are cut", name, MAX_LEVEL_NAME);
    }
    char folder[FOLDER_LENGTH * 2];
    for (int k = 0; k < KIND_COUNT - LEVEL; ++k) {
        // The precision argument cuts the name to MAX_LEVEL_NAME characters. For the level "Cave"
        // the second folder is "Levels\Cave\Tiles\".
        std::snprintf(folder, sizeof folder, LEVEL_FOLDERS[k], MAX_LEVEL_NAME, name);
        folders_.at(LEVEL + k)->set(folder);
    }
}

// Null for an unknown kind or when there is no table; build then joins the root and the name
// directly.
const char* PATH_INTERFACE::folder_of(int kind)
{
    return (kind >= 0 && kind < folders_.get_count()) ? folders_.at(kind)->c_str() : nullptr;
}

const char* PATH_INTERFACE::get_path(int kind, const char* name)
{
    return make_path(folder_of(kind), name);
}

// With no name the result keeps the folder's closing backslash, so a file name can be added
// straight after it.
const char* PATH_INTERFACE::get_folder(int kind)
{
    return make_path(folder_of(kind), nullptr);
}

const char* PATH_INTERFACE::get_data_folder(int kind)
{
    return build(data_root_, data_root_fits_, folder_of(kind), nullptr);
}

int PATH_INTERFACE::longest_folder(int kind)
{
    if (kind >= LEVEL && kind < KIND_COUNT) {
        // The four characters of "%.*s" give way to the longest name: "Levels\%.*s\Tiles\" has 18
        // characters, so the result is 14 + MAX_LEVEL_NAME. Neither the root nor a terminator is
        // counted.
        return static_cast<int>(std::strlen(LEVEL_FOLDERS[kind - LEVEL]) - std::strlen("%.*s")) + MAX_LEVEL_NAME;
    }
    return kind >= 0 && kind < LEVEL ? static_cast<int>(std::strlen(FIXED_FOLDERS[kind])) : 0;
}

// The prefixes go directly in front of the roots with no backslash put between, so a folder prefix
// must bring its own. A null prefix adds nothing.
void PATH_INTERFACE::prefix_roots(const char* root_prefix, const char* data_root_prefix)
{
    // A root that did not fit stays marked: its full text is gone.
    BOOL root_fits = root_fits_, data_root_fits = data_root_fits_;
    set_root_text(&root_, &root_fits_, "root", std::string(root_prefix ? root_prefix : "") + root_.c_str());
    set_root_text(&data_root_, &data_root_fits_, "data root",
                  std::string(data_root_prefix ? data_root_prefix : "") + data_root_.c_str());
    // set_root_text has just overwritten both flags, judging only the stored text, so the saved
    // ones are combined in here.
    root_fits_ = root_fits_ && root_fits;
    data_root_fits_ = data_root_fits_ && data_root_fits;
}
