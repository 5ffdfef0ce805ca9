// The class of each menu a level builds, by the menu's name (any case).
#include "foundation/fixed_string.h"
#include "foundation/memory.h"
#include "shell/game_menus.h"
#include "shell/highscore_menu.h"
#include "shell/results_menu.h"

namespace {

template <class KIND>
MENU_MNGR::MENU* make() { return NEW KIND; }

struct MENU_KIND {
    const char* name;
    MENU_MNGR::MENU* (*make)();
};

// One line per menu class.
constexpr MENU_KIND MENU_KINDS[] = {
    {"QuitMenu", &make<MENU_MNGR::QUITMENU>},
    {"PauseMenu", &make<MENU_MNGR::PAUSEMENU>},
    {"MainMenu", &make<MENU_MNGR::MAINMENU>},
    {"OptionsMenu", &make<MENU_MNGR::OPTIONSMENU>},
    {"SteerMenu", &make<MENU_MNGR::STEERMENU>},
    {"StartMenu", &make<MENU_MNGR::STARTMENU>},
    {"ResultsMenu", &make<MENU_MNGR::RESULTSMENU>},
    {"HighscoreMenu", &make<MENU_MNGR::HIGHSCOREMENU>},
};

}  // namespace

MENU_MNGR::MENU* MENU_MNGR::make_menu(const char* name)
{
    for (const MENU_KIND& kind : MENU_KINDS) {
        if (name && str_equal(kind.name, name)) return kind.make();
    }
    return NEW MENU;
}
