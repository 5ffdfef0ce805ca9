// The rows of weapon-upgrade icons: which weapons get one, the layout and its
// closing up, counts of adds and removes, the shared pool, the ammunition counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/heli.h"
#include "actors/shot_manager.h"
#include "actors/shot_weapons.h"
#include "graphics/marker.h"
#include "shell/cockpit_fixture.h"

namespace {

using kt_test::COCKPIT_TEST;

// Starts each test from a running level with both players in it and the icon files written
// beforehand. add() and remove() act on the helicopter unless a vehicle is given, names() lists a
// row in its order, and place_of() turns an icon's height into its place.
class COCKPIT_UPGRADES : public COCKPIT_TEST {
protected:
    void SetUp() override
    {
        COCKPIT_TEST::SetUp();
        // Smartbomb and the two "_2" weapons get icon files as well, so when a test finds no icon
        // for them, a missing file is not the reason.
        for (const char* w : {"Alpha", "Beta", "Gamma", "Dumbfire", "Sidewinder", "Smartbomb", "Dumbfire_2",
                              "Sidewinder_2"}) {
            write_icon(w, CLOSE);
        }
        join_both();
        start();
        frame();
    }
    void TearDown() override
    {
        // give_heli() leaves slots and sequences behind, and the shot manager is a singleton that
        // outlasts the fixture, so both are emptied before the base class takes its share down.
        SHOT_MNGR::get_instance()->clear();
        player->get_shot_slots()->clear();
        COCKPIT_TEST::TearDown();
    }
    static constexpr float CLOSE = 0.25f;

