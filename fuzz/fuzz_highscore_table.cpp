// fuzz-seconds: 30
// Any bytes as the highscore table: read (at most ten records, whatever the
// count says), sorted and cut, written, and read again, which must give the
// same records back byte for byte, best first.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_input_file.h"
#include "platform/file_system.h"
#include "shell/game.h"
#include "shell/highscore_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using HS = MENU_MNGR::HIGHSCOREMENU;
    const char* input = write_fuzz_input("fuzz_highscore_table", data, size);
    if (!input) return 0;
    const std::string written = std::string(input) + ".out";
    enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
    {
        HS::TABLE table;
        if (!HS::read_table(input, &table)) __builtin_trap();
        if (table.get_count() > HS::TABLE_ROWS) __builtin_trap();
        HS::sort_table(&table);
        for (int i = 1; i < table.get_count(); ++i) {
            if (table.get(i - 1)->get_score() < table.get(i)->get_score()) __builtin_trap();
        }
        for (float f : {enemy_hp_factor, enemy_shot_speed_factor}) {
            if (!std::isfinite(f) || f <= 0.0f) __builtin_trap();
        }
        const std::string bytes = HS::table_bytes(&table);
        if (!HS::write_table(written.c_str(), &table)) __builtin_trap();
        HS::TABLE again;
        if (!HS::read_table(written.c_str(), &again)) __builtin_trap();
        if (again.get_count() != table.get_count()) __builtin_trap();
        if (HS::table_bytes(&again) != bytes) __builtin_trap();
    }
    platform::fs_remove(written.c_str());
    platform::fs_remove(input);
    return 0;
}
