// The game program.
#include "shell/game_entry.h"
#include "shell/program_objects.h"

namespace {
// The program-wide objects, before main and before anything else of the game.
[[maybe_unused]] const bool g_program_objects_built = (build_program_objects(), true);
}  // namespace

int main() { return game_main(nullptr); }
