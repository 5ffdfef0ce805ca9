// Weapons: the sequence text, firing times and counts, the fire block, aiming
// with a borrowed shot, the slot line, slots fired by their action, the
// players' stores over lives and the sentinel slots of the weapons switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/shot_fixture.h"
#include "foundation/file_desc.h"
#include "shell/ktinput_handler.h"

namespace {

using kt_test::SHOT_SPEC;
using kt_test::SHOT_TEST;
using kt_test::TEST_ACTOR;
using V3 = D3DXVECTOR3;
using SEQUENCE = SHOT_MNGR::SEQUENCE;
using SLOT = SHOT_MNGR::SLOT;
using INPUT = KTINPUT_HANDLER::SET;

// Counts the sequences that are deleted, to see none is lost or leaked.
class COUNTED_SEQUENCE : public SEQUENCE {
public:
    // The destructor is virtual in the base, so a deletion through a SEQUENCE pointer by a slot or
    // a store is counted too. Sequences read from text are plain ones and do not count.
    explicit COUNTED_SEQUENCE(SHOT_MNGR::SHOT_DESC* desc) : SEQUENCE(desc) {}
    ~COUNTED_SEQUENCE() override { ++deleted; }
    static inline int deleted = 0;
};

class WEAPONS : public SHOT_TEST {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the shot is written into what it prepares. The
        // counter is static and outlives a test, so it starts again from 0 here.
        SHOT_TEST::SetUp();
        write_shot("Gun", SHOT_SPEC{});
        COUNTED_SEQUENCE::deleted = 0;
    }
    void TearDown() override
    {
        // The player object outlives the test, and its stores can still hold sequences moved out
        // of a slot. They are emptied before the base tears down the rest, so the next test finds
        // no store from this one.
        PLAYER::get_instance()->get_shot_slots()->clear();
        SHOT_TEST::TearDown();
    }
    // The text goes through a real file because load reads from a FILE_DESC. The sequence comes
    // back without an owner, so a test must attach it, or hand it to a slot, before it can fire
    // from a part.
    std::unique_ptr<SEQUENCE> read_sequence(const std::string& text)
    {
        kt_test::write_file(folder.dir + "/Seq.txt", text);
        FILE_DESC file;
        EXPECT_TRUE(file.open_read("Seq.txt"));
        auto seq = std::make_unique<SEQUENCE>();
        seq->load(&file);
        return seq;
    }
    // Loading a slot has a side effect: unless its name is a sentinel, it makes a store of that
    // name for the owner in the player, and this store stays when the slot is deleted.
    std::unique_ptr<SLOT> read_slot(const std::string& text, ACTOR* owner)
    {
        kt_test::write_file(folder.dir + "/Slot.txt", text);
        FILE_DESC file;
        EXPECT_TRUE(file.open_read("Slot.txt"));
        auto slot = std::make_unique<SLOT>();
        slot->load(&file, owner);
        return slot;
    }
    // The fields stand in the order in which load reads them. END closes the interval list, which
    // may hold any number of values or none, and the fixed offset puts the muzzle 2 in front of
    // the part.
    static std::string text(const std::string& intervals, int count, const char* part = "Barrel",
                            const char* shot = "Gun")
    {
        return std::string("Shot= ") + shot + "\nIntervals= " + intervals + " END\nOffset= 0 0 2\nPart= " + part +
               "\nCount= " + std::to_string(count) + "\n";
    }
    // A vehicle with a "Barrel" part 1 above its origin.
    std::unique_ptr<TEST_ACTOR> vehicle(float x = 0.0f)
    {
        std::unique_ptr<TEST_ACTOR> v = load_actor(
            kt_test::actor_text::part("Body", "Box.MSH", 0, 0, 0) +
                "[OBJ_COLLECTION]\nId= Barrel\n" + kt_test::scene_text::matrix(0, 1, 0) +
                "Interpolator= NO_IP\n" + kt_test::actor_text::part("Tube", "Box.MSH", 0, 0, 0) + kt_test::scene_text::end(),
            COLLISION_MNGR::KIND_JEEP_BOAT);
        const V3 pos(x, 0, 0);
        // The position is set before reset and the first update, so the vehicle and its Barrel are
        // already in place when a test fires from them.
        v->set_pos(&pos);
        v->reset();
        v->update(nullptr);
        return v;
    }
    // The frames (1-based) in which seq fired, over n frames.
    std::vector<int> firing_frames(SEQUENCE* seq, ACTOR* owner, int n)
    {
        std::vector<int> fired_in;
        for (int f = 1; f <= n; ++f) {
            // The order matters: the clock moves, the manager updates, and only then may the
            // sequence fire. A shot fired in the last frame has therefore not flown yet and is
            // still at its starting point. The flag is cleared every frame, so a frame is listed
            // once however many shots left in it.
            clock.frame(kt_test::SHOT_FRAME);
            SHOT_MNGR::get_instance()->update();
            int fired = 0;
            seq->update(owner, &fired);
            if (fired) fired_in.push_back(f);
        }
        return fired_in;
    }
    // The caller gets a raw pointer and passes it to a slot with add_sequence, which takes
    // ownership. The count serves as a label, which holds only as long as the sequence does not
    // fire, since each shot lowers it. The single interval of 0 makes the sequence due in every
    // frame.
    SEQUENCE* sequence_of(const char* shot, int tag_count)
    {
        auto* s = new COUNTED_SEQUENCE(SHOT_MNGR::get_instance()->get_desc(shot));
        s->set_shots_left(tag_count);  // tells the sequences apart
        const float every_frame = 0.0f;
        s->set_intervals(&every_frame, 1);
        return s;
    }
};

