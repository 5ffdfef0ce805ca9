// What the event manager makes of a settings file's event sections, how holders
// find and start events, and the three events that drive a level's script: the
// delayed start, the message box and the exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/stand_in_calls.h"
#include "graphics/d3d_renderer.h"
#include "platform/message_box.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "world/level.h"
#include "world/recording_events.h"
#include "world/owner_events.h"
#include "world/player_events.h"
#include "world/script_events.h"
#include "world/sound_events.h"
#include "world/spawn_events.h"

namespace {

using kt_test::EV_REC;
using kt_test::EV_REC_FIRE;
using NAMES = std::vector<std::string>;

// Gives each test a folder and a log file of its own and an empty call record. The recording
// events "REC", "REC_FIRE" and "REC_UPDATE" write into STAND_IN's calls, so a test reads the order
// of starts from there.
class EVENTS : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = kt_test::make_temp_folder("events");
        LOGFILE::redirect_for_tests((folder + "/log.txt").c_str());
        // Must come before any load, since a section whose keyword is unknown makes no event.
        kt_test::register_recording_events();
        // The record is shared by the whole program, so calls of an earlier test would otherwise
        // show up in this one's.
        STAND_IN::clear();
    }
    void TearDown() override { LOGFILE::redirect_for_tests("LogFile.TxT"); }

    // A fresh manager with the events of `text`.
    std::unique_ptr<EVENT_MNGR> load(const std::string& text)
    {
        // The counter gives each load its own file (events1.txt, events2.txt), so a test can load
        // several managers without overwriting a file.
        return kt_test::load_event_text(folder + "/events" + std::to_string(++files) + ".txt", text);
    }
    int log_lines_with(const std::string& part) const
    {
        const std::string log = kt_test::read_file(folder + "/log.txt");
        int n = 0;
        // Counts occurrences of the text, so a caller passes a part that stands once in its log
        // line. The file is read anew on each call and includes what was logged since the last
        // one.
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    }
    // "KIND:name" of every event in list order.
    static NAMES kinds_and_names(EVENT_MNGR* mngr)
    {
        NAMES out;
        LIST2D<EVENT_MNGR::EV_BASE*>* list = mngr->get_events();
        for (EVENT_MNGR::EV_BASE* e = list->get_first(); e; e = list->get_next(e)) {
            // REC_FIRE is asked before REC, so an event that answers to both casts gets the more
            // exact name. A kind not listed here shows as "?" and fails the comparison.
            const char* kind = dynamic_cast<kt_test::EV_REC_FIRE*>(e)        ? "REC_FIRE"
                               : dynamic_cast<EV_REC*>(e)                    ? "REC"
                               : dynamic_cast<EVENT_MNGR::EV_EXIT*>(e)       ? "EXIT"
                               : dynamic_cast<EVENT_MNGR::EV_BOX*>(e)        ? "BOX"
                               : dynamic_cast<EVENT_MNGR::EV_STARTEVENTS*>(e) ? "START_EVENTS"
                                                                             : "?";
            out.push_back(std::string(kind) + ":" + e->name.c_str());
        }
        return out;
    }

    std::string folder;
    int files = 0;
};

