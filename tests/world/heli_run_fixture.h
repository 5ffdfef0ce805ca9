#pragma once
// Helpers of the running-game tests that fly player 1's helicopter: its scene
// and settings files with one weapon slot "Gun" on the fire trigger, a ".rec"
// of input records, a weapon sequence read from its text, the gun armed on the
// frame player 1 joins, and test actors loaded from a scene file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/heli.h"
#include "actors/player.h"
#include "actors/shot_fixture.h"
#include "actors/shot_manager.h"
#include "foundation/file_desc.h"
#include "support/test_support.h"
#include "world/actor_fixture.h"

namespace kt_test {

// What the helicopter's files say.
struct HELI_SPEC {
    const char* body_mesh = "Box.MSH";
    float speed = 0.0f;
    float roll_acceleration = 0.0f;
    float max_roll = 0.0f;
    const char* on_shoot = "";  // event names of the shoot hook, before its "END"
    std::string events;         // event sections ahead of the settings
};

// "Player/Heli.dsc" and "Player/Heli.txt" of the level folder: energy 10, 10
// above the scroll position, no pitch.
inline void write_heli(const std::string& level_dir, const HELI_SPEC& spec)
{
    write_file(level_dir + "/Player/Heli.dsc", "[*OBJECTS*]\n" + scene_text::collection_head("Heli") +
                                                   actor_text::part("Body", spec.body_mesh, 0, 0, 0) +
                                                   scene_text::end());
    char settings[640];
    std::snprintf(settings, sizeof settings,
                  "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= %s END\nOnDie= END\n"
                  "Energy= 10\nStartOffset= 0 10 0\nDyingTime= 1\n"
                  "[FLIGHTMODEL]\nSpeed= %g\nPitchAcc= 0\nMaxPitch= 0\nPitchDamping= 1\n"
                  "RollAcc= %g\nMaxRoll= %g\nRollDamping= 1\n"
                  "[CREATE_WEAPONS_SLOT]\nName= Gun\nTrigger= Fire\n",
                  spec.on_shoot, spec.speed, spec.roll_acceleration, spec.max_roll);
    write_file(level_dir + "/Player/Heli.txt", spec.events + settings);
}

// A ".rec" file of these input records.
inline void write_recording(const std::string& path, const std::vector<KTINPUT_HANDLER::SET::RECORD>& records)
{
    static_assert(sizeof(KTINPUT_HANDLER::SET::RECORD) == 12, "a record is 12 bytes on disk");
    write_file(path, std::string(reinterpret_cast<const char*>(records.data()), records.size() * 12));
}

// A weapon of one shot: the shot's files in the data folder's "Shots" (its
// object one 2-unit box) and the sequence text at sequence_path firing it
// every interval seconds, offset_z ahead of its owner, without end.
inline void write_weapon(const std::string& data_root, const std::string& sequence_path, const char* shot,
                         const SHOT_SPEC& spec, float interval, float offset_z)
{
    write_file(data_root + "/Shots/" + shot + ".dsc", shot_scene(shot));
    write_file(data_root + "/Shots/" + shot + ".Shot", shot_behaviour(spec));
    char text[256];
    std::snprintf(text, sizeof text, "Shot= %s\nIntervals= %g END\nOffset= 0 0 %g\nPart= none\nCount= -1\n", shot,
                  interval, offset_z);
    write_file(sequence_path, text);
}

// A weapon sequence read from its text file (new; the caller or the actor it
// is given to owns it).
inline SHOT_MNGR::SEQUENCE* load_sequence(const std::string& path)
{
    FILE_DESC f;
    EXPECT_TRUE(f.open_read(path.c_str())) << path;
    auto* seq = new SHOT_MNGR::SEQUENCE;
    seq->load(&f);
    return seq;
}

// A test actor of that kind with the first collection of a scene file, at pos
// and live.
inline std::unique_ptr<TEST_ACTOR> load_scene_actor(const std::string& path, int kind, PATH_INTERFACE* paths,
                                                    D3DXVECTOR3 pos)
{
    FILE_DESC f;
    EXPECT_TRUE(f.open_read(path.c_str())) << path;
    char keyword[FILE_DESC::NAME_LENGTH], label[FILE_DESC::NAME_LENGTH], name[ID_STRING::LENGTH];
    EXPECT_TRUE(f.read_section(keyword) && f.read_word(label) && f.read_word(name, sizeof name));
    auto a = std::make_unique<TEST_ACTOR>(kind);
    a->load(&f, name, paths);
    a->set_pos(&pos);
    a->reset();
    return a;
}

// A wave enemy's scene (one 2-unit box) and settings in the data folder's
// "DynE": energy 5, no contact damage.
inline void write_wave_enemy(const std::string& data_root, const char* name, int kill_points, float lifetime,
                             float dying_time)
{
    const std::string dir = data_root + "/DynE/";
    write_file(dir + name + ".dsc", "[*OBJECTS*]\n" + scene_text::collection_head(name) +
                                        actor_text::part("Body", "Box.MSH", 0, 0, 0) + scene_text::end() +
                                        "[*END*]\n");
    char settings[512];
    std::snprintf(settings, sizeof settings,
                  "[SETTINGS]\nOnStart= END\nOnHit= END\nOnHitInv= END\nOnShoot= END\nOnDie= END\n"
                  "OnImpactGround= END\nOnImpactLSE= END\nEnergy= 5\nLifeTime= %g\nDyingTime= %g\n"
                  "Contact= 0 0\nKillPoints= %d\n",
                  lifetime, dying_time, kill_points);
    write_file(dir + name + ".end", settings);
}

// Gives player 1's helicopter the sequence of that text in its slot "Gun" on
// the first frame it flies (it joins with the recording's fire); the
// helicopter from then on, null before.
class HELI_ARMING {
public:
    explicit HELI_ARMING(std::string sequence_path) : path_(std::move(sequence_path)) {}
    PLAYER::HELI* step()
    {
        PLAYER* player = PLAYER::get_instance();
        auto* heli = static_cast<PLAYER::HELI*>(player->get_heli());
        if (!armed_ && player->is_heli_active() && heli) {
            armed_ = heli;
            ID_STRING gun("Gun");
            heli->add_weapon(&gun, load_sequence(path_));
            joined = true;
        } else {
            joined = false;
        }
        return armed_;
    }
    PLAYER::HELI* get() const { return armed_; }
    bool joined = false;  // armed in the last step

private:
    std::string path_;
    PLAYER::HELI* armed_ = nullptr;
};

}  // namespace kt_test
