// fuzz-seconds: 60
// Any bytes as "Game.cfg", read by the game's configuration load without a
// window or device: every name and text fits its field, the players always
// have a set, and every binding is one the set can poll.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/player.h"
#include "shell/game.h"

namespace {

// The game reads "Game.cfg" from the working directory: a private one, for
// the length of each input only (libFuzzer's own paths are relative).
class PRIVATE_FOLDER {
public:
    PRIVATE_FOLDER() : back_(open(".", O_RDONLY | O_DIRECTORY))
    {
        static const std::string folder = [] {
            char tmpl[] = "/tmp/kt_fuzz_game_cfg_XXXXXX";
            const char* dir = mkdtemp(tmpl);
            if (!dir) std::abort();
            return std::string(dir);
        }();
        if (back_ < 0 || chdir(folder.c_str()) != 0) std::abort();
    }
    ~PRIVATE_FOLDER()
    {
        if (fchdir(back_) != 0) std::abort();
        close(back_);
    }

private:
    int back_;
};

bool known_code(int code)
{
    using BINDING = KTINPUT_HANDLER::BINDING;
    return code == BINDING::KEY || code == BINDING::ALT || code == BINDING::LMB || code == BINDING::RMB ||
           code == BINDING::MMB || (code >= BINDING::JOY_BUTTON_1 && code <= BINDING::MOUSE_AXIS_DOWN);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PRIVATE_FOLDER inside;
    FILE* f = std::fopen(GAME::CONFIG_FILE, "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    GAME* game = GAME::get_instance();
    game->load_config();
    for (const char* text : {game->get_string1(), game->get_string2(), game->get_string3()}) {
        if (std::strlen(text) >= GAME::TEXT_LENGTH) __builtin_trap();
    }
    for (int score : {-2147483647 - 1, -1, 0, 1000, 2147483647}) {
        const char* rank = game->get_rank_name(score);
        if (!rank || std::strlen(rank) >= GAME::RANK::NAME_LENGTH) __builtin_trap();
    }
    if (game->get_menu_scale(nullptr) != 1.0f) __builtin_trap();
    LIST2D<KTINPUT_HANDLER::SET*>* sets = game->get_input_sets();
    for (KTINPUT_HANDLER::SET* s = sets->get_first(); s; s = sets->get_next(s)) {
        for (int a = 0; a < KTINPUT_HANDLER::SET::ACTION_COUNT; ++a) {
            if (!known_code(s->get_binding(a)->code)) __builtin_trap();
        }
    }
    PLAYER* player = PLAYER::get_instance();
    if (!player->get_score1()->get_inputset() || !player->get_score2()->get_inputset()) __builtin_trap();
    return 0;
}