TEST_F(EVENTS, the_sections_of_a_file_make_their_events_in_file_order)
{
    // 300 characters, far longer than any keyword; the section must be passed over as a whole and
    // the one after it still be read.
    const std::string long_name(300, 'X');
    const struct {
        const char* what;
        std::string text;
        NAMES events;
    } cases[] = {
        {"the first section is the end", "[*END*]\n[REC] Name= a\n", {}},
        {"no section at all", "REC Name= a\nEXIT Name= b\n", {}},
        {"lower case with blanks in the brackets", "[ rec ]\nName= a\n[ \texit\n ]\nName= b\n", {"REC:a", "EXIT:b"}},
        {"the owner's sections between events are skipped with their values",
         "[REC] Name= a\n[SETTINGS]\nStart= b c END\nSpeed= 5\n[REC] Name= b\n", {"REC:a", "REC:b"}},
        {"nothing after the end", "[REC] Name= a\n[*end*]\n[REC] Name= b\n", {"REC:a"}},
        {"an overlong section name matches nothing", "[" + long_name + "]\nName= z\n[REC] Name= a\n", {"REC:a"}},
        {"text after the values up to the next bracket is a comment",
         "[BOX] Name= hello Text= \"Hi there\" this box greets\n[EXIT] Name= bye\n", {"BOX:hello", "EXIT:bye"}},
        {"a section left open at the end", "[REC] Name= a\n[REC Name= b\n", {"REC:a"}},
        {"the same keyword twice makes two events", "[REC] N= a\n[REC] N= a\n", {"REC:a", "REC:a"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EVENT_MNGR> mngr = load(c.text);
        EXPECT_EQ(kinds_and_names(mngr.get()), c.events) << c.what;
        // Loading makes the manager current for its events and must put the old value back, here
        // null, whatever way the text ends.
        EXPECT_EQ(EVENT_MNGR::current, nullptr) << c.what;
    }
}

TEST_F(EVENTS, a_body_cut_by_the_end_of_the_file_keeps_the_defaults)
{
    // The text stops right after "Delay=". Name and list are already read and stay, and only the
    // missing number falls back to 0.
    std::unique_ptr<EVENT_MNGR> named = load("[START_EVENTS] Name= s Events= END Delay=");
    auto* s = dynamic_cast<EVENT_MNGR::EV_STARTEVENTS*>(named->find_event("s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_delay(), 0.0f);
    EXPECT_FALSE(s->is_waiting());

    std::unique_ptr<EVENT_MNGR> box = load("[BOX] Name= b Text= \"never closed");
    auto* b = dynamic_cast<EVENT_MNGR::EV_BOX*>(box->find_event("b"));
    ASSERT_NE(b, nullptr);
    // An unclosed quote gives an empty text, not the part read up to the end of the file.
    EXPECT_STREQ(b->get_text(), "");

    // Without even its name the event keeps the automatic one.
    std::unique_ptr<EVENT_MNGR> nameless = load("[REC] Name=");
    ASSERT_EQ(nameless->get_events()->get_count(), 1);
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // "AutoCreatedID", whatever follows it.
    EXPECT_EQ(std::string(nameless->get_events()->get_first()->name.c_str()).rfind("AutoCreatedID", 0), 0u);

    // A holder list without "END" ends at the end of the file.
    std::unique_ptr<EVENT_MNGR> open = load("[REC] Name= a\n[REC_FIRE] Name= f Events= a");
    EXPECT_EQ(kt_test::find_recording<EV_REC_FIRE>(open.get(), "f")->holder.get_events()->get_count(), 1);
}

TEST_F(EVENTS, a_holder_takes_the_first_event_of_a_name_and_skips_names_without_event)
{
    // "a" and "A" are the same name to the search, so the second one can never be reached by it.
    // The list names "a" twice, one event that does not exist and one that stands further down in
    // the file.
    std::unique_ptr<EVENT_MNGR> mngr =
        load("[REC] Name= a\n[REC] Name= A\n[REC] Name= b\n"
             "[REC_FIRE] Name= f Events= a ghost b a later END\n[REC] Name= later\n");
    EV_REC_FIRE* f = kt_test::find_recording<EV_REC_FIRE>(mngr.get(), "f");
    ASSERT_NE(f, nullptr);
    LIST2D<EVENT_MNGR::EV_BASE*>* list = mngr->get_events();
    EVENT_MNGR::EV_BASE* first = list->get_first();
    CONTAINER<EVENT_MNGR::EV_BASE*, 12, 32>* held = f->holder.get_events();
    // "later" stands after the holder: not seen yet.
    ASSERT_EQ(held->get_count(), 3);
    // Of the five names three remain, in the order of the list: a, b, a. A repeated name is kept
    // and starts its event again.
    EXPECT_EQ(held->get(0), first);
    EXPECT_EQ(held->get(1), mngr->find_event("b"));
    EXPECT_EQ(held->get(2), first);
    EXPECT_EQ(log_lines_with("no event named \"ghost\""), 1);
    EXPECT_EQ(log_lines_with("no event named \"later\""), 1);

    // REC_FIRE notes "fire", fires its holder and then notes "back", so the holder's starts stand
    // between the two.
    f->start();
    EXPECT_EQ(STAND_IN::calls(), (NAMES{"fire f", "start a", "start b", "start a", "back f"}));
    // Read after the manager's pass, a holder sees every event.
    EVENT_MNGR::HOLDER late;
    FILE_DESC file;
    kt_test::write_file(folder + "/holder.txt", "Events= later a END");
    ASSERT_TRUE(file.open_read((folder + "/holder.txt").c_str()));
    late.load(&file, mngr.get());
    EXPECT_EQ(late.get_events()->get_count(), 2);
    // A null name is allowed and finds nothing.
    EXPECT_EQ(mngr->find_event(nullptr), nullptr);
}

TEST_F(EVENTS, nested_fires_through_another_manager_put_the_current_manager_back)
{
    std::unique_ptr<EVENT_MNGR> inner = load("[REC] Name= x\n");
    // "f" stands before "g", so g's holder finds it. f's own list is empty here and is filled
    // below from another manager.
    std::unique_ptr<EVENT_MNGR> outer = load("[REC_FIRE] Name= f Events= END\n[REC_FIRE] Name= g Events= f END\n");
    EV_REC_FIRE* f = kt_test::find_recording<EV_REC_FIRE>(outer.get(), "f");
    ASSERT_NE(f, nullptr);
    // f's holder starts the event of the other manager.
    kt_test::write_file(folder + "/holder.txt", "Events= x END");
    FILE_DESC file;
    ASSERT_TRUE(file.open_read((folder + "/holder.txt").c_str()));
    // The names are looked up in the manager passed in, so f belongs to the outer manager while
    // its holder starts x of the inner one.
    f->holder.load(&file, inner.get());

    EV_REC_FIRE* g = kt_test::find_recording<EV_REC_FIRE>(outer.get(), "g");
    EVENT_MNGR::HOLDER* start = &g->holder;  // holds f
    // Has no events; it only serves as a value of `current` that is neither null nor one of the
    // two loaded managers.
    EVENT_MNGR top;
    {
        EVENT_MNGR::CURRENT_SCOPE scope(&top);
        g->start();
        EXPECT_EQ(EVENT_MNGR::current, &top);
        // Fires g's holder without starting g, so this second round begins with "fire f".
        start->fire();
        EXPECT_EQ(EVENT_MNGR::current, &top);
    }
    EXPECT_EQ(EVENT_MNGR::current, nullptr);
    // A fire makes the manager its holder was loaded with current, so x sees the inner one
    // although the chain began in the outer one.
    EXPECT_EQ(kt_test::find_recording(inner.get(), "x")->started_by, inner.get());
    // The first five calls come from g->start(), the last three from firing g's holder directly.
    EXPECT_EQ(STAND_IN::calls(), (NAMES{"fire g", "fire f", "start x", "back f", "back g", "fire f", "start x", "back f"}));
}

TEST_F(EVENTS, a_fire_nested_33_deep_is_refused_with_one_log_line)
{
    // The holder inside the body sees the event it stands in: a cycle.
    std::unique_ptr<EVENT_MNGR> mngr = load("[REC_FIRE] Name= loop Events= loop END\n");
    EV_REC_FIRE* loop = kt_test::find_recording<EV_REC_FIRE>(mngr.get(), "loop");
    ASSERT_NE(loop, nullptr);
    // The second round shows that the depth is counted back down after a refusal. A count that
    // stayed up would leave fewer than 32 starts.
    for (int round = 0; round < 2; ++round) {
        STAND_IN::clear();
        loop->holder.fire();
        const NAMES& calls = STAND_IN::calls();
        // The fires at depth 1 to 32 each start the event once. The event started at depth 32
        // fires a 33rd time, is refused and returns, so each "fire loop" has its "back loop".
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "fire loop"), EVENT_MNGR::MAX_FIRE_DEPTH);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "back loop"), EVENT_MNGR::MAX_FIRE_DEPTH);
        EXPECT_EQ(EVENT_MNGR::current, nullptr);
    }
    // One line for both rounds together, so a cycle that runs in each frame does not fill the log.
    EXPECT_EQ(log_lines_with("nested 33 deep is refused"), 1);
    // 2 * 32 = 64: the refused fire of each round is not counted.
    EXPECT_EQ(loop->holder.get_fire_count(), 2 * EVENT_MNGR::MAX_FIRE_DEPTH);
}

