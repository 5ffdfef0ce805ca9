#pragma once
// The game-flow menus in the running game: every menu scene holds a one-unit
// box for each object name its menu binds, laid out in a grid ten units in
// front of the camera, each button with a "Disabled" part; the settings close
// at once. "Game.cfg" gives four input sets ("Set0" to "Set3"), the main menu
// level opens "MainMenu" at its start. A player in the frame callback clicks
// buttons by their object names (the cursor warped onto the box, the left
// button pressed and released on it) or types Escape, one input after the
// other, each once the current menu is open and ready, and notes which menu
// is current after each.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/player.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/mesh_builder.h"
#include "graphics/mesh_file.h"
#include "platform/d3dx_math.h"
#include "platform/system_window.h"
#include "shell/game_menus.h"
#include "world/actor_fixture.h"
#include "world/game_run_fixture.h"

namespace kt_test {

namespace menu_text {

// The object names each menu binds, in the layout's order.
struct MENU_LAYOUT {
    const char* menu;
    std::vector<const char*> objects;
};

inline const std::vector<MENU_LAYOUT>& layouts()
{
    static const std::vector<MENU_LAYOUT> all = {
        {"MainMenu", {"New", "Continue", "Credits", "Highscores", "Exit", "Options"}},
        {"StartMenu", {"Easy", "Normal", "Hard", "Back"}},
        {"SteerMenu",
         {"Rotator_Heli", "Forward_Heli", "Back_Heli", "Rotator_Jeep", "Forward_Jeep", "Back_Jeep",
          "Rotator_Heli_valid", "Rotator_Heli_invalid", "Rotator_Jeep_valid", "Rotator_Jeep_invalid", "Ok", "Back"}},
        {"OptionsMenu", {"SOUNDVOLUME", "MUSICVOLUME", "Ok"}},
        {"PauseMenu", {"Continue", "Restart", "Options", "Quit"}},
        {"QuitMenu", {"Ok", "Cancel"}},
        {"HighScoreMenu", {}},
    };
    return all;
}

// Five to a row, 1.5 units apart, ten units ahead.
inline void grid_place(int index, float* x, float* y)
{
    *x = -3.0f + 1.5f * static_cast<float>(index % 5);
    *y = 1.5f - 1.5f * static_cast<float>(index / 5);
}

inline std::string scene(const MENU_LAYOUT& layout)
{
    std::string body;
    for (size_t i = 0; i < layout.objects.size(); ++i) {
        float x = 0, y = 0;
        grid_place(static_cast<int>(i), &x, &y);
        const std::string parts = actor_text::part("Face", "MenuBox.MSH", 0, 0, 0) +
                                  actor_text::group("Disabled", actor_text::part("Grey", "MenuBox.MSH", 0, 0, 0));
        body += scene_text::collection_head(layout.objects[i], x, y, 10) + parts + scene_text::end();
    }
    return "[*OBJECTS*]\n" + actor_text::group(layout.menu, body) + "[*END*]\n";
}

inline std::string settings(const std::string& events = "", const std::string& on_start = "")
{
    return events + "[SETTINGS] OnStart= " + on_start + " END OnDie= END CloseTime= 0\n[*END*]\n";
}

}  // namespace menu_text

class GAME_MENUS_RUN : public GAME_RUN {
protected:
    void SetUp() override
    {
        GAME_RUN::SetUp();
        const std::string data = data_root();
        data_folder("Meshes");
        menus_dir = data_folder("Menus");
        MESH_BUILDER builder;
        builder.add_box(1.0f, 1.0f, 1.0f);
        MESH_FILE_DATA mesh;
        ASSERT_TRUE(builder.to_mesh(&mesh));
        ASSERT_TRUE(mesh.save((data + "/Meshes/MenuBox.MSH").c_str()));
        for (const menu_text::MENU_LAYOUT& layout : menu_text::layouts()) {
            write_file(menus_dir + "/" + layout.menu + ".dsc", menu_text::scene(layout));
            write_file(menus_dir + "/" + layout.menu + ".Menu", menu_text::settings());
        }
        std::string sets;
        for (int i = 0; i < 4; ++i) {
            sets += "[INPUTSET] Name= Set" + std::to_string(i) +
                    " A= UP B= DOWN C= LEFT D= RIGHT E= SPACE F= X G= Y H= Z\n";
        }
        write_file(folder + "/Game.cfg", sets);
        write_level_file("MainMenu", "Level.txt",
                         "[SET_MENU] Name= open Menu= MainMenu Pause= No\n[SETTINGS] Start= open END\n");
        // The saves the game reads and writes lie in the working folder.
        std::filesystem::create_directories(folder + "/Data");
    }
    void TearDown() override
    {
        enemy_hp_factor = 1.0f;
        enemy_shot_speed_factor = 1.0f;
        game->delete_saves();
        PLAYER* player = PLAYER::get_instance();
        for (PLAYER::SCORE* s : {player->get_score1(), player->get_score2()}) {
            s->reset();
            s->clear_score();
            s->set_inputset(nullptr);
        }
        GAME_RUN::TearDown();
    }