TEST_F(WEAPONS, the_sequence_text_gives_shot_intervals_offset_part_and_count)
{
    std::string many;
    // The values are simply 1 to 1100, so the last interval kept also shows where the reading
    // stopped storing: value 1024 at index 1023.
    for (int i = 0; i < 1100; ++i) many += std::to_string(i + 1) + " ";
    const std::string long_name(100, 'L');
    // The offset, part and count come after the intervals, so their checks also prove that the
    // reading went on correctly past END, even when 76 surplus numbers had to be skipped. An empty
    // list becomes one interval of 99999.9 s, more than a day, so the sequence has an interval but
    // practically never comes due. A shot name that is too long leaves no description, and a part
    // name that is too long leaves an empty name; the other fields are still read.
    const struct {
        const char* what;
        std::string text;
        const char* shot;  // null: no description
        int intervals;
        float first, last;
        int shots_left;
        const char* part;
        const char* logged;
    } cases[] = {
        {"a plain text", text("0.1 0.3", 3), "Gun", 2, 0.1f, 0.3f, 3, "Barrel", nullptr},
        {"no interval at all", text("", 3), "Gun", 1, 99999.9f, 99999.9f, 3, "Barrel", nullptr},
        {"a negative count is unlimited", text("1", -1), "Gun", 1, 1, 1, SEQUENCE::UNLIMITED, "Barrel", nullptr},
        {"1100 intervals: the first 1024 kept, the rest read to END", text(many, 7), "Gun", 1024, 1, 1024, 7,
         "Barrel", nullptr},
        {"a word that is no number counts 0", text("0.5 fast", 2), "Gun", 2, 0.5f, 0.0f, 2, "Barrel",
         "is no number"},
        {"a shot name over 79 characters", text("1", 1, "Barrel", long_name.c_str()), nullptr, 1, 1, 1, 1, "Barrel",
         "longer than 79"},
        {"a part name over 79 characters", text("1", 1, long_name.c_str()), "Gun", 1, 1, 1, 1, "", "longer than 79"},
    };
    for (const auto& c : cases) {
        clear_log();
        std::unique_ptr<SEQUENCE> s = read_sequence(c.text);
        if (c.shot) {
            ASSERT_NE(s->get_desc(), nullptr) << c.what;
            EXPECT_STREQ(s->get_id()->c_str(), c.shot) << c.what;
        } else {
            EXPECT_EQ(s->get_desc(), nullptr) << c.what;
        }
        ASSERT_EQ(s->get_interval_count(), c.intervals) << c.what;
        EXPECT_FLOAT_EQ(s->get_interval(0), c.first) << c.what;
        EXPECT_FLOAT_EQ(s->get_interval(c.intervals - 1), c.last) << c.what;
        EXPECT_EQ(*s->get_offset(), V3(0, 0, 2)) << c.what;
        EXPECT_STREQ(s->get_emitter_name(), c.part) << c.what;
        EXPECT_EQ(s->get_shots_left(), c.shots_left) << c.what;
        // A case that should log nothing searches for "SEQUENCE" and expects no line with it; the
        // others expect exactly one line with their own words.
        EXPECT_EQ(log_lines_with(c.logged ? c.logged : "SEQUENCE"), c.logged ? 1 : 0) << c.what;
    }
}

