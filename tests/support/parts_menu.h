#pragma once
// A menu of three parts without files, for giving menu interpolators to a
// menu's parts through its own set_posip, as a menu's start hook does: the
// button "Button", the knob "Knob" and "Plain", which is neither. The parts
// belong to the menu's tree. Header only, without the test framework.
#include "shell/menu_controls.h"
#include "shell/menu_manager.h"

namespace kt_test {

class PARTS_MENU : public MENU_MNGR::MENU {
public:
    PARTS_MENU()
    {
        for (OBJ_COLLECTION** part : {&button_part, &knob_part, &plain_part}) {
            *part = new OBJ_COLLECTION;
            get_children()->push_front(*part);
        }
        button_part->get_id()->set("Button");
        knob_part->get_id()->set("Knob");
        plain_part->get_id()->set("Plain");
        button.set_object(button_part);
        knob.init(knob_part);
    }
    MENU_MNGR::BUTTON* get_button(OBJ_COLLECTION* o) override { return o == button_part ? &button : nullptr; }
    MENU_MNGR::ROTKNOB* get_rotknob(OBJ_COLLECTION* o) override { return o == knob_part ? &knob : nullptr; }
    void set_close_duration(float seconds) { close_duration_ = seconds; }

    OBJ_COLLECTION* button_part = nullptr;
    OBJ_COLLECTION* knob_part = nullptr;
    OBJ_COLLECTION* plain_part = nullptr;
    MENU_MNGR::BUTTON button;
    MENU_MNGR::ROTKNOB knob;
};

}  // namespace kt_test
