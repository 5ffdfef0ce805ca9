// Position interpolators: the factory with the game's creater asked first, the
// shared do-nothing interpolator, the constant rotation on the game clock, and
// their descriptor blocks.
#include "motion/pos_interpolator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "motion/math_helpers.h"
#include "motion/spline_ip.h"
#include "motion_fixtures.h"
#include "support/maths_expect.h"

using namespace POS_INTERPOLATOR;
using kt_test::matrix_near;

namespace {

// A game kind that gives only what the base leaves pure.
class PLAIN_IP : public POS_IP_BASE {
public:
    void load(FILE_DESC*, PATH_INTERFACE*) override {}
    BOOL update(D3DXMATRIX*) override { return TRUE; }
    // Tells this kind apart from the engine's own in the factory test.
    int get_type() const override { return 99; }
};

// Answers its own kind for one word and null for the rest; remembers what it was asked.
class TEST_CREATER : public CREATER_BASE {
public:
    // Keeps the pointer, not a copy, so the word must outlive the creater; the tests pass
    // literals. A null word makes it answer null to everything.
    explicit TEST_CREATER(const char* word) : word_(word) {}
    POS_IP_BASE* create(const char* kind) override
    {
        // Noted before the answer is chosen, so words it declines are recorded too.
        asked.push_back(kind);
        // The null check comes first, so the comparison runs only with a real word. The new object
        // belongs to the caller.
        return word_ && str_equal(kind, word_) ? new PLAIN_IP : nullptr;
    }
    std::vector<std::string> asked;

private:
    const char* word_;
};

// Installs a creater for one scope and puts the previous one back on the way out. A failing ASSERT
// returns from the test in mid-loop, and without this guard the factory would keep a pointer to a
// dead local.
struct CREATER_SCOPE {
    // The member initialiser reads the old creater before the body replaces it; the other way
    // round the old one would be lost.
    explicit CREATER_SCOPE(CREATER_BASE* c) : previous(get_creater()) { set_creater(c); }
    ~CREATER_SCOPE() { set_creater(previous); }
    CREATER_BASE* previous;
};

// Speeds are in degrees per second about x, y and z.
std::unique_ptr<ROTATION_IP> rotation(float x, float y, float z)
{
    auto ip = std::make_unique<ROTATION_IP>();
    ip->set_speeds(x, y, z);
    return ip;
}

}  // namespace

TEST(PosInterpolator, TheCreaterIsAskedFirstAndEngineWordsFollowInAnyCase)
{
    kt_test::MOTION_FOLDER folder("posip");
    // An installed creater wins even over an engine word, so "Spline_IP" gives 99 when the creater
    // claims it. Where it answers null the engine's words are tried, and a word nobody knows ends
    // at the shared NO_IP.
    struct CASE {
        const char* creater_word;  // null: no creater installed
        const char* kind;
        int type;  // of the result
    } cases[] = {
        {nullptr, "rotation_ip", KIND_ROTATION_IP}, {nullptr, "RoTaTiOn_Ip", KIND_ROTATION_IP},
        {nullptr, "spline_ip", KIND_SPLINE_IP},     {nullptr, "NO_IP", KIND_NO_IP},
        {"THROW", "throw", 99},                     {"THROW", "SPLINE_IP", KIND_SPLINE_IP},
        {"SPLINE_IP", "Spline_IP", 99},             {"THROW", "SOMETHING", KIND_NO_IP},
    };
    for (const CASE& c : cases) {
        TEST_CREATER creater(c.creater_word);
        // Declared after the creater and so destroyed before it: the previous one is installed
        // again while this one still exists.
        CREATER_SCOPE scope(c.creater_word ? &creater : nullptr);
        POS_IP_BASE* ip = create_posip(c.kind);
        ASSERT_NE(ip, nullptr) << c.kind;
        EXPECT_EQ(ip->get_type(), c.type) << c.kind;
        if (c.creater_word) {
            // Asked exactly once, and with the word in the spelling the caller used.
            EXPECT_EQ(creater.asked, std::vector<std::string>{c.kind});
        }
        // Called for whatever came back, the shared NO_IP included, so a caller need not know
        // which kind it holds.
        delete_posip(ip);
    }
    // Only "SOMETHING" was unknown to everyone.
    EXPECT_EQ(folder.log_lines(), 1) << folder.log();
    EXPECT_NE(folder.log().find("\"SOMETHING\""), std::string::npos) << folder.log();
}

TEST(PosInterpolator, TheSharedNoIpIsNeverDeletedAndClonesToItself)
{
    NO_IP* shared = NO_IP::get_instance();
    EXPECT_EQ(create_posip("NO_IP"), shared);
    EXPECT_EQ(create_posip("anything else"), shared);
    EXPECT_EQ(shared->clone(), shared);
    // Must leave the shared object alive, since the update below goes through it again; null is
    // accepted as well.
    delete_posip(shared);
    delete_posip(nullptr);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    const D3DXMATRIX before = m;
    EXPECT_FALSE(NO_IP::get_instance()->update(&m));
    EXPECT_TRUE(matrix_near(m, before, 0));
}

