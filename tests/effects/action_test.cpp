// The action factory and the action-list block: the creater asked first, the
// built-in keywords, list order (the reverse of the file) both ways through
// FILE_DESC, broken blocks, and the owners' walks.
#include "effects/action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log_file.h"
#include "graphics/lights.h"
#include "support/test_support.h"

using namespace ACTION;

namespace {

// Counts what its owner does to it; its own key is one number.
class TEST_ACTION : public AC_LOOP_BASE {
public:
    // The default type 100 lies outside the built-in numbers 0 to 9, so a test action can't be
    // mistaken for a built-in class by its type.
    explicit TEST_ACTION(const char* keyword, int type = 100) : keyword_(keyword), type_(type) {}

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override
    {
        AC_LOOP_BASE::load(file, id, paths);
        LIGHTS::DESC_READER r(file, nullptr);
        r.floats("Value=", &value, 1);
        r.report("TEST_ACTION", "value kept");
        return r.ok();
    }
    // Writes the constructor's keyword, not the spelling read from the file, so an entry loaded as
    // "ac_test" is saved as "AC_TEST". The flags are kept for the test to read; saved_flags starts
    // at -1, which tells "not saved yet" from a save with flags 0.
    void save(FILE_DESC* file, int flags) override
    {
        write_entry_head(file, keyword_.c_str());
        file->write_string("Value=", TRUE);
        file->write_float(value);
        saved_flags = flags;
    }
    void update() override { ++updates; }
    void set_paused(BOOL p) override { paused = p; }
    // Carries over keyword, type, id and value. The counters, the pause state and the saved flags
    // start afresh in the copy, which the caller owns.
    AC_LOOP_BASE* clone() override
    {
        TEST_ACTION* c = new TEST_ACTION(keyword_.c_str(), type_);
        c->id_.set(&id_);
        c->value = value;
        return c;
    }
    void transform(const D3DXMATRIX*) override {}
    int get_type() override { return type_; }

    float value = 0;
    int updates = 0;
    int saved_flags = -1;
    BOOL paused = FALSE;

private:
    std::string keyword_;
    int type_;
};

// Makes "AC_TEST" (any case) and, when asked to, "AC_SHADOW_CASTER"; null else.
class TEST_CREATER : public CREATER_BASE {
public:
    // The word is recorded before it is compared, so `asked` also holds the words answered with
    // null. The caller owns what is returned.
    AC_LOOP_BASE* create(const char* keyword) override
    {
        asked.push_back(keyword);
        if (str_equal(keyword, "AC_TEST")) return new TEST_ACTION("AC_TEST");
        if (make_shadow_caster && str_equal(keyword, "AC_SHADOW_CASTER")) {
            // Reports the same type number as the built-in shadow caster, so get_type() can't tell
            // the two apart; a dynamic_cast to TEST_ACTION can.
            return new TEST_ACTION("AC_SHADOW_CASTER", TYPE_SHADOW_CASTER);
        }
        return nullptr;
    }
    std::vector<std::string> asked;
    bool make_shadow_caster = false;
};

// The creater is global state, so the previous one is put back in TearDown; otherwise the factory
// would keep a pointer to this fixture's member after the test. The log goes to the test's folder
// so that its lines can be counted.
class Actions : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = kt_test::make_temp_folder("actions");
        LOGFILE::redirect_for_tests((dir_ + "/log.txt").c_str());
        previous_ = get_creater();
        set_creater(&creater);
    }
    void TearDown() override { set_creater(previous_); }

    // One reader serves all loads of a test, so it is closed before the file is rewritten and
    // reopened. It stays open afterwards, which lets next_word() show where the block reader
    // stopped.
    FILE_DESC* open(const std::string& text)
    {
        desc_.close();
        kt_test::write_file(dir_ + "/in.dsc", text);
        EXPECT_TRUE(desc_.open_read((dir_ + "/in.dsc").c_str()));
        return &desc_;
    }
    void load(const std::string& text, ACTION_LIST* list) { load_actions(open(text), list, &paths_); }
    std::string saved(ACTION_LIST* list, int flags = 0)
    {
        FILE_DESC out;
        EXPECT_TRUE(out.open_write((dir_ + "/out.dsc").c_str()));
        save_actions(&out, list, flags);
        // Closed before the file is read back, so the text compared is complete.
        out.close();
        return kt_test::read_file(dir_ + "/out.dsc");
    }
    // "id=value" of every action in list order.
    static std::string walk(ACTION_LIST* list)
    {
        std::string out;
        list->for_each([&](AC_LOOP_BASE* a) {
            if (!out.empty()) out += ' ';
            out += a->get_id()->c_str();
            // The cast is unchecked: use this on lists that hold nothing but TEST_ACTIONs. The
            // value is cut to a whole number, so 2.0 prints as "B=2".
            out += '=' + std::to_string(static_cast<int>(static_cast<TEST_ACTION*>(a)->value));
        });
        return out;
    }
    std::string next_word()
    {
        char w[FILE_DESC::NAME_LENGTH] = "";
        return desc_.read_word(w) ? w : "(end)";
    }
    // Counts line ends since SetUp. The log grows over a whole test, so checks after a second load
    // must add the earlier lines.
    int log_lines()
    {
        int n = 0;
        for (char c : log()) n += c == '\n';
        return n;
    }
    std::string log() { return kt_test::read_file(dir_ + "/log.txt"); }

    TEST_CREATER creater;
    std::string dir_;
    FILE_DESC desc_;
    PATH_INTERFACE paths_;
    CREATER_BASE* previous_ = nullptr;
};