TEST_F(WEAPONS, intervals_alternate_counted_from_the_frames_the_shots_left_in)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SEQUENCE> s = read_sequence(text("0.1 0.3", -1));
    // Attaching finds the emitter part, and restart then sets the first due time from the current
    // clock, so both are needed before the frames are counted.
    s->attach(v.get(), TRUE);
    s->restart();
    // 1/64 s frames: 0.1 is reached in frame 7 (0.109), then 0.3 later in frame
    // 27 (0.422), 0.1 later in 34 (0.531), 0.3 later in 54 (0.844).
    EXPECT_EQ(firing_frames(s.get(), v.get(), 60), (std::vector<int>{7, 27, 34, 54}));
}

TEST_F(WEAPONS, a_count_of_3_fires_three_shots_0_none_and_a_negative_one_without_end)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    // An interval of 0.0 is due in every frame, so only the count limits the shots over the 10
    // frames. An unlimited sequence is counted down as well: it starts at UNLIMITED and stands 10
    // lower after 10 shots.
    const struct {
        int count;
        int fired;
        int left;
    } cases[] = {{3, 3, 0}, {0, 0, 0}, {-1, 10, SEQUENCE::UNLIMITED - 10}};
    for (const auto& c : cases) {
        std::unique_ptr<SEQUENCE> s = read_sequence(text("0.0", c.count));
        s->attach(v.get(), TRUE);
        s->restart();
        EXPECT_EQ(firing_frames(s.get(), v.get(), 10).size(), static_cast<size_t>(c.fired)) << c.count;
        EXPECT_EQ(s->get_shots_left(), c.left) << c.count;
    }
}

TEST_F(WEAPONS, a_shot_starts_at_the_offset_in_the_emitter_part_which_attach_shows_or_hides)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle(5.0f);
    OBJ3D_BASE* barrel = v->find_collection("Barrel");
    std::unique_ptr<SEQUENCE> s = read_sequence(text("0.0", 1));
    // FALSE hides the part when the sequence is attached, as for a weapon that is not in use yet.
    s->attach(v.get(), FALSE);
    EXPECT_EQ(s->get_emitter(), barrel);
    EXPECT_FALSE(barrel->is_visible());
    s->restart();
    EXPECT_TRUE(barrel->is_visible()) << "a restart shows its part";
    firing_frames(s.get(), v.get(), 1);
    SHOT_MNGR::SHOT* shot = SHOT_MNGR::get_instance()->get_live_shots()->get_first();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->get_owner(), v.get());
    // The vehicle gives x = 5, the Barrel stands 1 above it, and the offset adds 2 along z. The
    // exact comparison works because the shot was fired after the manager's update and has not
    // moved.
    EXPECT_EQ(position(shot), V3(5, 1, 2));

    std::unique_ptr<SEQUENCE> no_part = read_sequence(text("0.0", 1, "Nowhere"));
    // When the named part does not exist, the owner itself becomes the emitter. Hiding is then
    // skipped, since it would make the whole vehicle vanish.
    no_part->attach(v.get(), FALSE);
    EXPECT_EQ(no_part->get_emitter(), v.get());
    EXPECT_TRUE(v->is_visible()) << "the owner itself is never hidden";
}

TEST_F(WEAPONS, nothing_fires_while_fire_is_blocked_and_45_seconds_later_firing_resumes_by_itself)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SEQUENCE> s = read_sequence(text("0.5", -1));
    s->attach(v.get(), TRUE);
    s->restart();
    // The block and the sequence start at the same clock time. The shot is due after 0.5 s, so the
    // first 64 frames, one second, already cover a moment at which it would have fired.
    SHOT_MNGR::get_instance()->block_fire(45.0f);
    EXPECT_TRUE(firing_frames(s.get(), v.get(), 64).empty());
    // One long frame brings the clock to 44 s, and the 60 short ones after it to 44.9375 s, just
    // under the end of the block.
    clock.frame(43.0);
    EXPECT_TRUE(firing_frames(s.get(), v.get(), 60).empty()) << "44.94 s";
    // The due time passed long ago: the first frame of 45 s fires.
    const std::vector<int> after = firing_frames(s.get(), v.get(), 8);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_GE(after[0], 4);
    EXPECT_LE(after[0], 5);
    EXPECT_TRUE(SHOT_MNGR::get_instance()->is_fire_allowed());
}

