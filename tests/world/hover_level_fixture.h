#pragma once
// The running game in a level that holds still: seen straight down, with a
// helicopter that hovers where it starts.
#include <string>

#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"

namespace kt_test {

class HOVER_LEVEL_RUN : public GAME_RUN {
protected:
    // A level of the data folders "Meshes", "Tex", "Shots" and "DynE", seen
    // straight down from 60 above its scroll position (the lines given added to
    // "Level.txt"), with a helicopter of one 2-unit box "Box.MSH" hovering 10
    // above it, unable to move (the sections given added to "Heli.txt"). The
    // level folder's path.
    std::string write_hover_level(const std::string& level_name, const std::string& level_lines = "",
                                  const std::string& heli_sections = "")
    {
        const std::string data = data_root();
        for (const char* dir : {"Meshes", "Tex", "Shots", "DynE"}) data_folder(dir);
        const std::string level_dir = data_folder("Levels/" + level_name);
        MESH_BUILDER builder;
        builder.add_box(2.0f, 2.0f, 2.0f);
        MESH_FILE_DATA mesh;
        EXPECT_TRUE(builder.to_mesh(&mesh));
        EXPECT_TRUE(mesh.save((data + "/Meshes/Box.MSH").c_str()));
        write_file(level_dir + "/Level.txt",
                   "[CAMERA] Offset= 0 60 0 Pitch= 90 Limit= 0 Spread= 0 0 0 Smoothing= 1\n" + level_lines);
        write_file(level_dir + "/Player/Heli.dsc", "[*OBJECTS*]\n" + scene_text::collection_head("Heli") +
                                                       actor_text::part("Body", "Box.MSH", 0, 0, 0) +
                                                       scene_text::end());
        write_file(level_dir + "/Player/Heli.txt",
                   "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                   "Energy= 10\nStartOffset= 0 10 0\nDyingTime= 1\n"
                   "[FLIGHTMODEL]\nSpeed= 0\nPitchAcc= 0\nMaxPitch= 0\nPitchDamping= 1\n"
                   "RollAcc= 0\nMaxRoll= 0\nRollDamping= 1\n" +
                       heli_sections);
        return level_dir;
    }

};

}  // namespace kt_test
