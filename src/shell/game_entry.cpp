#include "shell/game_entry.h"

#include <string>

#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "foundation/system_helpers.h"
#include "foundation/winapi_app.h"
#include "platform/file_system.h"
#include "shell/game.h"
#include "shell/game_test_mode.h"

namespace {

// The first start writes "FirstStart=No" and starts the launcher instead of the
// game. True when the game is to run.
bool past_first_start()
{
    FILE_INI ini("Game.ini");
    if (!ini.get_bool("StartUp", "FirstStart", TRUE)) return true;
    ini.write_bool("StartUp", "FirstStart", FALSE);
    if (ini.get_bool("StartUp", "FirstStart", TRUE)) {
        // Every start would be a first start, and the launcher could not save
        // either: run the game on its defaults instead.
        const std::string text = std::string("The settings file ") + platform::native_path(ini.get_path()) +
                                 " cannot be written, so the settings launcher is not started. The game runs with "
                                 "the settings it has.";
        message_box(text.c_str(), "Message");
        return true;
    }
    run_program("KorvanTideConfig.exe", 0);
    return false;
}

bool working_directory_fits()
{
    char folder[4096];
    if (GAME::working_directory_fits(folder, sizeof folder)) return true;
    const std::string text = std::string("The game cannot run in the folder ") + folder +
                             ": its path is longer than " + std::to_string(GAME::max_working_directory()) +
                             " characters. Move the game to a folder with a shorter path.";
    message_box(text.c_str(), "Message");
    return false;
}

}  // namespace

int game_main(HINSTANCE instance)
{
    if (!create_instance_mutex(GAME_INSTANCE_LOCK)) return 0;
    // Before any settings file is read: every path of the game starts with the folder.
    if (!working_directory_fits()) return 0;
    // A test run that could not end by itself never starts: neither the game
    // nor, on a first start, the launcher.
    if (TEST_MODE::enter_from_environment() == TEST_MODE::ENVIRONMENT::REFUSED) return BAD_TEST_MODE_EXIT_CODE;
    if (!past_first_start()) return 0;
    WINAPI_APP::get_instance()->set_instance(instance);
    GAME* game = GAME::get_instance();
    game->init();
    game->run();
    game->shutdown();
    return 0;
}
