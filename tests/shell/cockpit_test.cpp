// The cockpit display: the hit-point bar, the flash, the life stamps, the score,
// which part shows, the input-set icons, when nothing is drawn, and a scene
// that lacks its parts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "graphics/marker.h"
#include "shell/cockpit_fixture.h"
#include "shell/menu_manager.h"

namespace {

using kt_test::COCKPIT_TEST;

// The figures fit a bar of twelve steps rounded to the nearest one: 1.01 of 24 is 0.505 steps,
// still one step and "HP_11.tga", while 0.99 is 0.495 steps, so the bar is empty and blinks. More
// than the full amount shows as full, and a maximum of zero or less shows as empty.
TEST_F(COCKPIT_TEST, the_bar_shows_the_share_of_hit_points_left_and_blinks_while_empty)
{
    const struct {
        float max;    // the vehicle's hit points at the reset
        float hp;     // then
        const char* texture;
    } cases[] = {
        {12.0f, 12.0f, "HP_0.tga"},          {12.0f, 6.0f, "HP_6.tga"},   {12.0f, 1.0f, "HP_11.tga"},
        {24.0f, 1.01f, "HP_11.tga"},         {24.0f, 0.99f, "blink"},     {12.0f, 0.0f, "blink"},
        {12.0f, -3.0f, "blink"},             {12.0f, 40.0f, "HP_0.tga"},  {0.0f, 0.0f, "blink"},
        {-5.0f, 2.0f, "blink"},
    };
    join_both();
    for (const auto& c : cases) {
        ACTOR* heli = player->get_heli();
        // The first difference brings the vehicle to c.max and must come before start(), which
        // takes the hit points found then as the full bar. The second comes after it: for 6 of 12
        // that is -6, which leaves half the bar.
        heli->add_hp(c.max - heli->get_hp(), TRUE);
        start();
        heli->add_hp(c.hp - heli->get_hp(), TRUE);
        frame();
        COCKPIT::PLAYER_CP* hud = heli_hud();
        ASSERT_TRUE(hud);
        const std::string label = std::to_string(c.hp) + " of " + std::to_string(c.max);
        if (std::string(c.texture) != "blink") {
            EXPECT_EQ(bar_texture(hud), texture(c.texture)) << label;
            continue;
        }
        EXPECT_EQ(hud->get_hp_index(), COCKPIT::PLAYER_CP::EMPTY_BAR) << label;
        // The phase of the blink is not fixed at this frame, so either texture is accepted and
        // remembered; what counts is the change after 0.31 s and the return after 0.31 s more.
        TEXTURE* first = bar_texture(hud);
        EXPECT_TRUE(first == texture("HP_xblink0.tga") || first == texture("HP_xblink1.tga")) << label;
        frames(0.31);
        EXPECT_NE(bar_texture(hud), first) << label << ": the empty bar blinks";
        frames(0.31);
        EXPECT_EQ(bar_texture(hud), first) << label;
    }
}

// The second hit comes 0.05 s after the first. Were it ignored, the flash would end at 0.10 s and
// fail the check at 0.14 s; were a tenth added to the time left, it would last until 0.20 s and
// fail the one at 0.17 s. Counting a tenth anew from the second hit, to 0.15 s, passes both.
TEST_F(COCKPIT_TEST, a_second_hit_lengthens_the_flash_to_a_tenth_of_a_second_after_it)
{
    join_both();
    start();
    frame();
    COCKPIT::PLAYER_CP* hud = heli_hud();
    ACTOR* heli = player->get_heli();
    cockpit->flash_player(heli);
    EXPECT_TRUE(hud->get_flash_part()->is_visible());
    frames(0.05);
    cockpit->flash_player(heli);
    frames(0.09);
    EXPECT_TRUE(hud->get_flash_part()->is_visible()) << "0.14 s after the first hit";
    frames(0.03);
    EXPECT_FALSE(hud->get_flash_part()->is_visible()) << "0.12 s after the second";
    EXPECT_FALSE(hud->is_flashing());
    EXPECT_FALSE(cp()->get_jeep_hud()->get_flash_part()->is_visible()) << "only the hit vehicle's part flashes";
}

// The stamps are the lives less one, so 5 lives give 4 stamps; one life, none or a negative count
// gives no stamp, and a huge count stops at MAX_STAMPS.
TEST_F(COCKPIT_TEST, spare_lives_are_stamped_along_the_part_side_and_at_most_fifty)
{
    const struct {
        int lives;
        int stamps;
    } cases[] = {{1, 0}, {2, 1}, {5, 4}, {0, 0}, {-7, 0}, {INT_MAX, COCKPIT::MAX_STAMPS}};
    join_both();
    for (const auto& c : cases) {
        for (PLAYER::SCORE* record : {player->get_score1(), player->get_score2()}) {
            // Each record is first brought to zero and then to the count of the case. One step
            // with the difference would overflow an int in the last case, which follows -7 and
            // would need INT_MAX + 7.
            record->add_lives(-record->get_lives());
            record->add_lives(c.lives);
        }
        start();
        frame();
        for (COCKPIT::PLAYER_CP* hud : {cp()->get_heli_hud(), cp()->get_jeep_hud()}) {
            EXPECT_EQ(hud->get_stamps_drawn(), c.stamps) << c.lives << " lives, part " << hud->get_role();
            EXPECT_FALSE(hud->get_life_object()->is_visible()) << "the stamp is drawn only by the text job";
            if (c.stamps < 2) continue;
            // The last stamp is left where it was drawn: left of the marker for
            // the helicopter, right of it for the others.
            const float marker_x = hud->find_marker("MARK_Life")->get_world_matrix()->_41;
            const float last_x = hud->get_life_object()->get_world_matrix()->_41;
            // The first stamp has offset zero, so the last of n stands n - 1 steps away: 5 lives
            // give 4 stamps and an offset of 3 * LIFE_STEP.
            const float expected = marker_x + (hud == cp()->get_heli_hud() ? -1.0f : 1.0f) *
                                                  COCKPIT::PLAYER_CP::LIFE_STEP * float(c.stamps - 1);
            EXPECT_NEAR(last_x, expected, 1e-3f) << c.lives << " lives";
        }
    }
}

// The two INT_MAX parts add up to 4294967294, more than an int holds, so the sum has to be made in
// a wider type. Seven digits are a minimum filled with zeros, not a limit: 99999999 + 1 is written
// with all its nine digits.
TEST_F(COCKPIT_TEST, the_score_is_banked_plus_pending_in_seven_digits_and_never_wraps)
{
    const struct {
        int banked, pending;
        const char* text;
    } cases[] = {{1234, 50, "0001284"}, {0, 0, "0000000"}, {INT_MAX, INT_MAX, "4294967294"}, {99999999, 1, "100000000"}};
    join_both();
    for (const auto& c : cases) {
        PLAYER::SCORE* record = player->get_score1();
        // The same record serves all cases, so it starts each from a cleared score. commit() banks
        // what was added up to then, and the second add_score() stays pending because no commit
        // follows it: in the first case 1234 is banked and 50 waits.
        record->clear_score();
        record->add_score(c.banked);
        record->commit();
        record->add_score(c.pending);
        start();
        frame();
        EXPECT_STREQ(heli_hud()->get_score_text(), c.text);
    }
}

// Player 1 has the helicopter's part, player 2 the jeep's or the boat's, chosen by water_enabled.
// A part shows only while its player's status is PLAYING, so in the third case the boat's part
// stands alone.
TEST_F(COCKPIT_TEST, the_part_of_each_vehicle_in_play_shows_and_the_others_hide)
{
    auto hud_of = [&](int i) { return i == 0 ? cp()->get_heli_hud() : i == 1 ? cp()->get_jeep_hud() : cp()->get_boat_hud(); };
    const struct {
        int heli_status, jeep_status;
        BOOL water;
        bool heli, jeep, boat;
    } cases[] = {
        {PLAYER::SCORE::PLAYING, PLAYER::SCORE::PLAYING, FALSE, true, true, false},
        {PLAYER::SCORE::PLAYING, PLAYER::SCORE::PLAYING, TRUE, true, false, true},
        {PLAYER::SCORE::NOT_JOINED, PLAYER::SCORE::PLAYING, TRUE, false, false, true},
        {PLAYER::SCORE::OUT, PLAYER::SCORE::NOT_JOINED, FALSE, false, false, false},
    };
    start();
    for (const auto& c : cases) {
        player->get_score1()->set_status(c.heli_status);
        player->get_score2()->set_status(c.jeep_status);
        level->water_enabled = c.water;
        int draws[3];
        // The draw counters run on from frame to frame, so only the difference across this one
        // frame tells whether the texts of a part were drawn.
        for (int i = 0; i < 3; ++i) draws[i] = hud_of(i)->get_text_draws();
        frame();
        EXPECT_EQ(cp()->get_heli_hud()->is_visible() != FALSE, c.heli);
        EXPECT_EQ(cp()->get_jeep_hud()->is_visible() != FALSE, c.jeep);
        EXPECT_EQ(cp()->get_boat_hud()->is_visible() != FALSE, c.boat);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(hud_of(i)->get_life_object()->is_visible());
            EXPECT_EQ(hud_of(i)->get_text_draws() - draws[i], hud_of(i)->is_visible() ? 1 : 0) << "texts only for a shown part";
        }
    }
    // The boat's part shows player 2's record.
    player->get_score2()->set_status(PLAYER::SCORE::PLAYING);
    level->water_enabled = TRUE;
    player->get_score2()->add_score(77);
    frame();
    EXPECT_STREQ(cp()->get_boat_hud()->get_score_text(), "0000077");
}