TEST_F(EVENTS, a_cycle_whose_list_names_its_event_twice_ends_after_a_bounded_number_of_starts)
{
    // The depth limit alone does not help here, as each level starts two events and the number
    // doubles with the depth. A second limit counts the starts of the whole chain.
    std::unique_ptr<EVENT_MNGR> mngr = load("[REC_FIRE] Name= loop Events= loop loop END\n");
    EV_REC_FIRE* loop = kt_test::find_recording<EV_REC_FIRE>(mngr.get(), "loop");
    ASSERT_NE(loop, nullptr);
    loop->holder.fire();  // 2^32 starts without the bound
    const NAMES& calls = STAND_IN::calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fire loop"), EVENT_MNGR::MAX_CHAIN_STARTS);
    // Many starts are refused while the nested fires return, yet just one line is written.
    EXPECT_EQ(log_lines_with("events are refused after 10000 started by one fire"), 1);
    EXPECT_EQ(EVENT_MNGR::current, nullptr);
    // The next fire has the whole budget again.
    STAND_IN::clear();
    loop->holder.fire();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fire loop"), EVENT_MNGR::MAX_CHAIN_STARTS);
}

TEST_F(EVENTS, update_and_reset_walk_the_events_in_file_order_with_their_manager_current)
{
    // Only the REC_UPDATE events note their updates as calls. "r" merely counts them, which is why
    // it is missing from the expected list but has 2 updates.
    std::unique_ptr<EVENT_MNGR> mngr = load("[REC_UPDATE] Name= u1\n[REC] Name= r\n[REC_UPDATE] Name= u2\n");
    mngr->update();
    mngr->update();
    mngr->reset();
    EXPECT_EQ(STAND_IN::calls(), (NAMES{"update u1", "update u2", "update u1", "update u2"}));
    // Found as "R" although the file says "r", since names are compared without regard to case.
    EV_REC* r = kt_test::find_recording(mngr.get(), "R");
    EXPECT_EQ(r->updates, 2);
    EXPECT_EQ(r->resets, 1);
    EXPECT_EQ(r->loaded_by, mngr.get());
    EXPECT_EQ(EVENT_MNGR::current, nullptr);
    mngr->clear();
    EXPECT_EQ(mngr->get_events()->get_count(), 0);
}

