#pragma once
// For the cockpit's fuzz target and benchmark (programs without the test
// support): a data tree at `dir` (ending in '/') with the cockpit's folders, a
// box mesh "Box.MSH" of that size, and the fonts "Font1.fon" and "Font2.fon"
// on one cell texture, with the level folder table rooted there on `level`.
// Header only, without the test framework.
#include <filesystem>
#include <string>
#include <system_error>

#include "font_files.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "world/level.h"

namespace kt_cockpit_files {

inline bool write_data_tree(const std::string& dir, const char* level, float box_size)
{
    std::error_code ignored;
    for (const char* sub : {"Cockpit", "Meshes", "Tex", "Other"}) std::filesystem::create_directories(dir + sub, ignored);
    std::filesystem::create_directories(dir + "Levels/" + level + "/Player", ignored);
    PATH_INTERFACE* paths = LEVEL::get_instance()->get_path_interface();
    paths->set_roots(dir.c_str(), dir.c_str());
    paths->init_sub_folders();
    paths->set_level(level);
    MESH_BUILDER builder;
    builder.add_box(box_size, box_size, box_size);
    MESH_FILE_HEAD head;
    MESH_FILE_DATA box;
    kt_font::FONT_FILE font;
    return builder.to_mesh(&box, &head) && box.save((dir + "Meshes/Box.MSH").c_str()) &&
           kt_font::write_cell_texture((dir + "Tex/Font.tga").c_str(), 64, 64, 4, 4) &&
           kt_font::write_font_file((dir + "Other/Font1.fon").c_str(), font) &&
           kt_font::write_font_file((dir + "Other/Font2.fon").c_str(), font);
}

}  // namespace kt_cockpit_files
