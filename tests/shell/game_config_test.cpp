// "Game.cfg" beside "Game.ini": input sets, ranks, texts, menu scales and the
// textures never compressed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/player.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture_manager.h"
#include "shell/game.h"
#include "support/test_support.h"

namespace {

// Each test writes its own "Game.cfg" into a temporary folder that is also the working directory,
// has the game object read it with load_config() and checks what the getters return. The game
// object, the texture manager and the players outlive a test, so whatever one load leaves behind
// would reach the next test. TearDown therefore loads a nearly empty file while the folder is
// still the working directory, and only then goes back.
class CONFIG : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("config");
        cwd = std::make_unique<kt_test::SCOPED_CWD>(folder);
        game = GAME::get_instance();
    }
    void TearDown() override
    {
        // An empty configuration for the tests after this one.
        load("[!COMPRESSED_TEX] END\n");
        cwd.reset();
    }
    void load(const std::string& text)
    {
        kt_test::write_file(folder + "/Game.cfg", text);
        game->load_config();
    }
    std::vector<std::string> set_names()
    {
        std::vector<std::string> names;
        LIST2D<KTINPUT_HANDLER::SET*>* sets = game->get_input_sets();
        for (KTINPUT_HANDLER::SET* s = sets->get_first(); s; s = sets->get_next(s)) names.push_back(s->get_id()->c_str());
        return names;
    }

    std::string folder;
    std::unique_ptr<kt_test::SCOPED_CWD> cwd;
    GAME* game = nullptr;
};

TEST_F(CONFIG, ranks_are_searched_from_the_last_and_a_score_below_all_gets_the_first)
{
    // Each rank is a name with the lowest score that earns it. A score of 4999 fails Major's 5000
    // and stops at Corporal's 1000, while -1 fails all three and falls back to the first.
    load("[RANKS]\n\"Private\" 0 \"Corporal\" 1000 \"Major\" 5000 \"END\"\n");
    const struct {
        int rank_score;
        const char* name;
    } cases[] = {{4999, "Corporal"}, {5000, "Major"}, {-1, "Private"}, {0, "Private"}, {1000000, "Major"}};
    for (const auto& c : cases) EXPECT_STREQ(game->get_rank_name(c.rank_score), c.name) << c.rank_score;

    // A file without [RANKS] drops the ranks of the load before instead of keeping them.
    load("[STRINGS] \"a\" \"b\" \"c\"\n");
    EXPECT_STREQ(game->get_rank_name(100), "NF") << "no ranks";
}

TEST_F(CONFIG, a_list_without_its_end_stops_at_the_end_of_the_file)
{
    const std::string general = "General with a very long title past the field";
    // Neither "END" nor a line break follows the 900, so the last pair must still count when the
    // file runs out.
    load("[MENUSCALES]\nTank= 0.5 END\n[RANKS]\n\"Private\" 0 \"" + general + "\" 900");
    EXPECT_STREQ(game->get_rank_name(899), "Private");
    // The name field keeps 39 characters, and the rest of a longer title is dropped.
    EXPECT_EQ(std::string(game->get_rank_name(900)), general.substr(0, 39)) << "cut to the field";
    EXPECT_EQ(game->get_menu_scale("Tank"), 0.5f);
    load("[!COMPRESSED_TEX]\nFont.tga Cockpit.tga");
    TEXTURE_MANAGER* textures = D3D_RENDERER::get_instance()->get_texture_manager();
    EXPECT_EQ(textures->get_uncompressed_count(), 2);
    // The list is matched without regard to case: "font.TGA" finds "Font.tga" and so must stay
    // uncompressed.
    EXPECT_FALSE(textures->is_compressible("font.TGA"));
    EXPECT_TRUE(textures->is_compressible("Sky.tga"));
}