TEST_F(EVENTS, the_current_manager_is_kept_per_thread)
{
    EVENT_MNGR main_mngr;
    EVENT_MNGR::CURRENT_SCOPE scope(&main_mngr);
    const std::string path = folder + "/worker.txt";
    kt_test::write_file(path, "[REC] Name= w\n");
    EVENT_MNGR worker_mngr;
    // Both start as a pointer that is not null, so a null afterwards can only have been written by
    // the worker.
    EVENT_MNGR* seen_before = &main_mngr;
    EVENT_MNGR* seen_after = &main_mngr;
    // With one `current` for the whole program the worker would see main_mngr here, and its load
    // would change the value under the main thread.
    std::thread worker([&] {
        seen_before = EVENT_MNGR::current;
        worker_mngr.load_path(path.c_str(), nullptr);
        seen_after = EVENT_MNGR::current;
    });
    // The join comes before the reads below, as it makes the worker's writes visible and ends its
    // use of these locals.
    worker.join();
    EXPECT_EQ(seen_before, nullptr);
    EXPECT_EQ(seen_after, nullptr);
    // While it loaded, the worker had its own manager current.
    EXPECT_EQ(kt_test::find_recording(&worker_mngr, "w")->loaded_by, &worker_mngr);
    EXPECT_EQ(EVENT_MNGR::current, &main_mngr);
}

TEST_F(EVENTS, a_missing_file_keeps_the_owner_and_loads_no_events_with_one_log_line)
{
    EVENT_MNGR mngr;
    OWNER_INFO owner;
    mngr.load_path((folder + "/nothing.txt").c_str(), &owner);
    // The owner is set even though the file cannot be opened, so a manager without events still
    // knows whom it belongs to.
    EXPECT_EQ(mngr.get_owner(), &owner);
    EXPECT_EQ(mngr.get_events()->get_count(), 0);
    // The descriptor reader names the file; nothing else repeats it.
    EXPECT_EQ(log_lines_with("nothing.txt"), 1);
    EXPECT_EQ(log_lines_with("cannot open descriptor file"), 1);
}