TEST_F(COCKPIT_TEST, the_input_set_icon_follows_the_place_of_the_record_set_in_the_list)
{
    std::vector<KTINPUT_HANDLER::SET*> sets = add_input_sets();
    KTINPUT_HANDLER::SET outside("Outside");
    const struct {
        KTINPUT_HANDLER::SET* set;
        int shown;  // -1: none
    } cases[] = {{sets[2], 2}, {sets[0], 0}, {&outside, -1}, {nullptr, -1}};
    for (const auto& c : cases) {
        player->get_score1()->set_inputset(c.set);
        start();
        OBJ_COLLECTION* group = cp()->find_collection("Continue_Heli");
        for (int n = 0; n < 3; ++n) {
            OBJ3D_BASE* icon = COCKPIT::CP::find_steer_object(group, n);
            EXPECT_EQ(icon->is_visible() != FALSE, n == c.shown) << "Steer_" << n;
            if (n == c.shown) EXPECT_EQ(icon->get_render_job()->layer, COCKPIT::STEER_LAYER);
        }
    }
    // A change of set shows at the next level start only.
    player->get_score1()->set_inputset(sets[1]);
    // The last case started the level without a set, so Steer_1 would appear here only if frame()
    // read the record's set again.
    frame();
    EXPECT_FALSE(COCKPIT::CP::find_steer_object(cp()->find_collection("Continue_Heli"), 1)->is_visible());
}

