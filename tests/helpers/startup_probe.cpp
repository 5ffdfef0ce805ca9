// The game's start-up and exit, watched, for the process tests:
//   kt_startup_probe use NAME...   uses the singletons in that order, then returns from main
//   kt_startup_probe entry         runs the game's entry function
//   kt_startup_probe fatal NAME... uses the singletons, then meets a fatal error
//   kt_startup_probe hold-lock     takes the game's lock, says "locked" and holds it until it is killed
// Every object of the start-up table and every watched singleton writes one line
// to standard output: "built X" as the table is built, "main" when main starts,
// and its name as it is destroyed.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "effects/sound_manager.h"
#include "foundation/exit_trace.h"
#include "foundation/system_helpers.h"
#include "foundation/winapi_app.h"
#include "graphics/d3d_renderer.h"
#include "shell/game.h"
#include "shell/game_entry.h"
#include "shell/program_objects.h"
#include "world/level.h"

namespace {

void write_line(const char* name)
{
    std::string line = std::string(name) + "\n";
    ssize_t ignored = ::write(1, line.data(), line.size());
    (void)ignored;
}

// The sink first, then the table, in this file's one initialiser.
[[maybe_unused]] const bool g_started = (EXIT_TRACE::set_sink(&write_line), build_program_objects(), true);

bool use(const char* name)
{
    const std::string n = name;
    if (n == "WINAPI_APP") return WINAPI_APP::get_instance() != nullptr;
    if (n == "GAME") return GAME::get_instance() != nullptr;
    if (n == "LEVEL") return LEVEL::get_instance() != nullptr;
    if (n == "SOUND_MNGR") return SOUND_MNGR::get_instance() != nullptr;
    if (n == "D3D_RENDERER") return D3D_RENDERER::get_instance() != nullptr;
    std::fprintf(stderr, "no singleton %s\n", name);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    write_line("main");
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold-lock") {
        if (!create_instance_mutex(GAME_INSTANCE_LOCK)) return 3;
        write_line("locked");
        for (;;) ::pause();
    }
    if (mode == "entry") return game_main(nullptr);
    for (int i = 2; i < argc; ++i) {
        if (!use(argv[i])) return 2;
    }
    if (mode == "fatal") {
        // No pooled buffer of this format exists: an error box, then the process ends.
        D3D_RENDERER::get_instance()->get_resource_manager()->get_vb_dyn(0x142, 10);
        return 4;
    }
    return mode == "use" ? 0 : 2;
}