TEST_F(WEAPONS, aiming_borrows_a_pooled_shot_for_its_table_and_gives_it_back)
{
    std::unique_ptr<TEST_ACTOR> enemy = target(COLLISION_MNGR::KIND_ENEMY, 0, 10);
    std::unique_ptr<TEST_ACTOR> heli = target(COLLISION_MNGR::KIND_HELI, 0, 10);
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SEQUENCE> s = read_sequence(text("1", -1));
    s->attach(v.get(), TRUE);
    // Asking what a shot can hit needs a real shot, because the damage table belongs to it. The
    // first question makes one and leaves it in the pool, and later questions take that same one,
    // so the pool stays at 1.
    EXPECT_EQ(pool_size("Gun"), 0);
    EXPECT_TRUE(s->can_hit(enemy->get_collider(), nullptr));
    EXPECT_EQ(pool_size("Gun"), 1) << "made once, then pooled";
    EXPECT_FALSE(s->can_hit(heli->get_collider(), nullptr));
    // The second argument limits the question to one emitter: null accepts any, the sequence's own
    // part passes, and another object, here the vehicle itself, gives FALSE even for a target the
    // shot can damage.
    EXPECT_TRUE(s->can_hit(enemy->get_collider(), s->get_emitter()));
    EXPECT_FALSE(s->can_hit(enemy->get_collider(), v.get())) << "another emitter";
    EXPECT_EQ(pool_size("Gun"), 1);
    // A sequence without a description has no shot to borrow, so it can hit nothing.
    SEQUENCE none;
    EXPECT_FALSE(none.can_hit(enemy->get_collider(), nullptr));
}

TEST_F(WEAPONS, a_clone_has_the_pattern_and_no_owner)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SEQUENCE> s = read_sequence(text("0.1 0.3", 5));
    s->attach(v.get(), TRUE);
    // The restart uses up the first interval for the due time and moves the index to 1, so the
    // copy is taken from a running pattern and not from its initial values.
    s->restart();
    std::unique_ptr<SEQUENCE> copy(s->clone());
    EXPECT_EQ(copy->get_desc(), s->get_desc());
    EXPECT_EQ(copy->get_interval_count(), 2);
    EXPECT_FLOAT_EQ(copy->get_interval(1), 0.3f);
    EXPECT_EQ(copy->get_next_time(), s->get_next_time());
    EXPECT_EQ(copy->get_interval_index(), 1);
    EXPECT_EQ(copy->get_shots_left(), 5);
    // The part's name is copied but the pointer to the part is not, so attaching the copy to
    // another vehicle can look up that vehicle's own part.
    EXPECT_STREQ(copy->get_emitter_name(), "Barrel");
    EXPECT_EQ(copy->get_owner(), nullptr);
    EXPECT_EQ(copy->get_emitter(), nullptr);
}