TEST_F(COCKPIT_TEST, nothing_is_queued_while_a_menu_is_open_or_in_the_credits)
{
    join_both();
    start();
    RENDER_LIST* list = RENDER_LIST::get_instance();
    // The list is emptied so that queued() sees only what the next update() puts in. The second
    // check for zero needs no clearing, since the first has just found the list empty.
    list->clear();
    cockpit->update();
    EXPECT_GT(queued(), 0);
    list->clear();
    MENU_MNGR::get_instance()->set_open_for_tests(TRUE);
    cockpit->update();
    EXPECT_EQ(queued(), 0);
    MENU_MNGR::get_instance()->set_open_for_tests(FALSE);
    const std::string was = GAME::get_instance()->get_level_name();
    GAME::get_instance()->set_level("Credits");
    cockpit->update();
    EXPECT_EQ(queued(), 0);
    GAME::get_instance()->set_level(was.c_str());
    cockpit->update();
    EXPECT_GT(queued(), 0);
}

TEST_F(COCKPIT_TEST, a_scene_without_a_part_logs_it_once_and_the_rest_still_shows)
{
    // One line per object missing: the part markers and rows are missing from
    // all three parts, "MARK_Text" from both groups; "Flash" is optional.
    const struct {
        const char* name;
        int lines;
    } cases[] = {{"Heli", 1}, {"Continue_JB", 1}, {"MARK_Text", 2}, {"MARK_Score", 3}, {"MARK_Life", 3},
                 {"Upgrades", 3}, {"Heli_HP", 1}, {"Jeep_Life", 1}, {"Flash", 0}, {"MARK_First", 3}};
    write_icon("Gun");
    for (const auto& c : cases) {
        const char* name = c.name;
        write_cockpit(kt_test::cockpit_text::scene(name));
        // The quotes keep "Heli" from matching lines about "Heli_HP", and as the log goes on
        // growing through the cases, only the difference from this count belongs to the case.
        const int before = log_lines_with("\"" + std::string(name) + "\"");
        join_both();
        player->get_score1()->add_lives(3);
        start();
        // Five rounds of the calls that use the parts: a line logged anew in each round would come
        // out as five or more instead of the count expected.
        for (int i = 0; i < 5; ++i) {
            cockpit->flash_player(player->get_heli());
            cockpit->add_upgrade(player->get_heli(), nullptr);
            ID_STRING gun("Gun");
            cockpit->add_upgrade(player->get_heli(), &gun);
            frame();
            cockpit->remove_upgrade(player->get_heli(), &gun);
            cockpit->clear_upgrades(player->get_jeep());
        }
        EXPECT_EQ(log_lines_with("\"" + std::string(name) + "\"") - before, c.lines) << name;
        EXPECT_TRUE(cp()->get_jeep_hud()) << name;
        EXPECT_STREQ(cp()->get_jeep_hud()->get_score_text(), "0000000") << name << ": the jeep's part still shows";
        cockpit->destroy();
    }
}