    // Both save files, player 1 having reached `level_index`, with the hard
    // difficulty stored; the factors in force stay 1.
    void write_saves(int level_index)
    {
        PLAYER::SCORE record;
        record.set_level_index(level_index);
        enemy_hp_factor = 1.5f;
        enemy_shot_speed_factor = 2.0f;
        ASSERT_TRUE(record.save(GAME::SAVE_FILE_HELI));
        ASSERT_TRUE(record.save(GAME::SAVE_FILE_JEEP_BOAT));
        enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
    }

    static MENU_MNGR::MENU* current() { return MENU_MNGR::get_instance()->get_current_menu(); }
    // Where the object's origin is seen in the window's client area.
    static bool window_point(HWND window, OBJ3D_BASE* object, int* x, int* y)
    {
        CAMERA* camera = D3D_RENDERER::get_instance()->get_camera();
        if (!object || !camera) return false;
        const D3DXMATRIX* w = object->get_world_matrix();
        const D3DXVECTOR3 at(w->_41, w->_42, w->_43);
        D3DXVECTOR3 v;
        D3DXVec3TransformCoord(&v, &at, camera->get_view());
        const D3DXMATRIX* p = camera->get_projection();
        RECT client;
        if (v.z <= 0.0f || !platform::get_client_rect(window, &client)) return false;
        *x = static_cast<int>((v.x / v.z * p->_11 + 1.0f) * 0.5f * static_cast<float>(client.right));
        *y = static_cast<int>((1.0f - v.y / v.z * p->_22) * 0.5f * static_cast<float>(client.bottom));
        return true;
    }
    static std::string current_name()
    {
        MENU_MNGR::MENU* m = current();
        return m ? m->get_id()->c_str() : "none";
    }

    // Plays the inputs ("Escape" or a button's object name) one after the
    // other and notes the current menu after each ("none" without one, "left"
    // once the level is left or quit). "=name" clicks a button that keeps the
    // menu (a selector's). Input stops with the first input that changes
    // nothing within two seconds or never becomes possible.
    class MENU_PLAYER {
    public:
        explicit MENU_PLAYER(std::vector<std::string> inputs) : inputs_(std::move(inputs)) {}

        // From the frame callback.
        void frame(HWND window)
        {
            LEVEL* level = LEVEL::get_instance();
            if (next_ >= inputs_.size()) return;
            ++waited_;
            switch (phase_) {
            case READY:
                if (!ready()) {
                    if (waited_ > 240) give_up("never ready");
                    return;
                }
                before_ = current();
                if (inputs_[next_] == "Escape") {
                    platform::inject_key(window, VK_ESCAPE, true, false, "\x1b");
                    platform::inject_key(window, VK_ESCAPE, false, false, nullptr);
                    phase_ = CHANGE;
                } else if (!warp_to(window, target())) {
                    give_up("no such button");
                } else {
                    phase_ = PRESS;
                }
                waited_ = 0;
                return;
            case PRESS:
                platform::inject_mouse_button(window, 1, true, x_, y_);
                phase_ = RELEASE;
                return;
            case RELEASE:
                platform::inject_mouse_button(window, 1, false, x_, y_);
                phase_ = CHANGE;
                return;
            case CHANGE:
                if (level->get_state() != LEVEL::RUNNING) {
                    seen.push_back("left");
                    left_state = level->get_state();
                    left_level = GAME::get_instance()->get_level_name();
                    left_pending = PLAYER::get_instance()->get_score1()->get_pending_score();
                    next_ = inputs_.size();
                    return;
                }
                // A selector's button: the menu stays; its turn takes a moment.
                if (stays() && waited_ < 30) return;
                if (current() == before_ && !stays()) {
                    if (waited_ > 120) give_up("nothing changed");
                    return;
                }
                seen.push_back(current_name());
                paused.push_back(level->is_paused() != FALSE);
                ++next_;
                phase_ = READY;
                waited_ = 0;
                return;
            }
        }
        bool done() const { return next_ >= inputs_.size(); }