TEST_F(WEAPONS, the_slot_line_binds_a_trigger_and_a_sentinel_comes_off_without_a_store)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    // Trigger and sentinel names are matched without regard to case. An unknown trigger is logged
    // and falls back to SECOND_WEAPON. The sentinel in the last line starts disabled and gets no
    // store, which is why five lines leave only four stores.
    const struct {
        const char* line;
        int trigger;
        BOOL enabled;
        bool store;
        int logged;
    } cases[] = {
        {"Slot= Main Trigger= Fire", INPUT::FIRE, TRUE, true, 0},
        {"Slot= Rockets Trigger= Action1", INPUT::ACTION1, TRUE, true, 0},
        {"Slot= Mines Trigger= action2", INPUT::ACTION2, TRUE, true, 0},
        {"Slot= Side Trigger= Sideways", INPUT::SECOND_WEAPON, TRUE, true, 1},
        {"Slot= bRaNnOk Trigger= Fire", INPUT::FIRE, FALSE, false, 0},
    };
    PLAYER::SHOT_SLOTS* stores = PLAYER::get_instance()->get_shot_slots();
    for (const auto& c : cases) {
        clear_log();
        std::unique_ptr<SLOT> slot = read_slot(c.line, v.get());
        EXPECT_EQ(slot->get_trigger(), c.trigger) << c.line;
        EXPECT_EQ(slot->is_enabled(), c.enabled) << c.line;
        EXPECT_EQ(stores->get_stores(v.get())->find(slot->get_id()->c_str()) != nullptr, c.store) << c.line;
        EXPECT_EQ(log_lines_with("is no trigger"), c.logged) << c.line;
    }
    EXPECT_EQ(stores->get_stores(v.get())->get_count(), 4);
    // The slot read here is dropped at once; only its effect on the stores counts. A second "Main"
    // has to find the existing store, or sequences already kept there would be lost to the new
    // slot.
    read_slot("Slot= Main Trigger= Fire", v.get());
    EXPECT_EQ(stores->get_stores(v.get())->get_count(), 4) << "a store is made once";
}

TEST_F(WEAPONS, a_slot_fires_only_while_its_action_is_held)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SLOT> slot = read_slot("Slot= Main Trigger= Action1", v.get());
    slot->add_sequence(sequence_of("Gun", SEQUENCE::UNLIMITED));
    INPUT input("Test");
    int fired = 0;
    const struct {
        // The value -1 matches no action, so nothing is held. The second case holds an action, but
        // not the one this slot is bound to.
        int held;
        bool fires;
    } cases[] = {{-1, false}, {INPUT::FIRE, false}, {INPUT::ACTION1, true}};
    for (const auto& c : cases) {
        // All bindings are set in each case, so an action held in the previous one is released.
        for (int a = 0; a < INPUT::ACTION_COUNT; ++a) input.get_binding(a)->active = a == c.held;
        clock.frame(kt_test::SHOT_FRAME);
        // The flag is cleared before each update so that it speaks for this frame alone. The
        // sequence is due in every frame, so a missing shot can only come from the trigger.
        fired = 0;
        slot->update(&input, &fired);
        EXPECT_EQ(fired != 0, c.fires) << c.held;
    }
}

TEST_F(WEAPONS, a_vehicle_comes_back_with_the_weapon_it_had_before_its_last_upgrade)
{
    // Every new vehicle gets a base sequence B of the gun before its restore.
    auto new_life = [&](std::unique_ptr<TEST_ACTOR>* v, std::unique_ptr<SLOT>* slot, int tag) {
        // The old slot goes first, while its vehicle still exists, and deletes the sequence it
        // holds. The new slot then finds the store of the previous life, although the vehicle is a
        // new object, so stores do not depend on the owner's address. The base is added before the
        // restore because a stored sequence replaces it, and with an empty store it simply stays.
        slot->reset();
        *v = vehicle();
        *slot = read_slot("Slot= Main Trigger= Fire", v->get());
        (*slot)->add_sequence(sequence_of("Gun", tag));
        (*slot)->restore_from_store();
    };
    // No sequence fires in this test, so the shots left are still the tag given to sequence_of.
    auto firing = [](SLOT* slot) { return slot->get_sequences()->get_first()->get_shots_left(); };
    std::unique_ptr<TEST_ACTOR> v;
    std::unique_ptr<SLOT> slot;
    new_life(&v, &slot, 1);  // B
    // A slot keeps one sequence per shot, so adding another of the same gun moves the earlier one
    // to the head of the store. After both upgrades the slot holds 3 and the store holds 2, then
    // 1. Nothing is deleted yet.
    slot->add_sequence(sequence_of("Gun", 2));  // U1: B to the store
    slot->add_sequence(sequence_of("Gun", 3));  // U2: U1 to the head of the store
    EXPECT_EQ(slot->get_sequences()->get_count(), 1);
    EXPECT_EQ(firing(slot.get()), 3);
    EXPECT_EQ(COUNTED_SEQUENCE::deleted, 0);

    // Dropping the slot deletes sequence 3. The restore takes 2 from the head of the store and
    // deletes the new base 10, which makes two deletions. The next life takes 1 in the same way,
    // and after that the store has nothing left.
    new_life(&v, &slot, 10);  // lost: U2 goes with the vehicle
    EXPECT_EQ(firing(slot.get()), 2) << "U1 replaces the new base";
    EXPECT_EQ(COUNTED_SEQUENCE::deleted, 2) << "U2 and the new base";
    new_life(&v, &slot, 20);
    EXPECT_EQ(firing(slot.get()), 1) << "then B";
    new_life(&v, &slot, 30);
    EXPECT_EQ(firing(slot.get()), 30) << "then the store is empty and the base stays";
    EXPECT_EQ(slot->get_sequences()->get_count(), 1);
}