// The second keyword is in lower case to cover matching in any case, and "NEXT" marks the first
// word that the block must leave unread.
const char* const A_THEN_B =
    "ActionCount= 2\n"
    "Action= AC_TEST\nID= A\nValue= 1\n"
    "Action= ac_test\nID= B\nValue= 2\n"
    "NEXT";

TEST_F(Actions, EntriesGoToTheHeadSoTheListHoldsTheReverseOfTheFile)
{
    ACTION_LIST list;
    load(A_THEN_B, &list);
    EXPECT_EQ(list.get_count(), 2);
    // A goes in first, then B is put in front of it.
    EXPECT_EQ(walk(&list), "B=2 A=1");
    EXPECT_EQ(next_word(), "NEXT");
    EXPECT_EQ(log_lines(), 0) << log();
}

TEST_F(Actions, SavingWritesListOrderAndLoadsBackReversedAgain)
{
    ACTION_LIST list;
    load(A_THEN_B, &list);
    // The flags value 7 is arbitrary; it shows that save_actions hands its flags on to the
    // actions.
    const std::string text = saved(&list, 7);
    EXPECT_EQ(text,
              "\n\tActionCount=\t2"
              "\n\tAction=\tAC_TEST\n\tID=\tB\n\tValue=\t2.0000"
              "\n\tAction=\tAC_TEST\n\tID=\tA\n\tValue=\t1.0000");
    EXPECT_EQ(static_cast<TEST_ACTION*>(list.find("A"))->saved_flags, 7);

    ACTION_LIST again;
    load(text, &again);
    // The saved text lists B, then A; loading puts B in, then A before it. Reversing the list
    // gives B, A again, and so the same text.
    EXPECT_EQ(walk(&again), "A=1 B=2");
    again.reverse();
    EXPECT_EQ(saved(&again, 7), text);
}

TEST_F(Actions, CountsOfZeroOrBelowReadNothingMore)
{
    for (const char* text : {"ActionCount= 0\nAction= AC_TEST\nID= A\nValue= 1\n",
                             "ActionCount= -3\nAction= AC_TEST\nID= A\nValue= 1\n"}) {
        ACTION_LIST list;
        load(text, &list);
        EXPECT_EQ(list.get_count(), 0) << text;
        // The entry's first word is still waiting, so the reader took the count and stopped there.
        EXPECT_EQ(next_word(), "Action=") << text;
    }
    EXPECT_EQ(log_lines(), 0) << log();
}