TEST(PosInterpolator, AKindWithOnlyThePureSlotsAnswersTheBaseTable)
{
    PLAIN_IP ip;
    EXPECT_EQ(ip.get_link(0), ip.get_link(5));  // one link whatever the list
    EXPECT_EQ(ip.clone(), nullptr);
    EXPECT_EQ(ip.get_id(), nullptr);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 4, 5, 6);
    const D3DXMATRIX before = m;
    // None of these base calls may touch a matrix. m is handed over writable several times and
    // compared afterwards with a tolerance of 0.
    ip.attach(&m, nullptr, nullptr);
    ip.launch(&m, 7);
    ip.reset(&m);
    ip.transform(&before);
    ip.place_at(&before);
    ip.change_speed(3);
    ip.set_paused(TRUE);
    ip.detach();
    EXPECT_TRUE(matrix_near(m, before, 0));
    kt_test::MOTION_FOLDER folder("posip_plain");
    EXPECT_EQ(folder.written([&](FILE_DESC* f) { ip.save(f, 0, TRUE); }), "");

    // Without a name it sits in the pool but is never found.
    LIST2D<POS_IP_BASE*> pool;
    // The object lives on the stack, so the list must not delete it.
    pool.set_owner(FALSE);
    pool.add(&ip);
    EXPECT_EQ(pool.find("AutoCreatedID1"), nullptr);
    EXPECT_EQ(pool.get_first(), &ip);
}

TEST(RotationIp, TurnsAboutItsOwnAxesByGameTimeAndKeepsItsPosition)
{
    kt_test::GAME_CLOCK clock;
    // With frames of 0.1 s, ten updates at 90 degrees per second turn 10 * 0.1 * 90 = 90 degrees.
    // The clock is not moved in between, so each update uses the same frame time again.
    clock.settle(0.1);
    struct CASE {
        const char* label;
        BOOL game_paused;
        BOOL ip_paused;
        float yaw_degrees;  // after ten updates at (0, 90, 0) degrees per second
    } cases[] = {
        {"running", FALSE, FALSE, 90.0f},
        {"game paused", TRUE, FALSE, 0.0f},
        {"interpolator paused", FALSE, TRUE, 0.0f},
    };
    for (const CASE& c : cases) {
        auto ip = rotation(0, 90, 0);
        ip->set_paused(c.ip_paused);
        clock.pause(c.game_paused);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 5, 6, 7);
        // A constant rotation has no end, so it does not report itself finished, paused or not.
        for (int i = 0; i < 10; ++i) EXPECT_FALSE(ip->update(&m));
        // The timer belongs to the renderer singleton, so it has to run again before the next case
        // or test uses it.
        clock.pause(FALSE);
        D3DXMATRIX want;
        D3DXMatrixRotationY(&want, deg_to_rad(c.yaw_degrees));
        want._41 = 5, want._42 = 6, want._43 = 7;
        EXPECT_TRUE(matrix_near(m, want, 1e-4f)) << c.label;
    }
}

TEST(RotationIp, TurnsYawPitchRollInTheMatrixsOwnFrame)
{
    kt_test::GAME_CLOCK clock;
    clock.settle(0.1);
    auto ip = rotation(100, 200, -300);
    D3DXMATRIX start, m;
    // A tilted start makes the order of the two rotations matter; from an identity both orders
    // would agree.
    D3DXMatrixRotationX(&start, 0.3f);
    start._41 = 1, start._42 = -2, start._43 = 3;
    m = start;
    ip->update(&m);
    D3DXMATRIX r;
    // The speeds times 0.1 s give 10, 20 and -30 degrees about x, y and z. D3DX takes yaw first,
    // so y leads the arguments.
    D3DXMatrixRotationYawPitchRoll(&r, deg_to_rad(20), deg_to_rad(10), deg_to_rad(-30));
    D3DXMATRIX want = r * start;
    want._41 = 1, want._42 = -2, want._43 = 3;
    EXPECT_TRUE(matrix_near(m, want, 1e-5f));
}

TEST(RotationIp, ChangeSpeedLeavesStillAxesStill)
{
    auto ip = rotation(0, 10, -10);
    // The change is added with its sign, so a backward turn slows down: -10 + 5 = -5. An axis at 0
    // stays at 0 instead of starting to turn.
    ip->change_speed(5);
    EXPECT_FLOAT_EQ(ip->get_speeds()[0], 0.0f);
    EXPECT_FLOAT_EQ(ip->get_speeds()[1], 15.0f);
    EXPECT_FLOAT_EQ(ip->get_speeds()[2], -5.0f);
}

