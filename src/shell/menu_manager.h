#pragma once
// The 3D menus. Every menu is an actor built from two files of the menu folder:
// its scene "<name>.dsc" and its settings "<name>.Menu" (events, a start hook, a
// close hook and the close duration). The manager owns the menus of the running
// level, keeps at most one current, lets it play its close animation on the real
// clock before the requested one starts, hands it the mouse-button and character
// messages, switches the lights to the menu lights before the menu objects draw
// and moves the 3D pointer along the cursor ray.
//
// Render layers: 2999 the switch to the menu lights, 3000 each menu's tree,
// 3030 buttons, 3050 the pointer. Main thread only.
#include <memory>
#include <vector>

#include "effects/effect_actions.h"
#include "effects/light_actions.h"
#include "graphics/render_list.h"
#include "platform/system_messages.h"
#include "world/actor.h"

class MENU_MNGR {
public:
    // The menu controls (shell/menu_controls.h).
    class BUTTON;
    class BUTTON_POS_IP;
    class ROTKNOB;
    class ROTSELECTOR;
    // The game-flow menus (shell/game_menus.h).
    class MAINMENU;
    class STARTMENU;
    class STEERMENU;
    class OPTIONSMENU;
    class PAUSEMENU;
    class QUITMENU;
    // The end-of-level menus (shell/results_menu.h, highscore_menu.h).
    class RESULTSMENU;
    class HIGHSCOREMENU;

    // Queued every frame a menu is open: from its layer on the menu lights alone
    // light what is drawn.
    class RJOB_TOGGLE_TO_MENU_LIGHTS : public RENDER_LIST::RENDER_JOB {
    public:
        static constexpr int LAYER = 2999;
        RJOB_TOGGLE_TO_MENU_LIGHTS();
        void render() override;
    };

    class MENU : public ACTOR {
    public:
        // Told by the interpolators that animate a menu's objects.
        class NOTIFY {
        public:
            virtual ~NOTIFY() = default;
            virtual void on_menu_closing() = 0;
            virtual void on_menu_closed() = 0;
        };

        static constexpr int TYPE = 205;
        static constexpr int FOLDER_KIND = 8;  // "Menus\"
        static constexpr int LAYER = 3000;

        MENU();
        ~MENU() override = default;

        // The start: input on, notifies emptied, the tree placed in front of the
        // camera and reset, "OnStart" running, the start hook fired. No collider.
        void reset() override;
        // The stop once the close time has passed on the real clock, else the
        // actor's update.
        void update(const D3DXMATRIX* parent_world) override;
        // Notifies told, tree and actions stopped, temporary interpolators
        // handed back, events reset, then the manager's switch.
        void stop() override;
        int get_type() override { return TYPE; }
        // "<name>.Menu": its events, then every "SETTINGS" section (the last wins).
        BOOL load_settings() override;
        // Starts closing: notifies told, the close time set, the actor's death.
        void die() override;
        // False while the button's object flies in or out (shell/menu_posips.cpp).
        virtual BOOL is_button_ready(BUTTON* button);
        // The scene "<name>.dsc"; a missing one leaves the menu empty and
        // nameless (one log line).
        using ACTOR::load;
        virtual void load(const char* name);
        virtual void on_lbutton_down() {}
        virtual void on_lbutton_up() {}
        // Escape goes back.
        virtual void on_char(WPARAM code, LPARAM lparam);
        virtual BUTTON* get_button(OBJ_COLLECTION*) { return nullptr; }
        virtual ROTKNOB* get_rotknob(OBJ_COLLECTION*) { return nullptr; }
        virtual void add_notify(NOTIFY* n) { notifies_.push_back(n); }
        virtual BOOL is_closing() { return closing_; }

        // The settings read from a file already open (the fuzz target's entry).
        void read_settings(FILE_DESC* file);
        float get_close_duration() const { return close_duration_; }
        BOOL is_input_enabled() const { return input_enabled_; }
        int get_notify_count() const { return static_cast<int>(notifies_.size()); }

    protected:
        // The stop's steps before the manager's switch, for a menu whose stop
        // decides itself whether the manager switches.
        void stop_menu();