TEST_F(Actions, AnUnknownKeywordMakesNothingAndItsWordsAreReadAsTheNextEntry)
{
    ACTION_LIST list;
    // The unknown entry's own key ("Size= 5") is read as the next entry's label
    // and keyword, which makes nothing either; the count bounds the entries.
    load("ActionCount= 4\n"
         "Action= AC_NOPE\nID= x\n"
         "Action= AC_TEST\nID= A\nValue= 1\n"
         "Action= AC_NOPE\nID= y\nSize= 5\n"
         "Action= AC_TEST\nID= B\nValue= 2\n"
         "Action= AC_TEST\nID= C\nValue= 3\n",
         &list);
    // The four counted entries are x, A, y and the stray "Size= 5". Three of them make nothing and
    // log one line each; the count is then used up, so B and C are never made.
    EXPECT_EQ(walk(&list), "A=1");
    EXPECT_EQ(log_lines(), 3) << log();
    EXPECT_NE(log().find("\"AC_NOPE\""), std::string::npos) << log();
}

TEST_F(Actions, AFileEndingBeforeTheCountEndsTheBlockWithOneLogLine)
{
    ACTION_LIST list;
    // The count is huge but fits a 32-bit int. A loop that ran on after the end of the file would
    // hang here or flood the log.
    load("ActionCount= 2000000000\nAction= AC_TEST\nID= A\nValue= 1\n", &list);
    EXPECT_EQ(walk(&list), "A=1");
    EXPECT_EQ(log_lines(), 1) << log();
    EXPECT_NE(log().find("2000000000"), std::string::npos) << log();

    ACTION_LIST unknown;
    load("ActionCount= 2000000000\nAction= AC_NOPE\nID= A\n", &unknown);
    EXPECT_EQ(unknown.get_count(), 0);
    // One line from the first load, then two from this one: the unknown keyword and the early end
    // of the file.
    EXPECT_EQ(log_lines(), 3) << log();
}

TEST_F(Actions, ACountThatIsNoNumberReadsNoEntries)
{
    for (const char* text : {"ActionCount= many\n", "ActionCount=", ""}) {
        ACTION_LIST list;
        const int before = log_lines();
        load(text, &list);
        EXPECT_EQ(list.get_count(), 0) << text;
        // Compared with the count before the load, because the log carries over from one text to
        // the next.
        EXPECT_EQ(log_lines(), before + 1) << text;
    }
    EXPECT_NE(log().find("ActionCount="), std::string::npos) << log();
}

TEST_F(Actions, TheTenBuiltInKeywordsKeepTheirTypeNumbers)
{
    const char* keywords[10] = {"AC_LOOPSOUND",     "AC_LOOPPARTICLES", "AC_ANIMATED_SPOTLIGHT", "AC_ANIMATED_POINTLIGHT",
                                "AC_SHADOW_CASTER", "AC_TEXTURE_ANIM",  "AC_SCROLLTEXT",         "AC_LENSFLARE",
                                "AC_BBOX",          "AC_PLAYSOUND"};
    // The type number is the index into the table, so reordering the keywords would break this
    // check.
    for (int type = 0; type < 10; ++type) EXPECT_STREQ(get_keyword(type), keywords[type]) << type;
    EXPECT_EQ(get_keyword(10), nullptr);
    EXPECT_EQ(get_keyword(-1), nullptr);
}