TEST(RotationIp, CloneCopiesTheSpeedsButNotThePause)
{
    auto ip = rotation(1, 2, 3);
    ip->set_paused(TRUE);
    // The clone is a new object that the caller owns.
    std::unique_ptr<ROTATION_IP> copy(static_cast<ROTATION_IP*>(ip->clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_type(), KIND_ROTATION_IP);
    EXPECT_FLOAT_EQ(copy->get_speeds()[2], 3.0f);
    EXPECT_FALSE(copy->is_paused());
}

TEST(RotationIp, SavesItsBlockAndNearZeroSpeedsAsNoIp)
{
    kt_test::MOTION_FOLDER folder("rotation_save");
    // Speeds of up to 0.0002 in size count as standing still, while 0.0003 on a single axis is
    // enough to keep the whole block. Without the header a still rotation writes nothing at all.
    struct CASE {
        float x, y, z;
        BOOL header;
        const char* text;
    } cases[] = {
        {0, 90, -1.5f, TRUE, "\n\tInterpolator=\tROTATION_IP\n\tRotVelocitysXYZ=\t0.0000\t90.0000\t-1.5000"},
        {0, 90, -1.5f, FALSE, "\n\tRotVelocitysXYZ=\t0.0000\t90.0000\t-1.5000"},
        {0.0001f, 0, -0.0002f, TRUE, "\n\tInterpolator=\tNO_IP"},
        {0.0001f, 0, -0.0002f, FALSE, ""},
        {0.0003f, 0, 0, TRUE, "\n\tInterpolator=\tROTATION_IP\n\tRotVelocitysXYZ=\t0.0003\t0.0000\t0.0000"},
    };
    for (const CASE& c : cases) {
        auto ip = rotation(c.x, c.y, c.z);
        EXPECT_EQ(folder.written([&](FILE_DESC* f) { ip->save(f, 0, c.header); }), c.text) << c.x;
    }
}

TEST(RotationIp, ReloadsWhatItSavedAndLeavesTheNextKeysUnread)
{
    kt_test::MOTION_FOLDER folder("rotation_load");
    auto ip = rotation(12.5f, -30, 0.25f);
    std::string text = folder.written([&](FILE_DESC* f) { ip->save(f, 0, TRUE); });
    FILE_DESC f;
    // The extra key shows that loading stops right after the third speed. The speeds chosen
    // survive four decimals exactly.
    folder.open(&f, text + "\n\tNext= 7");
    POS_IP_BASE* loaded = load_posip(&f, nullptr);
    ASSERT_EQ(loaded->get_type(), KIND_ROTATION_IP);
    const float* s = static_cast<ROTATION_IP*>(loaded)->get_speeds();
    EXPECT_FLOAT_EQ(s[0], 12.5f);
    EXPECT_FLOAT_EQ(s[1], -30.0f);
    EXPECT_FLOAT_EQ(s[2], 0.25f);
    char word[32];
    ASSERT_TRUE(f.read_word(word, sizeof word));
    EXPECT_STREQ(word, "Next=");
    delete_posip(loaded);
    EXPECT_EQ(folder.log_lines(), 0) << folder.log();
}

TEST(RotationIp, ABrokenSpeedLineKeepsItStillWithOneLogLine)
{
    kt_test::MOTION_FOLDER folder("rotation_broken");
    // One line holds a word where a number belongs, the other ends a number short.
    for (const char* block : {"RotVelocitysXYZ= 1 fast 3", "RotVelocitysXYZ= 1 2"}) {
        folder.clear_log();
        FILE_DESC f;
        folder.open(&f, std::string("Interpolator= ROTATION_IP\n") + block);
        POS_IP_BASE* ip = load_posip(&f, nullptr);
        ASSERT_EQ(ip->get_type(), KIND_ROTATION_IP);
        // Being saved as NO_IP shows that the speeds read before the fault were dropped as well.
        EXPECT_EQ(folder.written([&](FILE_DESC* out) { ip->save(out, 0, TRUE); }), "\n\tInterpolator=\tNO_IP")
            << block;
        delete_posip(ip);
        EXPECT_EQ(folder.log_lines(), 1) << folder.log();
        EXPECT_NE(folder.log().find("\"RotVelocitysXYZ=\""), std::string::npos) << folder.log();
        EXPECT_NE(folder.log().find("byte"), std::string::npos) << folder.log();
    }
}

TEST(PosInterpolator, AnUnknownKindReadsNothingAndAnEmptyFileGivesNoIp)
{
    kt_test::MOTION_FOLDER folder("posip_unknown");
    FILE_DESC f;
    folder.open(&f, "Interpolator= FLY_IP\nSpeed= 3");
    EXPECT_EQ(load_posip(&f, nullptr), NO_IP::get_instance());
    char word[32];
    ASSERT_TRUE(f.read_word(word, sizeof word));
    // Only the kind word was consumed, so the next read meets the first key of the unknown block.
    EXPECT_STREQ(word, "Speed=");
    EXPECT_NE(folder.log().find("\"FLY_IP\""), std::string::npos) << folder.log();

    folder.clear_log();
    FILE_DESC empty;
    folder.open(&empty, "Interpolator=");
    EXPECT_EQ(load_posip(&empty, nullptr), NO_IP::get_instance());
    EXPECT_EQ(folder.log_lines(), 1) << folder.log();
}