        float close_duration_ = 0.0f;
        BOOL closing_ = FALSE;
        float close_end_ = 0.0f;
        std::vector<NOTIFY*> notifies_;  // not owning
        BOOL input_enabled_ = FALSE;
        ID_STRING menu_name_;  // the name asked for, kept for the settings file
    };

    // The lights the menu objects are drawn under.
    class MENU_LIGHTS : public OBJ_COLLECTION {
    public:
        virtual void load();
        using OBJ_COLLECTION::load;
    };

    // The 3D pointer: on the cursor ray at a fixed distance, facing along it.
    class MOUSE : public OBJ_COLLECTION {
    public:
        virtual void load();
        using OBJ_COLLECTION::load;
        void update(const D3DXMATRIX* parent_world) override;
        float get_pointer_distance() const { return pointer_distance_; }

    private:
        float pointer_distance_ = 0.0f;
    };

    // The two actions as menus load them: on the real clock, so that they keep
    // animating while the game is paused.
    class M_AC_TEXTURE_ANIM : public ACTION::AC_TEXTURE_ANIM {
    public:
        BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    };
    class M_AC_ANIMATED_POINTLIGHT : public ACTION::AC_ANIMATED_POINTLIGHT {
    public:
        M_AC_ANIMATED_POINTLIGHT();
    };
    // Makes the two menu variants, nothing else. Installed around the loads of
    // the menus and the pointer.
    class MENU_CREATER : public ACTION::CREATER_BASE {
    public:
        ACTION::AC_LOOP_BASE* create(const char* keyword) override;
    };

    // The menus a level builds, in this order.
    static constexpr const char* MENU_NAMES[] = {"QuitMenu",    "HighScoreMenu", "PauseMenu", "MainMenu",
                                                 "OptionsMenu", "SteerMenu",     "ResultsMenu", "StartMenu"};
    static constexpr int MENU_COUNT = 8;

    using MAKE_MENU = MENU* (*)(const char* name);
    // The menu of the class that bears the name (shell/menu_kinds.cpp); a
    // plain menu for a name of no class.
    static MENU* make_menu(const char* name);

    static MENU_MNGR* get_instance();
    ~MENU_MNGR();

    // Lights, pointer and the eight menus, none current.
    void init();
    // No menu current, requested or previous; none is stopped.
    void reset();
    // The current menu in front of the camera, the pointer, the light switch.
    void update();
    // Stops the current menu (starting none), then deletes every menu.
    void release();
    void render_bounding_box();
    // Null: no menu, back to the game. A request while the current menu closes
    // replaces the one before.
    void set_menu(const char* name);
    BOOL is_menu_open() const { return current_menu_ != nullptr || open_for_tests_; }
    LRESULT handle_message(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    void switch_menu();
    void go_back();
    void activate_menu_lights();

    // The active camera's ray through the cursor in back-buffer pixels (as the
    // input handler scales it from the window), which every control tests;
    // false without a camera.
    static BOOL get_cursor_ray(RAY* out);

    MENU* get_current_menu() const { return current_menu_; }
    MENU* get_previous_menu() const { return previous_menu_; }
    MENU* find_menu(const char* name) const;
    MOUSE* get_mouse() const { return mouse_.get(); }
    MENU_LIGHTS* get_menu_lights() const { return menu_lights_.get(); }

    // Tests build their own menus in place of the game's; null: the game's.
    static void set_menu_maker_for_tests(MAKE_MENU make);
    // The input handler's tests route messages without a menu.
    void set_open_for_tests(BOOL open) { open_for_tests_ = open; }

private:
    MENU_MNGR() = default;
    void delete_menus();

    RJOB_TOGGLE_TO_MENU_LIGHTS lights_job_;
    std::vector<std::unique_ptr<MENU>> menus_;
    MENU* current_menu_ = nullptr;
    MENU* requested_menu_ = nullptr;
    MENU* previous_menu_ = nullptr;
    std::unique_ptr<MOUSE> mouse_;
    std::unique_ptr<MENU_LIGHTS> menu_lights_;
    BOOL open_for_tests_ = FALSE;
};