TEST_F(WEAPONS, a_sequence_moved_out_while_its_owner_has_no_store_of_that_name_is_deleted)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SLOT> slot = read_slot("Slot= Main Trigger= Fire", v.get());
    slot->add_sequence(sequence_of("Gun", 1));
    // The slot made its store while loading, so the stores are emptied afterwards to leave the
    // slot without one. The displaced first sequence then has nowhere to go and is deleted, while
    // the slot keeps the second.
    PLAYER::get_instance()->get_shot_slots()->clear();
    slot->add_sequence(sequence_of("Gun", 2));
    EXPECT_EQ(COUNTED_SEQUENCE::deleted, 1);
    EXPECT_EQ(slot->get_sequences()->get_count(), 1);
}

TEST_F(WEAPONS, a_sentinel_slot_fires_only_once_switched_on_and_switching_it_on_twice_does_nothing_more)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SLOT> slot = read_slot("Slot= Brannok Trigger= Fire", v.get());
    SEQUENCE* seq = sequence_of("Gun", SEQUENCE::UNLIMITED);
    slot->add_sequence(seq);
    INPUT input("Test");
    // The action is held from the start and the sequence is always due, so the switch alone
    // decides whether a shot leaves.
    input.get_binding(INPUT::FIRE)->active = TRUE;
    int fired = 0;
    clock.frame(kt_test::SHOT_FRAME);
    slot->update(&input, &fired);
    EXPECT_EQ(fired, 0) << "off after loading";
    EXPECT_EQ(seq->get_owner(), nullptr) << "not attached while off";
    // Calls recorded so far are dropped, so the counts below cover only the switching.
    STAND_IN::clear();
    slot->set_enabled(TRUE);
    slot->set_enabled(TRUE);
    // This is a reference to the live record, so the search after switching off also sees the
    // calls made later.
    const auto& calls = STAND_IN::calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "COCKPIT::add_upgrade Actor Gun"), 1);
    // Switching the slot on attaches its sequences to the vehicle; before that, adding one leaves
    // it without an owner.
    EXPECT_EQ(seq->get_owner(), v.get());
    clock.frame(kt_test::SHOT_FRAME);
    slot->update(&input, &fired);
    EXPECT_EQ(fired, 1);
    slot->set_enabled(FALSE);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "COCKPIT::remove_upgrade Actor Gun"), 1);
    // Only sentinels follow the switch.
    std::unique_ptr<SLOT> plain = read_slot("Slot= Main Trigger= Fire", v.get());
    plain->set_enabled(FALSE);
    EXPECT_TRUE(plain->is_enabled());
}

TEST_F(WEAPONS, removing_a_weapon_hides_its_part_and_deletes_it)
{
    std::unique_ptr<TEST_ACTOR> v = vehicle();
    std::unique_ptr<SLOT> slot = read_slot("Slot= Main Trigger= Fire", v.get());
    // The unique_ptr lets go because the slot takes ownership. The pointer seq must not be used
    // after remove_sequence.
    SEQUENCE* seq = read_sequence(text("1", -1)).release();
    slot->add_sequence(seq);
    OBJ3D_BASE* barrel = v->find_collection("Barrel");
    EXPECT_TRUE(barrel->is_visible());
    // The weapon is named by its shot, again without regard to case: "gun" finds "Gun". The Barrel
    // belongs to the vehicle and remains after the removal, so its visibility can still be read.
    slot->remove_sequence("gun");
    EXPECT_FALSE(barrel->is_visible());
    EXPECT_EQ(slot->get_sequences()->get_count(), 0);
}

}  // namespace