TEST_F(COCKPIT_TEST, without_a_scene_file_or_fonts_the_level_runs_without_what_is_missing)
{
    std::remove((folder.dir + "/Other/Font1.fon").c_str());
    join_both();
    player->get_score1()->add_lives(3);
    start();
    frame();
    EXPECT_STREQ(heli_hud()->get_score_text(), "") << "no score without the font";
    EXPECT_EQ(heli_hud()->get_stamps_drawn(), 0);
    EXPECT_TRUE(bar_texture(heli_hud()) == texture("HP_0.tga")) << "the bar needs no font";
    cockpit->destroy();

    // A scene file without its block is logged; a data tree without the file
    // has no cockpit and says nothing.
    const struct {
        bool file;
        int lines;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        if (c.file) {
            write_cockpit("[OBJ_COLLECTION]\nId= Cockpit\n");
        } else {
            std::remove((folder.dir + "/Cockpit/Cockpit.dsc").c_str());
        }
        const int before = log_lines_with("Cockpit.dsc");
        start();
        cockpit->flash_player(player->get_heli());
        ID_STRING gun("Gun");
        cockpit->add_upgrade(player->get_heli(), &gun);
        cockpit->clear_upgrades(player->get_heli());
        frame();
        EXPECT_EQ(log_lines_with("Cockpit.dsc") - before, c.lines) << c.file;
        EXPECT_FALSE(cp()->get_heli_hud());
        cockpit->destroy();
    }
    // The cockpit is destroyed by now, and these calls have no check after them: they pass by
    // returning.
    cockpit->update();
    cockpit->flash_player(player->get_heli());
}

}  // namespace
