// The level's interpolator pool and factory: "PreCreate.txt" filling the pool,
// taking and putting back by name, the text and scene readers with their
// search order, the creator hook around a scene, refused attaches, and what a
// data author is told about a file, a name or a kind that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "world/landscape_fixture.h"
#include "world/level_posips.h"

namespace {

using POS_INTERPOLATOR::POS_IP_BASE;

// A rotation section of a text file: its x speed tells one file from another.
std::string rotation(const char* name, float speed, const char* kind = "ROTATION_IP")
{
    return std::string("[POS_IP]\nName= ") + name + "\nKind= " + kind + "\nRotVelocitysXYZ= " +
           std::to_string(speed) + " 0 0\n";
}

float x_speed(POS_IP_BASE* ip) { return static_cast<POS_INTERPOLATOR::ROTATION_IP*>(ip)->get_speeds()[0]; }

// A hook that makes nothing, to see that the reader puts it back.
class NULL_CREATER : public POS_INTERPOLATOR::CREATER_BASE {
public:
    POS_IP_BASE* create(const char*) override { return nullptr; }
};

class POSIP_POOL : public kt_test::LANDSCAPE_TEST {
protected:
    void SetUp() override
    {
        LANDSCAPE_TEST::SetUp();
        std::filesystem::create_directories(folder.dir + "/Other");
    }
    void TearDown() override
    {
        // The readers' reports are the level's: its end forgets them.
        level()->end();
        LANDSCAPE_TEST::TearDown();
    }
    void write_other(const std::string& name, const std::string& text) { kt_test::write_file(folder.dir + "/Other/" + name, text); }
    void write_level(const std::string& name, const std::string& text)
    {
        kt_test::write_file(folder.dir + "/Levels/Land/" + name, text);
    }
    LIST2D<POS_IP_BASE*>* pool() { return level()->get_posip_pool(); }
    std::vector<float> pooled_speeds()
    {
        std::vector<float> out;
        for (POS_IP_BASE* ip = pool()->get_first(); ip; ip = pool()->get_next(ip)) out.push_back(x_speed(ip));
        return out;
    }
};

TEST_F(POSIP_POOL, precreate_pools_each_triple_in_order_and_take_hands_them_out_before_loading_fresh)
{
    write_other("A.txt", rotation("Spin", 10) + rotation("Other", 5));
    write_level("B.txt", rotation("spin", 20));
    write_level("PreCreate.txt",
                "[BONI]\nCoin 4\nEND\n"
                "[POS_IPS]\nA.txt Spin 2\nA.txt Other 0\nA.txt Other -3\nB.txt SPIN 1\nEND\n"
                "[POS_IPS]\nA.txt Spin 1\nEND\n");
    level()->load_precreate();
    EXPECT_EQ(pooled_speeds(), (std::vector<float>{10, 10, 20, 10}));

    std::vector<float> taken;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        std::unique_ptr<POS_IP_BASE> ip(level()->take_pooled_posip("A.txt", "sPiN"));
        ASSERT_TRUE(ip);
        names.push_back(ip->get_id());
        taken.push_back(x_speed(ip.get()));
        if (i == 2) level()->put_pooled_posip(ip.release());
    }
    // The third went back to the end and came out again before a fresh load,
    // which has the name it was asked by.
    EXPECT_EQ(taken, (std::vector<float>{10, 10, 20, 10, 20, 10}));
    EXPECT_EQ(names, (std::vector<std::string>{"Spin", "Spin", "SPIN", "Spin", "SPIN", "sPiN"}));
    ASSERT_EQ(pool()->get_count(), 0);
    // Not pooled: loaded from the file each time, the pool not growing.
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<POS_IP_BASE> ip(level()->take_pooled_posip("A.txt", "Other"));
        ASSERT_TRUE(ip);
        EXPECT_EQ(x_speed(ip.get()), 5.0f);
    }
    EXPECT_EQ(pool()->get_count(), 0);
    EXPECT_EQ(log_lines_with("LEVEL::"), 0) << folder.log_text();
}

