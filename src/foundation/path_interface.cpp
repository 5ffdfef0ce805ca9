#include "foundation/path_interface.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/file_bin.h"
#include "foundation/log_file.h"

namespace {
const char* const FIXED_FOLDERS[] = {"Meshes\\", "Tex\\",   "Sounds\\", "Other\\", "LSE\\",
                                     "DynE\\",   "Shots\\", "Boni\\",   "Menus\\", "Cockpit\\"};
// The longest level name whose folders still fit a table entry.
constexpr int MAX_LEVEL_NAME = PATH_INTERFACE::FOLDER_LENGTH - 1 - 15;
}  // namespace

PATH_INTERFACE::~PATH_INTERFACE()
{
    clear_sub_folders();
}

BOOL PATH_INTERFACE::file_exists(const char* path)
{
    FILE_BIN file;
    return file.open_read(path);
}

const char* PATH_INTERFACE::make_path(const char* folder, const char* name)
{
    result_.set(root_.c_str());
    result_.append(folder);
    result_.append(name);
    return result_.c_str();
}

void PATH_INTERFACE::add_backslash(char* path)
{
    size_t n = path ? std::strlen(path) : 0;
    if (n > 0 && path[n - 1] != '\\') {
        path[n] = '\\';
        path[n + 1] = 0;
    }
}

void PATH_INTERFACE::add_backslash(STRING_BASE* text)
{
    int n = text->get_length();
    if (n > 0 && text->c_str()[n - 1] != '\\') {
        text->append("\\");
    }
}

void PATH_INTERFACE::init_sub_folders()
{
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
    STRING<PATH_LENGTH> folder;
    folder.set(file_path);
    // A path with fewer folders than that leaves the working directory as the root.
    for (int cut = 0; cut < 2; ++cut) {
        if (!folder.cut_at('\\', "", FALSE)) {
            folder.set("");
        }
    }
    set_roots(folder.c_str(), folder.c_str());
}

void PATH_INTERFACE::set_root_from_registry(const char* key, const char* root_value, const char* data_root_value)
{
    REGISTRY_INFO registry(key);
    BYTE value[512];
    if (root_value && registry.read_value(root_value, value)) {
        value[sizeof value - 1] = 0;
        root_.set(reinterpret_cast<const char*>(value));
    }
    if (data_root_value && registry.read_value(data_root_value, value)) {
        value[sizeof value - 1] = 0;
        data_root_.set(reinterpret_cast<const char*>(value));
    }
    add_backslash(&root_);
    add_backslash(&data_root_);
    init_sub_folders();
}

void PATH_INTERFACE::set_roots(const char* root, const char* data_root)
{
    root_.set(root ? root : "");
    data_root_.set(data_root ? data_root : "");
    add_backslash(&root_);
    add_backslash(&data_root_);
    init_sub_folders();
}

void PATH_INTERFACE::set_root_from_current_dir(const char* extra_folder)
{
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    STRING<PATH_LENGTH> root;
    root.set(folder.c_str());
    add_backslash(&root);
    if (extra_folder) {
        root.append(extra_folder);
        add_backslash(&root);
    }
    root_ = root;
    data_root_ = root;
    init_sub_folders();
}

void PATH_INTERFACE::clear_sub_folders()
{
    folders_.free();
}

void PATH_INTERFACE::set_level(const char* level_name)
{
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
    std::snprintf(folder, sizeof folder, "Levels\\%.*s\\", MAX_LEVEL_NAME, name);
    folders_.at(LEVEL)->set(folder);
    std::snprintf(folder, sizeof folder, "Levels\\%.*s\\Tiles\\", MAX_LEVEL_NAME, name);
    folders_.at(LEVEL_TILES)->set(folder);
    std::snprintf(folder, sizeof folder, "Levels\\%.*s\\Player\\", MAX_LEVEL_NAME, name);
    folders_.at(LEVEL_PLAYER)->set(folder);
}

const char* PATH_INTERFACE::folder_of(int kind)
{
    return (kind >= 0 && kind < folders_.get_count()) ? folders_.at(kind)->c_str() : nullptr;
}

const char* PATH_INTERFACE::get_path(int kind, const char* name)
{
    return make_path(folder_of(kind), name);
}

const char* PATH_INTERFACE::get_folder(int kind)
{
    return make_path(folder_of(kind), nullptr);
}

const char* PATH_INTERFACE::get_data_folder(int kind)
{
    result_.set(data_root_.c_str());
    result_.append(folder_of(kind));
    return result_.c_str();
}

void PATH_INTERFACE::prefix_roots(const char* root_prefix, const char* data_root_prefix)
{
    STRING<PATH_LENGTH> joined;
    joined.set(root_prefix);
    joined.append(root_.c_str());
    root_ = joined;
    joined.set(data_root_prefix);
    joined.append(data_root_.c_str());
    data_root_ = joined;
}