// Needs no folder or log, so it stands outside the EVENTS fixture and registers the recording
// events itself.
TEST(EVENT_KEYWORDS, the_game_knows_58_keywords_in_order_and_tests_add_theirs_after_them)
{
    std::vector<std::string> seen;
    for (int i = 0; i < EVENT_MNGR::KEYWORD_COUNT; ++i) {
        const char* k = EVENT_MNGR::get_keyword(i);
        ASSERT_NE(k, nullptr);
        // The search returns the first match, so a keyword standing twice would give the smaller
        // index for its second place.
        EXPECT_EQ(EVENT_MNGR::find_keyword(k), i) << k << " stands twice";
        seen.push_back(k);
    }
    EXPECT_EQ(EVENT_MNGR::get_keyword(EVENT_MNGR::KEYWORD_COUNT), nullptr);
    // Spot checks at fixed places: a keyword inserted or moved within the table shifts those
    // behind it and fails here.
    EXPECT_EQ(seen.front(), "ADD_SHOT_TO_ENEMY");
    EXPECT_EQ(seen[5], "START_EVENTS");
    EXPECT_EQ(seen[29], "BOX");
    EXPECT_EQ(seen[38], "EXIT");
    EXPECT_EQ(seen.back(), "PAUSE_DYNE_CREATION");

    EVENT_MNGR mngr;
    const struct {
        const char* keyword;
        // Keywords are matched as a whole and without regard to case: "start_events" works, while
        // "STARTEVENTS" makes nothing although "STARTEVENTS_MODCOMMAND" begins with it.
        const std::type_info* made;  // null: nothing
    } cases[] = {
        {"start_events", &typeid(EVENT_MNGR::EV_STARTEVENTS)},
        {"Box", &typeid(EVENT_MNGR::EV_BOX)},
        {"EXIT", &typeid(EVENT_MNGR::EV_EXIT)},
        {"STARTEVENTS", nullptr},
        {"add_score", &typeid(EVENT_MNGR::EV_ADD_SCORE)},
        {"ADD_SHOT_TO_ENEMY", &typeid(EVENT_MNGR::EV_ADD_SHOT_TO_ENEMY)},
        {"PAUSE_ON_DIE_ACTIONS", &typeid(EVENT_MNGR::EV_PAUSE_ON_DIE_ACTIONS)},
        {"STARTEVENTS_MODCOMMAND", &typeid(EVENT_MNGR::EV_STARTEVENTS_MODCOMMAND)},
        {"PAUSE_DYNE_CREATION", &typeid(EVENT_MNGR::EV_PAUSE_DYNE_CREATION)},
        {"spawn_dyne", &typeid(EVENT_MNGR::EV_SPAWN_DYNE)},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The caller owns what create_event returns, so the pointer goes straight into a
        // unique_ptr.
        std::unique_ptr<EVENT_MNGR::EV_BASE> e(mngr.create_event(c.keyword));
        if (c.made) {
            ASSERT_NE(e, nullptr) << c.keyword;
            // typeid compares the exact class, where a dynamic_cast would also accept a derived
            // one.
            EXPECT_EQ(typeid(*e), *c.made) << c.keyword;
        } else {
            EXPECT_EQ(e, nullptr) << c.keyword;
        }
    }
    EXPECT_EQ(mngr.create_event(nullptr), nullptr);
    // A test cannot take over one of the game's keywords.
    EXPECT_FALSE(EVENT_MNGR::register_test_keyword("exit", &kt_test::make_recording_event<EV_REC>));
    kt_test::register_recording_events();
    // The index of a test's keyword starts at 58, so the game's own numbers stay as they are.
    EXPECT_GE(EVENT_MNGR::find_keyword("rec"), EVENT_MNGR::KEYWORD_COUNT);
}

// ---- The three script events --------------------------------------------------------

