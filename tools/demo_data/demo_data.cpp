/*
 * Runs the generator's modules one after another on a single DEMO_TREE, which collects the files
 * and the faults of all of them.
 */
#include "demo_data.h"

#include "fonts.h"
#include "game_config.h"
#include "levels.h"
#include "menus.h"
#include "meshes.h"
#include "music.h"
#include "pictures.h"
#include "settings.h"
#include "shots.h"
#include "enemies.h"
#include "bonuses.h"
#include "sounds.h"
#include "test_overlay.h"

bool write_demo_data(DEMO_TREE* tree, const DEMO_OPTIONS& options)
{
    demo_settings::write_settings(tree, options.start_level);
    demo_game_config::write_game_config(tree);
    demo_pictures::write_pictures(tree);
    demo_fonts::write_fonts(tree);
    demo_meshes::write_meshes(tree);
    demo_sounds::write_sounds(tree);
    demo_music::write_music(tree);
    demo_shots::write_shots(tree);
    demo_enemies::write_enemies(tree);
    demo_levels::write_levels(tree);
    demo_menus::write_menus(tree);
    demo_bonuses::write_bonuses(tree);
    // Comes after the campaign files because the overlay replaces some of them.
    if (options.test) demo_test_overlay::write_test_overlay(tree);
    tree->check_named_files();
    // A fault recorded by any step above, the name check included, makes this false.
    return tree->is_sound();
}