TEST_F(POSIP_POOL, the_last_extension_chooses_the_reader_and_a_text_file_is_looked_for_in_other_first)
{
    const std::string scene = "[*OBJECTS*]\n" + kt_test::scene_text::simple("Spin") + "[*END*]\n";
    std::string moving = scene;
    moving.replace(moving.find("Interpolator= NO_IP"), 19, "Interpolator= ROTATION_IP RotVelocitysXYZ= 30 0 0");
    write_level("x.DsC", moving);
    write_level("x.dsc.txt", rotation("Spin", 40));
    write_level("x", rotation("Spin", 50));
    write_other("Both.txt", rotation("Spin", 60));
    write_level("Both.txt", rotation("Spin", 70));
    const struct {
        const char* file;
        float speed;
    } cases[] = {{"x.DsC", 30}, {"x.dsc.txt", 40}, {"x", 50}, {"Both.txt", 60}};
    for (const auto& c : cases) {
        std::unique_ptr<POS_IP_BASE> ip(level()->load_posip(c.file, "Spin"));
        ASSERT_TRUE(ip) << c.file;
        // The level's own rotation, named, from either reader.
        EXPECT_NE(dynamic_cast<LEVEL::EN_ROTATION_IP*>(ip.get()), nullptr) << c.file;
        EXPECT_STREQ(ip->get_id(), "Spin") << c.file;
        EXPECT_EQ(x_speed(ip.get()), c.speed) << c.file;
    }
    // Found in the second folder: no failed open is logged for the first.
    EXPECT_EQ(log_lines_with("Other"), 0) << folder.log_text();
}