TEST_F(Actions, TheCreaterIsAskedFirstAndItsNullAnswersGoToTheBuiltIns)
{
    creater.make_shadow_caster = true;
    std::unique_ptr<AC_LOOP_BASE> caster(create_action("AC_SHADOW_CASTER"));
    ASSERT_TRUE(caster);
    EXPECT_EQ(caster->get_type(), TYPE_SHADOW_CASTER);

    // A null answer leaves the word to the built-in table, which makes every
    // other keyword's class.
    creater.asked.clear();
    for (int type = 0; type < 10; ++type) {
        if (type != TYPE_SHADOW_CASTER) {
            std::unique_ptr<AC_LOOP_BASE> made(create_action(get_keyword(type)));
            ASSERT_TRUE(made) << get_keyword(type);
            EXPECT_EQ(made->get_type(), type) << get_keyword(type);
        }
    }
    // Ten keywords less the skipped shadow caster, which this creater would make itself; the
    // clear() above dropped the earlier request.
    EXPECT_EQ(creater.asked.size(), 9u);
    // With no creater set, the factory has just its built-in table: "AC_TEST" is now unknown,
    // while "ac_loopsound" still matches in lower case.
    set_creater(nullptr);
    EXPECT_EQ(create_action("AC_TEST"), nullptr);
    std::unique_ptr<AC_LOOP_BASE> lower(create_action("ac_loopsound"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->get_type(), TYPE_LOOPSOUND);
    std::unique_ptr<AC_LOOP_BASE> built_in(create_action("AC_SHADOW_CASTER"));
    ASSERT_TRUE(built_in);
    EXPECT_EQ(built_in->get_type(), TYPE_SHADOW_CASTER);
    EXPECT_EQ(dynamic_cast<TEST_ACTION*>(built_in.get()), nullptr);
}

TEST_F(Actions, LoadedActionsReportTheirIdAndFactoryMadeOnesAnAutomaticOne)
{
    std::unique_ptr<AC_LOOP_BASE> made(create_action("AC_TEST"));
    // rfind with position 0 matches at the start alone, so this tests the prefix and leaves the
    // rest of the id open.
    EXPECT_EQ(std::string(made->get_id()->c_str()).rfind("AutoCreatedID", 0), 0u);

    ACTION_LIST list;
    const std::string long_id(100, 'L');
    load("ActionCount= 1\nAction= AC_TEST\nID= " + long_id + "\nValue= 4\n", &list);
    ASSERT_EQ(list.get_count(), 1);
    list.reset_iterator();
    AC_LOOP_BASE* a = list.get_next();
    // The id is cut to 79 characters, yet the value after it still reads as 4, so the cut-off part
    // did not spill into the next key.
    EXPECT_EQ(std::string(a->get_id()->c_str()), long_id.substr(0, 79));
    EXPECT_EQ(static_cast<TEST_ACTION*>(a)->value, 4.0f);
}

TEST_F(Actions, SlotsAClassLeavesKeepTheBaseBehaviour)
{
    TEST_ACTION a("AC_TEST");
    EXPECT_FALSE(a.trigger());
    EXPECT_FALSE(a.is_paused());
    EXPECT_EQ(a.reserved_op(), 0);
    EXPECT_EQ(a.get_frame(), nullptr);
    FRAME frame;
    a.set_frame(&frame);
    // The action keeps the caller's pointer, not a copy, so a frame must live as long as the
    // action uses it.
    EXPECT_EQ(a.get_frame(), &frame);
    a.start();
    a.stop();
    a.scale(2.0f);
    // Neither start, stop nor scale led to an update.
    EXPECT_EQ(a.updates, 0);
}

TEST_F(Actions, OwnersWalkTheirListsToUpdateAndPause)
{
    ACTION_LIST list;
    load(A_THEN_B, &list);
    // Three walks stand for three frames, and each action must count exactly three updates.
    for (int i = 0; i < 3; ++i) list.for_each(update_cb);
    list.for_each_arg(set_paused_cb, TRUE);
    list.for_each([](AC_LOOP_BASE* a) {
        EXPECT_EQ(static_cast<TEST_ACTION*>(a)->updates, 3);
        EXPECT_TRUE(static_cast<TEST_ACTION*>(a)->paused);
    });
    list.for_each_arg(set_paused_cb, FALSE);
    list.for_each([](AC_LOOP_BASE* a) { EXPECT_FALSE(static_cast<TEST_ACTION*>(a)->paused); });
}

}  // namespace