    COCKPIT::UPGRADEBOX* row(COCKPIT::PLAYER_CP* hud) { return hud->get_upgradebox(); }
    COCKPIT::UPGRADEBOX* heli_row() { return row(heli_hud()); }
    void add(const char* weapon, ACTOR* vehicle = nullptr)
    {
        ID_STRING id(weapon);
        cockpit->add_upgrade(vehicle ? vehicle : player->get_heli(), &id);
    }
    void remove(const char* weapon, ACTOR* vehicle = nullptr)
    {
        ID_STRING id(weapon);
        cockpit->remove_upgrade(vehicle ? vehicle : player->get_heli(), &id);
    }
    static std::vector<std::string> names(COCKPIT::UPGRADEBOX* box)
    {
        std::vector<std::string> out;
        box->get_icons()->for_each([&](COCKPIT::UPGRADE* i) { out.emplace_back(i->get_id()->c_str()); });
        return out;
    }
    // The icon's place below "MARK_First" (0 the top one).
    static float place_of(COCKPIT::UPGRADEBOX* box, const char* weapon)
    {
        ID_STRING id(weapon);
        COCKPIT::UPGRADE* icon = box->find_icon(&id);
        // Each place is ICON_SPACING lower than the one above, so an icon two spacings below the
        // marker gives 2. An icon that is not in the row gives -1, which no place from the top
        // down can be.
        const float top = box->find_marker("MARK_First")->get_local_matrix()->_42;
        return icon ? (top - icon->get_local_matrix()->_42) / COCKPIT::UPGRADEBOX::ICON_SPACING : -1.0f;
    }
    // The helicopter with a slot holding a sequence of `count` shots of `shot`.
    void give_heli(const char* shot, int count)
    {
        auto* heli = static_cast<PLAYER::HELI*>(player->get_heli());
        kt_test::write_file(folder.dir + "/Seq.txt", std::string("Shot= ") + shot +
                                                         "\nIntervals= 1 END\nOffset= 0 0 2\nPart= none\nCount= " +
                                                         std::to_string(count));
        FILE_DESC file;
        ASSERT_TRUE(file.open_read("Seq.txt"));
        auto* seq = new SHOT_MNGR::SEQUENCE;
        seq->load(&file);
        auto* slot = new SHOT_MNGR::SLOT;
        slot->set_owner(heli);
        heli->get_slots()->add(slot);
        slot->add_sequence(seq);
    }
};

TEST_F(COCKPIT_UPGRADES, a_removed_icon_closes_in_place_then_the_ones_below_move_up)
{
    add("Alpha");
    add("Beta");
    add("Gamma");
    EXPECT_EQ(names(heli_row()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_NEAR(place_of(heli_row(), "Gamma"), 2.0f, 1e-4f);
    remove("Beta");
    // Beta closes for 0.25 s. At 0.20 s it still holds place 1 and Gamma waits at 2; the 0.1 s
    // after that go past the end, when Beta moves to the pool and Gamma moves up.
    frames(CLOSE - 0.05);
    EXPECT_EQ(names(heli_row()).size(), 3u) << "Beta closes";
    EXPECT_NEAR(place_of(heli_row(), "Beta"), 1.0f, 1e-4f);
    EXPECT_NEAR(place_of(heli_row(), "Gamma"), 2.0f, 1e-4f);
    frames(0.1);
    EXPECT_EQ(names(heli_row()), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_NEAR(place_of(heli_row(), "Gamma"), 1.0f, 1e-4f);
    EXPECT_EQ(COCKPIT::get_upgrade_pool()->get_count(), 1);
}

TEST_F(COCKPIT_UPGRADES, a_weapon_added_three_times_shows_one_icon_that_closes_after_the_third_removal)
{
    for (int i = 0; i < 3; ++i) add("Alpha");
    EXPECT_EQ(names(heli_row()), (std::vector<std::string>{"Alpha"}));
    ID_STRING alpha("Alpha");
    COCKPIT::UPGRADE* icon = heli_row()->find_icon(&alpha);
    EXPECT_EQ(icon->get_count(), 3);
    remove("Alpha");
    remove("Alpha");
    // One of the three adds is still standing, and the wait is longer than the closing time, so an
    // icon that had begun to close would be gone by now.
    frames(CLOSE + 0.1);
    EXPECT_FALSE(icon->is_dying());
    EXPECT_EQ(heli_row()->get_icons()->get_count(), 1);
    remove("Alpha");
    EXPECT_TRUE(icon->is_dying());
    // Added again while it closes: the count rises, and it still goes.
    add("Alpha");
    EXPECT_EQ(icon->get_count(), 1);
    frames(CLOSE + 0.1);
    EXPECT_EQ(heli_row()->get_icons()->get_count(), 0);
}

TEST_F(COCKPIT_UPGRADES, three_weapons_never_get_an_icon_and_one_without_its_scene_gets_none)
{
    for (const char* w : {"Smartbomb", "Dumbfire_2", "SIDEWINDER_2", "NoSuchIcon", ""}) add(w);
    cockpit->add_upgrade(player->get_heli(), nullptr);
    EXPECT_EQ(heli_row()->get_icons()->get_count(), 0);
    remove("NoSuchIcon");
    cockpit->remove_upgrade(player->get_heli(), nullptr);
}

TEST_F(COCKPIT_UPGRADES, a_stopping_vehicle_pools_its_icons_at_once_for_the_next_row_that_needs_them)
{
    add("Alpha");
    add("Beta");
    ID_STRING alpha("Alpha");
    COCKPIT::UPGRADE* icon = heli_row()->find_icon(&alpha);
    cockpit->clear_upgrades(player->get_heli());
    EXPECT_EQ(heli_row()->get_icons()->get_count(), 0);
    EXPECT_EQ(COCKPIT::get_upgrade_pool()->get_count(), 2);
    // The pool holds Alpha and Beta, and the jeep's row takes the one whose weapon matches,
    // leaving 1. The icon must come back with a count of 1 and not closing, whatever state it was
    // in when the helicopter gave it up.
    add("Alpha", player->get_jeep());
    COCKPIT::UPGRADEBOX* jeep_row = row(cp()->get_jeep_hud());
    EXPECT_EQ(jeep_row->find_icon(&alpha), icon) << "the same icon object";
    EXPECT_FALSE(icon->is_dying());
    EXPECT_EQ(icon->get_count(), 1);
    EXPECT_NEAR(place_of(jeep_row, "Alpha"), 0.0f, 1e-4f);
    EXPECT_EQ(COCKPIT::get_upgrade_pool()->get_count(), 1);
}

// A counted icon adds the shots of the weapon and of its "_2" form, so 5 + 3 gives "008". Alpha is
// not a counted weapon and its text stays empty, though it has 5 shots.
TEST_F(COCKPIT_UPGRADES, counted_icons_show_the_vehicle_ammunition_in_three_digits_or_more)
{
    const struct {
        const char* weapon;
        int first, second;  // shots of the weapon and of its "_2"
        const char* text;
    } cases[] = {{"Dumbfire", 5, 0, "005"}, {"Dumbfire", 5, 3, "008"}, {"Sidewinder", 1200, 34, "1234"},
                 {"Alpha", 5, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weapon);
        cockpit->clear_upgrades(player->get_heli());
        // New vehicles keep the shots of one case out of the next; otherwise the second case would
        // count 5 + 5 + 3 shots and not the 8 it expects.
        player->create_vehicles();
        start();
        give_heli(c.weapon, c.first);
        if (c.second) give_heli((std::string(c.weapon) + "_2").c_str(), c.second);
        add(c.weapon);  // the row's icon, counted once more than the slot's own add
        frame();
        ID_STRING id(c.weapon);
        COCKPIT::UPGRADE* icon = heli_row()->find_icon(&id);
        ASSERT_TRUE(icon);
        EXPECT_STREQ(icon->get_count_text(), c.text);
        EXPECT_EQ(heli_row()->get_icons()->get_count(), 1) << "a \"_2\" weapon adds no icon of its own";
    }
}

TEST_F(COCKPIT_UPGRADES, an_icon_without_settings_closes_at_once_and_a_row_without_its_marker_uses_its_origin)
{
    // The file was there at the level start, yet deleting it now still counts, as the settings are
    // read only when the icon is made. Without them the closing time is 0, so one frame is enough
    // to remove the icon.
    std::remove((folder.dir + "/Cockpit/Alpha.upg").c_str());
    add("Alpha");
    ID_STRING alpha("Alpha");
    EXPECT_EQ(heli_row()->find_icon(&alpha)->get_close_delay(), 0.0f);
    remove("Alpha");
    frame();
    EXPECT_EQ(heli_row()->get_icons()->get_count(), 0);

    write_cockpit(kt_test::cockpit_text::scene("MARK_First"));
    start();
    add("Beta");
    add("Gamma");
    ID_STRING gamma("Gamma");
    // Beta sits at the row's origin and Gamma one spacing lower, at 0 - ICON_SPACING.
    EXPECT_NEAR(heli_row()->find_icon(&gamma)->get_local_matrix()->_42, -COCKPIT::UPGRADEBOX::ICON_SPACING, 1e-4f);
    frame();
    // The level ends: the rows and the pool go with the scene.
    cockpit->destroy();
    EXPECT_EQ(COCKPIT::get_upgrade_pool()->get_count(), 0);
}

}  // namespace