TEST_F(POSIP_POOL, a_spline_of_a_pooled_file_is_the_enemy_spline_and_reads_its_height_only_from_text)
{
    const std::string path = "Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin Type= 1 CPCount= 4 "
                             "Controlpoints= 0 0 -10 0 0 0 0 0 10 0 0 20 PreCalcDistances= 20\n";
    write_level("Paths.txt", "[POS_IP]\nName= Path\nKind= SPLINE_IP\n" + path + "Height= 7\n");
    std::string scene = "[*OBJECTS*]\n" + kt_test::scene_text::simple("Path") + "[*END*]\n";
    scene.replace(scene.find("Interpolator= NO_IP"), 19, "Interpolator= SPLINE_IP " + path);
    write_level("Paths.dsc", scene);

    std::unique_ptr<POS_IP_BASE> text(level()->load_posip("Paths.txt", "Path"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->get_type(), LEVEL::EN_SPLINE_IP::TYPE);
    EXPECT_EQ(static_cast<LEVEL::EN_SPLINE_IP*>(text.get())->get_height(), 7.0f);
    EXPECT_TRUE(LEVEL::is_posip_text_mode());
    std::unique_ptr<POS_IP_BASE> from_scene(level()->load_posip("Paths.dsc", "Path"));
    ASSERT_TRUE(from_scene);
    EXPECT_EQ(from_scene->get_type(), LEVEL::EN_SPLINE_IP::TYPE);
    EXPECT_EQ(static_cast<LEVEL::EN_SPLINE_IP*>(from_scene.get())->get_height(), -1.0f);
    EXPECT_FALSE(LEVEL::is_posip_text_mode());
}

TEST_F(POSIP_POOL, a_scene_object_that_does_not_move_does_not_end_the_search_and_the_hook_is_put_back_on_every_path)
{
    using kt_test::scene_text::simple;
    std::string moving = simple("Spin");
    moving.replace(moving.find("Interpolator= NO_IP"), 19, "Interpolator= ROTATION_IP RotVelocitysXYZ= 30 0 0");
    write_level("Scene.dsc", "[*OBJECTS*]\n" + simple("Spin") + simple("Rock") + "[ACTIONS]\nActionCount= 0\n" +
                                 moving + "[*END*]\n");
    write_level("Flat.dsc", simple("Spin"));
    NULL_CREATER mine;
    POS_INTERPOLATOR::set_creater(&mine);
    const struct {
        const char* file;
        const char* name;
        bool found;
    } cases[] = {{"Missing.dsc", "Spin", false}, {"Flat.dsc", "Spin", false}, {"Scene.dsc", "Rock", false},
                 {"Scene.dsc", "Spin", true}};
    for (const auto& c : cases) {
        std::unique_ptr<POS_IP_BASE> ip(level()->load_posip_from_dsc(c.file, c.name));
        EXPECT_EQ(ip != nullptr, c.found) << c.file << " " << c.name;
        if (ip) {
            EXPECT_EQ(x_speed(ip.get()), 30.0f);
        }
        EXPECT_EQ(POS_INTERPOLATOR::get_creater(), &mine) << c.file << " " << c.name;
    }
    POS_INTERPOLATOR::set_creater(nullptr);
}

TEST_F(POSIP_POOL, an_attach_the_actor_refuses_puts_the_interpolator_at_the_end_of_the_pool)
{
    write_level("A.txt", rotation("Spin", 10));
    auto actor = box_actor(COLLISION_MNGR::KIND_ENEMY, 0, 0);
    auto* first = new LEVEL::EN_ROTATION_IP;
    level()->put_pooled_posip(first);
    ID_STRING missing("NoSuchPart");
    level()->attach_posip(actor.get(), &missing, "A.txt", "Spin");
    // Loaded fresh (none of that name pooled), refused, kept behind the one there.
    ASSERT_EQ(pool()->get_count(), 2);
    EXPECT_EQ(pool()->get_first(), first);
    EXPECT_STREQ(pool()->get_next(first)->get_id(), "Spin");

    ID_STRING body("Body");
    level()->attach_posip(actor.get(), &body, "A.txt", "Spin");
    EXPECT_EQ(pool()->get_count(), 1);
    EXPECT_STREQ((*actor->find_obj("Body")->get_posip())->get_id(), "Spin");
    level()->attach_posip(nullptr, &body, "A.txt", "Spin");
    EXPECT_EQ(pool()->get_count(), 1);
    actor->stop();
}

TEST_F(POSIP_POOL, what_is_missing_is_logged_once_per_file_and_name_and_a_missing_precreate_says_nothing)
{
    write_level("A.txt", rotation("Spin", 10) + rotation("Strange", 1, "WOBBLE_IP") +
                             rotation("Button", 1, "MBUTTON_SIMPLE_IP") + rotation("Button2", 1, "mbutton_simple_ip"));
    level()->load_precreate();
    EXPECT_EQ(folder.log_text(), "");
    const std::string long_name(80, 'n');
    const std::string long_file(260, 'f');
    // "Levels\Land\" and this name fill the 255 characters of a path: a longer
    // name cut there would open this file.
    const std::string cut_to(255 - 12, 'p');
    write_level(cut_to, rotation("Spin", 99));
    const std::string path_filler = cut_to + "A.txt";
    const struct {
        const char* file;
        const char* name;
        const char* logged;
    } cases[] = {
        {"Nowhere.txt", "Spin", "Nowhere.txt"},
        {"Nowhere.dsc", "Spin", "Nowhere.dsc"},
        {"A.txt", "Absent", "\"Absent\""},
        {"A.txt", "Strange", "WOBBLE_IP"},
        {"A.txt", long_name.c_str(), "is refused"},
        {long_file.c_str(), "Spin", "is refused"},
        // Short enough a name, too long a path: never a cut path to another file.
        {path_filler.c_str(), "Spin", "path is too long"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) EXPECT_EQ(level()->load_posip(c.file, c.name), nullptr) << c.file << " " << c.name;
    }
    for (const auto& c : cases) EXPECT_GE(log_lines_with(c.logged), 1) << c.logged;
    // Seven lines of the pool, and the path builder's own for the long path in
    // each of the two folders asked.
    EXPECT_EQ(log_lines_with("\n"), 9) << folder.log_text();
    EXPECT_EQ(log_lines_with("is neither in Other\\ nor in Levels\\Land\\"), 2) << folder.log_text();
    // The longest accepted name is made.
    const std::string name79(79, 'n');
    write_level("Long.txt", rotation(name79.c_str(), 3));
    std::unique_ptr<POS_IP_BASE> ip(level()->load_posip("Long.txt", name79.c_str()));
    ASSERT_TRUE(ip);
    EXPECT_EQ(std::string(ip->get_id()), name79);
}

TEST_F(POSIP_POOL, a_line_of_more_than_a_thousand_makes_a_thousand_with_a_log_line)
{
    write_level("A.txt", rotation("Spin", 10));
    write_level("PreCreate.txt", "[POS_IPS]\nA.txt Spin 1001\nNowhere.txt Spin 900\nA.txt Spin\nEND\n");
    level()->load_precreate();
    EXPECT_EQ(pool()->get_count(), LEVEL::MAX_POOLED_PER_LINE);
    EXPECT_EQ(log_lines_with("too many"), 1);
    // The missing file is said once, not 900 times.
    EXPECT_EQ(log_lines_with("Nowhere.txt"), 1);
    level()->end();
    EXPECT_EQ(pool()->get_count(), 0);
}

// Each menu kind read by the level carries the name it was asked by, so one
// that a menu's stop handed back is taken out again rather than loaded anew
// (and the pool does not grow at every opening).
TEST_F(POSIP_POOL, a_menu_kind_read_by_the_level_bears_its_name_and_comes_back_out_of_the_pool)
{
    const char* const path = " Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin"
                             " Type= 1 CPCount= 4 Controlpoints= 0 0 0 0 0 0 0 0 10 0 0 10 PreCalcDistances= 20";
    const char* const spring = " Speeds= 1 2 Offsets= -0.1 0.1 Decay= 0.01";
    const struct {
        const char* name;
        const char* kind;
        std::string values;
    } kinds[] = {{"Press", "MBUTTON_SIMPLE_IP", spring},
                 {"Fly", "MBUTTON_EXPLODE_IP", std::string(spring) + path},
                 {"Knob", "MROTKNOB_IP", " Range= -90 90 Step= 10"},
                 {"Part", "MEXPLODE_IP", path}};
    std::string text;
    for (const auto& k : kinds) text += std::string("[POS_IP]\nName= ") + k.name + "\nKind= " + k.kind + k.values + "\n";
    write_other("Menu.txt", text);
    for (const auto& k : kinds) {
        POS_IP_BASE* ip = level()->take_pooled_posip("Menu.txt", k.name);
        ASSERT_TRUE(ip) << k.name;
        EXPECT_STREQ(ip->get_id(), k.name);
        level()->put_pooled_posip(ip);
        EXPECT_EQ(level()->take_pooled_posip("Menu.txt", k.name), ip) << k.name << ": the one handed back";
        EXPECT_EQ(pool()->get_count(), 0) << k.name;
        delete ip;
    }
}

TEST_F(POSIP_POOL, an_avoid_prefix_matches_names_that_begin_with_it_in_any_case)
{
    CONTAINER<ID_STRING*, 64, 128>* prefixes = LEVEL::get_avoid_impact_prefixes();
    prefixes->add(new ID_STRING("Tree"));
    prefixes->add(new ID_STRING("rock_"));
    const struct {
        const char* name;
        BOOL avoided;
    } cases[] = {{"Tree", TRUE},  {"TREE_01", TRUE}, {"Rock_Big", TRUE}, {"Tre", FALSE},
                 {"Rocky", FALSE}, {"BigTree", FALSE}, {"", FALSE}};
    for (const auto& c : cases) EXPECT_EQ(LEVEL::is_avoid_impact(c.name), c.avoided) << c.name;
    EXPECT_FALSE(LEVEL::is_avoid_impact(nullptr));
    level()->reset_level_values_for_tests();
    EXPECT_FALSE(LEVEL::is_avoid_impact("Tree"));
}

}  // namespace

TEST(POSIP_FACTORY, each_keyword_of_the_table_makes_its_kind_in_any_case_and_any_other_none)
{
    const struct {
        const char* keyword;
        int type;
    } cases[] = {
        {"SPLINE_IP", 104},        {"crash_ip", 106},          {"ROTATION_IP", 2},     {"Restricted_Rot_IP", 105},
        {"FOLLOW_PLAYER_IP", 107}, {"MBUTTON_SIMPLE_IP", 108}, {"mbutton_explode_ip", 109},
        {"MROTKNOB_IP", 110},      {"MEXPLODE_IP", 111},       {"HELI_SPLINE_IP", 112},
    };
    for (const auto& c : cases) {
        std::unique_ptr<POS_IP_BASE> ip(LEVEL::get_instance()->create_posip(c.keyword));
        ASSERT_TRUE(ip) << c.keyword;
        EXPECT_EQ(ip->get_type(), c.type) << c.keyword;
    }
    EXPECT_EQ(LEVEL::get_instance()->create_posip("WOBBLE_IP"), nullptr);
    EXPECT_EQ(LEVEL::get_instance()->create_posip(nullptr), nullptr);
}
