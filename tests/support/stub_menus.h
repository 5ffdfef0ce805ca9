#pragma once
// Menus without files for the tests of whoever opens, closes and drives menus:
// each bears its name and notes its start, close and stop as
// "menu start <name>", "menu close <name>", "menu stop <name>" in the call
// list (foundation/stand_in_calls.h). Only for test programs that link the shell.
#include <string>

#include "foundation/stand_in_calls.h"
#include "shell/menu_manager.h"

namespace kt_test {

class STUB_MENU : public MENU_MNGR::MENU {
public:
    void load(const char* name) override
    {
        menu_name_.set(name);
        id_.set(name);
        close_duration_ = next_close_duration;
    }
    void reset() override
    {
        note("menu start ");
        MENU::reset();
    }
    void die() override
    {
        note("menu close ");
        MENU::die();
    }
    void stop() override
    {
        note("menu stop ");
        MENU::stop();
    }

    // The close duration every stub made from now on takes.
    static inline float next_close_duration = 0.0f;

private:
    void note(const char* what) { STAND_IN::record((what + std::string(get_id()->c_str())).c_str()); }
};

// For its life the manager builds stub menus; the real ones again afterwards.
class STUB_MENUS_SCOPE {
public:
    explicit STUB_MENUS_SCOPE(float close_duration = 0.0f)
    {
        STUB_MENU::next_close_duration = close_duration;
        MENU_MNGR::set_menu_maker_for_tests([](const char*) -> MENU_MNGR::MENU* { return new STUB_MENU; });
    }
    ~STUB_MENUS_SCOPE() { MENU_MNGR::set_menu_maker_for_tests(nullptr); }
};

}  // namespace kt_test