        std::vector<std::string> seen;
        std::vector<bool> paused;  // the level's pause after each input
        // When the level was left: its state, the next level's name and
        // player 1's pending score.
        int left_state = -1;
        std::string left_level;
        int left_pending = -1;

    private:
        enum PHASE { READY, PRESS, RELEASE, CHANGE };

        // "=name": a click that keeps the menu.
        bool stays() const { return inputs_[next_][0] == '='; }
        const char* target() const { return inputs_[next_].c_str() + (stays() ? 1 : 0); }
        void give_up(const char* why)
        {
            seen.push_back(std::string(why) + ": " + inputs_[next_]);
            next_ = inputs_.size();
        }
        // A menu open and not closing, its input on and the button to click enabled.
        bool ready() const
        {
            MENU_MNGR::MENU* m = current();
            const bool escape = inputs_[next_] == "Escape";
            // Escape in play opens the pause menu.
            if (!m) return escape && waited_ > 2;
            if (m->is_closing() || !m->is_input_enabled()) return false;
            if (escape) return true;
            MENU_MNGR::BUTTON* b = button(target());
            return b && b->get_state() != MENU_MNGR::BUTTON::DISABLED && m->is_button_ready(b) && stands_still(b);
        }
        // The button stands where it stood the frame before: one that a flying
        // parent carries in is clicked once it rests, as a player would.
        bool stands_still(MENU_MNGR::BUTTON* b) const
        {
            const D3DXMATRIX* w = b->get_object() ? b->get_object()->get_world_matrix() : nullptr;
            if (!w) return true;
            const D3DXVECTOR3 now(w->_41, w->_42, w->_43);
            const bool still = stood_ == b && now == stood_at_;
            stood_ = b;
            stood_at_ = now;
            return still;
        }
        static MENU_MNGR::BUTTON* button(const char* name)
        {
            MENU_MNGR::MENU* menu = current();
            return menu ? menu->get_button(menu->find_collection(name)) : nullptr;
        }
        // The cursor onto the middle of the button's box.
        bool warp_to(HWND window, const char* name)
        {
            MENU_MNGR::BUTTON* b = button(name);
            return b && window_point(window, b->get_object(), &x_, &y_) && platform::warp_cursor(window, x_, y_);
        }

        std::vector<std::string> inputs_;
        size_t next_ = 0;
        PHASE phase_ = READY;
        int waited_ = 0;
        int x_ = 0, y_ = 0;
        MENU_MNGR::MENU* before_ = nullptr;
        mutable MENU_MNGR::BUTTON* stood_ = nullptr;
        mutable D3DXVECTOR3 stood_at_{0, 0, 0};
    };

    // Plays the inputs; the game quits a few frames after the last one (or
    // after the frame budget).
    MENU_PLAYER play_inputs(std::vector<std::string> inputs, int budget = 1200,
                            std::function<void(int frame)> also = {},
                            std::vector<std::pair<int, std::string>> screenshots = {})
    {
        MENU_PLAYER player(std::move(inputs));
        int done_at = -1;
        play(budget, [&](int frame) {
            player.frame(game->get_hwnd());
            if (also) also(frame);
            if (player.done() && done_at < 0) done_at = frame;
            if (done_at > 0 && frame >= done_at + 2 && level->get_state() == LEVEL::RUNNING) {
                level->set_state(LEVEL::QUIT);
            }
        }, std::move(screenshots));
        return player;
    }

    std::string menus_dir;
};

}  // namespace kt_test
