#pragma once
// A menu with controls, as the game's menus drive theirs, for the tests and
// benchmarks that run menus in the game: the parts "Button1" .. "Button<n>" of
// its scene are buttons, "Knob1" .. "Knob<n>" knobs, and "Rotator" with
// "Forward" and "Back" a selector of four positions. Every frame it is open
// the cursor ray goes to each control; the mouse buttons press and release
// them; it counts each button's clicks. Header only, without the test framework.
#include <memory>
#include <string>
#include <vector>

#include "shell/menu_controls.h"
#include "shell/menu_manager.h"

namespace kt_test {

class CONTROL_MENU : public MENU_MNGR::MENU {
public:
    static constexpr int SELECTOR_POSITIONS = 4;

    void load(const char* name) override
    {
        MENU::load(name);
        for (int i = 1; OBJ_COLLECTION* part = find_collection(("Button" + std::to_string(i)).c_str()); ++i) {
            buttons.push_back(std::make_unique<MENU_MNGR::BUTTON>());
            buttons.back()->set_object(part);
        }
        clicks.assign(buttons.size(), 0);
        for (int i = 1; OBJ_COLLECTION* part = find_collection(("Knob" + std::to_string(i)).c_str()); ++i) {
            knobs.push_back(std::make_unique<MENU_MNGR::ROTKNOB>());
            knobs.back()->init(part);
        }
        OBJ_COLLECTION* rotator = find_collection("Rotator");
        OBJ_COLLECTION* forward = find_collection("Forward");
        OBJ_COLLECTION* back = find_collection("Back");
        if (rotator && forward && back) selector.init(rotator, forward, back, SELECTOR_POSITIONS);
    }
    void update(const D3DXMATRIX* parent_world) override
    {
        MENU::update(parent_world);
        RAY ray;
        if (MENU_MNGR::get_instance()->get_current_menu() != this || is_closing() || !MENU_MNGR::get_cursor_ray(&ray)) {
            return;
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (is_button_ready(buttons[i].get()) && buttons[i]->update(&ray)) ++clicks[i];
        }
        for (auto& knob : knobs) knob->update(&ray);
        selector.update(&ray);
    }
    void on_lbutton_down() override
    {
        to_every_control(&MENU_MNGR::BUTTON::press, &MENU_MNGR::ROTKNOB::press, &MENU_MNGR::ROTSELECTOR::press);
    }
    void on_lbutton_up() override
    {
        to_every_control(&MENU_MNGR::BUTTON::release, &MENU_MNGR::ROTKNOB::release, &MENU_MNGR::ROTSELECTOR::release);
    }
    MENU_MNGR::BUTTON* get_button(OBJ_COLLECTION* o) override
    {
        for (auto& b : buttons) {
            if (b->get_object() == o) return b.get();
        }
        return selector.get_button(o);
    }
    MENU_MNGR::ROTKNOB* get_rotknob(OBJ_COLLECTION* o) override
    {
        for (auto& knob : knobs) {
            if (knob->get_object() == o) return knob.get();
        }
        return nullptr;
    }

private:
    // The cursor ray to each control's press or release.
    template <class B, class K, class S>
    void to_every_control(B on_button, K on_knob, S on_selector)
    {
        RAY ray;
        if (!MENU_MNGR::get_cursor_ray(&ray)) return;
        for (auto& b : buttons) (b.get()->*on_button)(&ray);
        for (auto& knob : knobs) (knob.get()->*on_knob)(&ray);
        (selector.*on_selector)(&ray);
    }

public:
    std::vector<std::unique_ptr<MENU_MNGR::BUTTON>> buttons;
    std::vector<std::unique_ptr<MENU_MNGR::ROTKNOB>> knobs;
    MENU_MNGR::ROTSELECTOR selector;
    std::vector<int> clicks;
};

// The manager builds control menus for as long as the scope lives.
class CONTROL_MENUS_SCOPE {
public:
    CONTROL_MENUS_SCOPE()
    {
        MENU_MNGR::set_menu_maker_for_tests([](const char*) -> MENU_MNGR::MENU* { return new CONTROL_MENU; });
    }
    ~CONTROL_MENUS_SCOPE() { MENU_MNGR::set_menu_maker_for_tests(nullptr); }
    CONTROL_MENUS_SCOPE(const CONTROL_MENUS_SCOPE&) = delete;
    CONTROL_MENUS_SCOPE& operator=(const CONTROL_MENUS_SCOPE&) = delete;
};

// The scene and settings text of such a menu, and the level files that pool
// its interpolators ("PreCreate.txt" and "MenuIps.txt"): `buttons` exploding
// buttons flying in from the right (a second at ten units a second) in rows of
// three, `knobs` knobs below them, a selector, and a lit white "Panel".
namespace control_menu_text {

inline std::string matrix(float x, float y, float z)
{
    return "Matrix= 1 0 0 0\nMatrix= 0 1 0 0\nMatrix= 0 0 1 0\nMatrix= " + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(z) + " 1\n";
}
inline std::string part(const std::string& id, const char* mesh, float x, float y, float z,
                        const char* states = "5 6 Yes Yes No No")
{
    return "[OBJ_COLLECTION]\nId= " + id + "\n" + matrix(x, y, z) + "Interpolator= NO_IP\n[OBJ_SIMPLE]\nId= Face\nMeshID= " +
           mesh + "\n" + matrix(0, 0, 0) + "Shadow= 0\nRenderstates= " + states +
           "\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n[END]\n";
}

// The button's rest place in the menu (x right, y up, z ahead of the camera).
inline void button_place(int i, float* x, float* y)
{
    *x = -3.0f + 3.0f * static_cast<float>(i % 3);
    *y = 1.0f + 1.5f * static_cast<float>(i / 3);
}

constexpr float DEPTH = 10.0f;
constexpr float PANEL_X = 0.0f, PANEL_Y = -2.0f;

// "<mesh>" is the buttons', knobs' and panel's mesh, "<small>" the selector
// buttons'.
inline std::string scene(const char* name, int buttons, int knobs, const char* mesh, const char* small)
{
    std::string text = "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= " + std::string(name) + "\n" + matrix(0, 0, 0) +
                       "Interpolator= NO_IP\n";
    for (int i = 0; i < buttons; ++i) {
        float x = 0, y = 0;
        button_place(i, &x, &y);
        text += part("Button" + std::to_string(i + 1), mesh, x, y, DEPTH);
    }
    for (int i = 0; i < knobs; ++i) text += part("Knob" + std::to_string(i + 1), mesh, -3.0f - 3.0f * i, -2.0f, DEPTH);
    text += part("Panel", mesh, PANEL_X, PANEL_Y, DEPTH, "5 6 Yes Yes No Yes");
    text += part("Rotator", mesh, 3, -2, DEPTH) + part("Forward", small, 4.5f, -3.2f, DEPTH) +
            part("Back", small, 1.5f, -3.2f, DEPTH);
    return text + "[END]\n[*END*]\n";
}

// The start hook gives every button its fly-in and every knob its range.
inline std::string settings(int buttons, int knobs)
{
    std::string hooks, names;
    for (int i = 1; i <= buttons; ++i) {
        hooks += "[SET_POSIP_TO_ACTOR] Name= fly" + std::to_string(i) + " File= MenuIps.txt Fly Part= Button" +
                 std::to_string(i) + "\n";
        names += "fly" + std::to_string(i) + " ";
    }
    for (int i = 1; i <= knobs; ++i) {
        hooks += "[SET_POSIP_TO_ACTOR] Name= range" + std::to_string(i) + " File= MenuIps.txt Range Part= Knob" +
                 std::to_string(i) + "\n";
        names += "range" + std::to_string(i) + " ";
    }
    return hooks + "[SETTINGS] OnStart= " + names + "END OnDie= END CloseTime= 1.0\n";
}

inline std::string precreate(int buttons, int knobs)
{
    return "[POS_IPS]\nMenuIps.txt Fly " + std::to_string(buttons) + "\nMenuIps.txt Range " + std::to_string(knobs) +
           "\nEND\n";
}

inline std::string interpolators()
{
    return "[POS_IP]\nName= Fly\nKind= MBUTTON_EXPLODE_IP\nSpeeds= 1 2 Offsets= -0.1 0.1 Decay= 0.01"
           " Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin"
           " Type= 1 CPCount= 4 Controlpoints= 0 0 0 0 0 0 10 0 0 10 0 0 PreCalcDistances= 20\n"
           "[POS_IP]\nName= Range\nKind= MROTKNOB_IP\nRange= -45 45 Step= 15\n";
}

// The pointer: a small mesh 8 units ahead; the lights: a red lamp 2 units
// before the panel.
inline std::string pointer(const char* small)
{
    return "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Mouse\n" + matrix(0, 0, 8) + "Interpolator= NO_IP\n[OBJ_SIMPLE]\nId= Tip\nMeshID= " +
           small + "\n" + matrix(0, 0, 0) +
           "Shadow= 0\nRenderstates= 5 6 Yes Yes No No\nInterpolator= NO_IP\nRenderPri= 0 0\nEnvMap= NoEnvMap\n[END]\n[*END*]\n";
}
inline std::string lights()
{
    return "[*OBJECTS*]\n[OBJ_COLLECTION]\nId= Lights\n" + matrix(0, 0, 0) +
           "Interpolator= NO_IP\n[ACTIONS]\nActionCount= 1\nAction= AC_ANIMATED_POINTLIGHT\nID= red\nDeltapos= " +
           std::to_string(PANEL_X) + " " + std::to_string(PANEL_Y) + " " + std::to_string(DEPTH - 2) +
           "\nStepCount= 1\nStep= 255 0 0 40 1\n[END]\n[*END*]\n";
}

}  // namespace control_menu_text

}  // namespace kt_test