TEST_F(CONFIG, a_menu_scale_name_loses_its_last_character)
{
    // The cut is meant for the "=" of "Tank=". "Heli" and "X" have none and lose a letter instead,
    // so 2.0 is found under "Hel" and 3.0 under a name with no characters left; "Heli" itself gets
    // the default of 1.
    load("[MENUSCALES]\nTank= 0.5 Heli 2.0 X 3.0 END\n");
    const struct {
        const char* name;
        float scale;
    } cases[] = {{"Tank", 0.5f}, {"TANK", 0.5f}, {"Hel", 2.0f}, {"Heli", 1.0f}, {"", 3.0f}, {nullptr, 1.0f}};
    for (const auto& c : cases) EXPECT_EQ(game->get_menu_scale(c.name), c.scale) << (c.name ? c.name : "null");
}

TEST_F(CONFIG, three_texts_replace_bla_and_missing_ones_stay)
{
    EXPECT_STREQ(game->get_string1(), "Bla");
    load("[STRINGS]\n\"Press fire to join\" \"" + std::string(120, 'x') + "\" \"Score:\"\n");
    EXPECT_STREQ(game->get_string1(), "Press fire to join");
    EXPECT_EQ(std::string(game->get_string2()), std::string(99, 'x'));
    EXPECT_STREQ(game->get_string3(), "Score:");
    // A load first puts all three texts back to "Bla": the third one ends as "Bla", not as the
    // "Score:" of the load before.
    load("[STRINGS]\n\"one\" \"two\"\n");
    EXPECT_STREQ(game->get_string1(), "one");
    EXPECT_STREQ(game->get_string2(), "two");
    EXPECT_STREQ(game->get_string3(), "Bla");
}

TEST_F(CONFIG, input_sets_come_in_file_order_and_a_name_finds_the_first_of_two)
{
    const std::string keys = " A= UP B= DOWN C= LEFT D= RIGHT E= SPACE F= X G= Y H= Z\n";
    // The unknown section between the sets is skipped, but [*END*] ends the reading, so "After"
    // never reaches the list.
    load("[INPUTSET] Name= MouseKeys" + keys + "[Unknown] \"ignored\" 5\n[INPUTSET] Name= KeysOnly" + keys +
         "[INPUTSET] Name= mousekeys A= LMB B= a C= b D= c E= d F= e G= f H= g\n[*END*]\n[INPUTSET] Name= After" + keys);
    EXPECT_EQ(set_names(), (std::vector<std::string>{"MouseKeys", "KeysOnly", "mousekeys"}));
    LIST2D<KTINPUT_HANDLER::SET*>* sets = game->get_input_sets();
    // The search ignores case, so "MouseKeys" and "mousekeys" both match and the earlier one wins.
    // Its fire key is SPACE, where the later set has d.
    EXPECT_EQ(sets->find("MOUSEKEYS"), sets->get_first());
    EXPECT_EQ(sets->find("MouseKeys")->get_binding(KTINPUT_HANDLER::SET::FIRE)->key, VK_SPACE);
    // The players take the sets named for them.
    PLAYER* player = PLAYER::get_instance();
    EXPECT_EQ(player->get_score1()->get_inputset(), sets->get_first());
    EXPECT_EQ(player->get_score2()->get_inputset(), sets->find("KeysOnly"));

    // A file read again replaces the sets; without them the players take the default.
    load("[STRINGS] \"a\"\n");
    EXPECT_TRUE(set_names().empty());
    EXPECT_EQ(player->get_score1()->get_inputset(), game->get_default_inputset());
    EXPECT_EQ(player->get_score2()->get_inputset(), game->get_default_inputset());
}

TEST_F(CONFIG, a_missing_file_changes_nothing)
{
    load("[RANKS] \"Private\" 0 \"END\" [STRINGS] \"x\" \"y\" \"z\"\n");
    // Unlike a file that lacks a section, a missing file resets nothing: ranks and texts stay and
    // one line is logged.
    std::remove((folder + "/Game.cfg").c_str());
    game->load_config();
    EXPECT_STREQ(game->get_rank_name(3), "Private");
    EXPECT_STREQ(game->get_string3(), "z");
    EXPECT_NE(kt_test::read_file(folder + "/LogFile.TxT").find("cannot open descriptor file Game.cfg"),
              std::string::npos);
}

}  // namespace
