// fuzz-seconds: 60
// Any bytes as a player record (a save file, a highscore row): the read must
// stay inside its fields, stop at the end of the file whatever the item count
// says, and never put a factor in force that is no positive number.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "actors/player.h"
#include "foundation/file_bin.h"
#include "fuzz_input_file.h"
#include "platform/file_system.h"
#include "shell/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = write_fuzz_input("fuzz_player_record", data, size);
    if (!path) return 0;
    enemy_hp_factor = enemy_shot_speed_factor = 1.0f;
    {
        PLAYER::SCORE record;
        FILE_BIN file;
        if (file.open_read(path)) {
            const BOOL whole = record.read(file);
            // Each item takes at least its name's zero byte and its count.
            if (record.get_items()->get_count() > static_cast<int>(size / 5)) __builtin_trap();
            if (std::strlen(record.get_initials()) >= PLAYER::SCORE::INITIALS_LENGTH) __builtin_trap();
            if (!record.get_inputset()) __builtin_trap();
            for (float f : {enemy_hp_factor, enemy_shot_speed_factor}) {
                if (!std::isfinite(f) || f <= 0.0f) __builtin_trap();
            }
            if (whole && size < 38) __builtin_trap();  // the smallest whole record
        }
    }
    platform::fs_remove(path);
    return 0;
}