class SCRIPT_EVENTS : public EVENTS {
protected:
    void SetUp() override
    {
        EVENTS::SetUp();
        clock = std::make_unique<kt_test::FAKE_CLOCK>(D3D_RENDERER::get_instance()->get_frametimer());
    }
    void TearDown() override
    {
        clock.reset();
        // The box test's sink refers to a local variable of that test, so it must not stay set
        // once the test has ended.
        set_message_box_sink({});
        EVENTS::TearDown();
    }
    // Frames of 0.25 s up to `seconds`; the manager's update in every frame.
    void run_to(double seconds, EVENT_MNGR* mngr)
    {
        // The small margin keeps a rounding error in the clock from adding a frame once the goal
        // is reached.
        while (clock->now() + 1e-6 < seconds) {
            clock->frame(0.25);
            mngr->update();
            // Notes one time per frame in which calls were added, however many there were: two
            // starts in one frame give one entry.
            if (STAND_IN::calls().size() > noted) {
                fired_at.push_back(clock->now_ms());
                noted = STAND_IN::calls().size();
            }
        }
    }
    std::unique_ptr<kt_test::FAKE_CLOCK> clock;
    std::vector<long> fired_at;
    // The number of calls already accounted for. It runs on across several run_to calls, so an old
    // call is not taken for a new firing.
    size_t noted = 0;
};

TEST_F(SCRIPT_EVENTS, a_delayed_start_fires_once_at_its_due_time_however_often_it_is_started)
{
    std::unique_ptr<EVENT_MNGR> mngr =
        load("[REC] Name= a\n[START_EVENTS] Name= s Events= a a END Delay= 2.5\n");
    auto* s = dynamic_cast<EVENT_MNGR::EV_STARTEVENTS*>(mngr->find_event("s"));
    ASSERT_NE(s, nullptr);
    // The clock is moved on before the start, so a delay counted from the load instead of the
    // start would give another time.
    run_to(10.0, mngr.get());
    s->start();
    run_to(11.0, mngr.get());
    // If this began the wait anew at 11 s, the firing would come at 13.5 s, still within the run
    // up to 14 s, and the check would show it.
    s->start();  // still waiting: changes nothing
    run_to(14.0, mngr.get());
    // 10 s + 2.5 s = 12500 ms, once, although the event was started twice. Its list names a twice,
    // hence the two calls at that one time.
    EXPECT_EQ(fired_at, (std::vector<long>{12500}));
    EXPECT_EQ(STAND_IN::calls(), (NAMES{"start a", "start a"}));
    // The firing comes from the manager's update and not from a start, and the event still sees
    // its manager as current.
    EXPECT_EQ(kt_test::find_recording(mngr.get(), "a")->started_by, mngr.get());

    // After its firing it starts anew; a reset stops the wait.
    s->start();
    // Started again at 14 s it would be due at 16.5 s. The run goes on to 18 s, so a wait that
    // survived the reset would show as a second entry.
    mngr->reset();
    run_to(18.0, mngr.get());
    EXPECT_EQ(fired_at.size(), 1u);
}

TEST_F(SCRIPT_EVENTS, a_box_shows_its_text_captioned_with_the_event_name)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    set_message_box_sink([&](const char* text, const char* caption) { boxes.emplace_back(text, caption); });
    // Brackets within the quotes belong to the text and do not open a section.
    std::unique_ptr<EVENT_MNGR> mngr =
        load("[BOX] Name= Hello Text= \"Two words [and a bracket]\"\n[BOX] Name= quiet Text= \"\"\n");
    // Looked up as "hello", yet the caption shows "Hello" as the file spells it.
    mngr->find_event("hello")->start();
    // An empty text still opens a box.
    mngr->find_event("quiet")->start();
    EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{{"Two words [and a bracket]", "Hello"},
                                                                        {"", "quiet"}}));
}

TEST_F(SCRIPT_EVENTS, an_exit_ends_the_program_after_the_frame)
{
    LEVEL* level = LEVEL::get_instance();
    // The level is a single shared instance. Setting RUNNING first makes sure that the QUIT below
    // comes from the event.
    level->set_state(LEVEL::RUNNING);
    std::unique_ptr<EVENT_MNGR> mngr = load("[EXIT] Name= quit\n");
    mngr->find_event("quit")->start();
    EXPECT_EQ(level->get_state(), LEVEL::QUIT);
    // Put back, so later tests in the same program do not find a level that is quitting.
    level->set_state(LEVEL::RUNNING);
}

}  // namespace
