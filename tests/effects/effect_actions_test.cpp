// The texture-animation, box, lens-flare and shadow-caster actions on the
// recording fake device, on an owner the test moves and the fake clock: their
// entries round trip, a sheet loops on its trigger, runs once when triggered,
// freezes but stays drawn while paused (the menus' real-time variant runs on),
// and stays put without a trigger; loaded boxes are never drawn; a flare follows
// its owner's point and hides behind the camera or paused; a shadow caster
// registers at its owner's point while the manager is on and leaves the
// manager's list when deleted.
#include "effects/effect_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "graphics/render_list.h"
#include "shell/menu_manager.h"
#include "support/maths_expect.h"

using namespace ACTION;
using kt_test::ACTION_OWNER;
using kt_test::vec3_near;

namespace {

// A little over 0.02 s, so that rounding never makes 0.1 s take a sixth frame.
constexpr double STEP = 0.0201;

// The cells fit the count: 0.25 wide and 0.5 high give 4 columns and 2 rows, which are the 8
// frames of SubTextureCount. The trigger text may be a kind alone or a kind with its numbers
// behind a tab.
std::string sheet_entry(const std::string& id = "fire", const std::string& trigger = "TRIG_TIMED\t0.1 0 0 0.1",
                        const std::string& texture = "sheet.bmp")
{
    return "\n\tAction=\tAC_TEXTURE_ANIM\n\tID=\t" + id + "\n\tTrigger=\t" + trigger +
           "\n\tOffset=\t0 1 0\n\tXYDir=\t1 0 0\t0 1 0\n\tTexture=\t" + texture +
           "\n\tSubTextureCount=\t8\n\tStartUV=\t0 0\n\tDeltaUV=\t0.25 0.5\n\tFlags=\tNo No"
           "\n\tRenderstates=\t5 6 Yes Yes No No";
}

// The centre lies 1 above the owner's origin, so a test can tell the box's place in the world from
// the owner's own.
std::string box_entry(const char* show = "Yes")
{
    return std::string("\n\tAction=\tAC_BBOX\n\tID=\tbounds\n\tMitte=\t0 1 0\n\tXAxis=\t1 0 0\n\tYAxis=\t0 1 0"
                       "\n\tZAxis=\t0 0 1\n\tExtents=\t1 2 3\n\tShowBB=\t") +
           show;
}

// A flare whose light sits 20 units ahead of its owner along +z.
std::string flare_entry()
{
    // FlareInfoCount announces the two FlareInfo lines behind it, so a line added here needs the
    // count raised with it.
    return "\n\tAction=\tAC_LENSFLARE\n\tID=\tsun\n\tRenderstates=\t5 2 No No Yes No\n\tDeltaVector=\t0 0 5"
           "\n\tLightposition=\t0 0 20\n\tMaxFlareAngle=\t120\n\tTextureId=\tflare.bmp\n\tStartUV=\t0 0"
           "\n\tDeltaUV=\t1 1\n\tSubTextureCount=\t1\n\tFlareInfoCount=\t2\n\tFlareInfo=\t0 1 0\n\tFlareInfo=\t2 0.5 0";
}

// Data starts with the light's local point, 2 above the owner, followed by its range. The 20
// differs from the 1000 that a caster made without an entry starts with, so a test can tell a
// value that was read from a default.
std::string caster_entry(const char* id = "sunlight")
{
    return std::string("\n\tAction=\tAC_SHADOW_CASTER\n\tID=\t") + id + "\n\tData=\t0 2 0\t20.0000\tNo";
}

class EFFECT_ACTIONS : public kt_test::ACTION_TEST {
protected:
    // Both textures are on disk before an entry is loaded. A sheet without its file steps but
    // draws nothing, so the draw checks would fail for the wrong reason.
    void SetUp() override
    {
        ACTION_TEST::SetUp();
        write_texture("sheet.bmp", 0xFFFFFFFF);
        write_texture("flare.bmp", 0xFFFFFFFF);
    }
    // The pointer is borrowed: the action stays in the owner's list and goes when that list is
    // cleared. It is null when the first action is of another class than T.
    template <class T>
    T* load_one(const std::string& entry)
    {
        load_actions("ActionCount=\t1" + entry);
        // EXPECT rather than ASSERT, since a fatal googletest assertion returns without a value
        // and so compiles only in a function that returns void.
        EXPECT_EQ(owner.actions.get_count(), 1);
        return dynamic_cast<T*>(owner.actions.get_first());
    }
    // One frame: whether it drew anything, and the sheet's frame after it.
    struct SHOWN {
        bool drawn;
        int frame;
    };
    // A frame counts as drawn when the device's draw count grew during it. The sheet's number is
    // read after the frame, so a step taken in a frame shows in that frame's own entry.
    std::vector<SHOWN> watch(AC_TEXTURE_ANIM* a, int frames)
    {
        std::vector<SHOWN> out;
        for (int i = 0; i < frames; ++i) {
            const size_t before = draws();
            game_frame(STEP);
            out.push_back({draws() > before, a->get_anim()->get_frame()});
        }
        return out;
    }
    bool draws_in_a_frame()
    {
        const size_t before = draws();
        game_frame(STEP);
        return draws() > before;
    }
    // The positions are copied out of the manager's linked list, so a result stays readable after
    // the casters it came from are deleted.
    static std::vector<D3DXVECTOR3> light_positions()
    {
        std::vector<D3DXVECTOR3> out;
        for (auto* l = STENCIL_SHADOW_MANAGER::get_instance()->get_lights()->get_first(); l; l = l->next) {
            out.push_back(l->position);
        }
        return out;
    }
};

}  // namespace

TEST_F(EFFECT_ACTIONS, EveryEntryRoundTripsThroughOneActionList)
{
    load_actions("ActionCount=\t4" + sheet_entry() + box_entry() + flare_entry() + caster_entry());
    // Fatal, because the walk below indexes `types` with a running counter, and a fifth action
    // would read past the array.
    ASSERT_EQ(owner.actions.get_count(), 4);
    // The list holds the reverse of file order.
    const int types[] = {TYPE_SHADOW_CASTER, TYPE_LENSFLARE, TYPE_BBOX, TYPE_TEXTURE_ANIM};
    int i = 0;
    owner.actions.for_each([&](AC_LOOP_BASE* a) { EXPECT_EQ(a->get_type(), types[i++]); });

    // Driven a while, moved and paused, the entries still save their local values.
    owner.place(D3DXVECTOR3(3, 0, 4));
    owner.start();
    run(0.5, STEP);
    owner.set_paused(TRUE);
    run(0.2, STEP);
    // Saved after the entries have followed the owner to (3, 0, 4), so a local value overwritten
    // by its world value would show: the light would come out as (3, 0, 24) instead of (0, 0, 20).
    const std::string first = saved_actions();
    ACTION_OWNER again;
    // Loading reverses the order: the list of caster, flare, box and sheet is saved that way and
    // comes back as sheet, box, flare and caster. Without the reversal below, the two texts would
    // hold the same entries in opposite order and differ.
    load_actions(first, &again);
    ASSERT_EQ(again.actions.get_count(), 4);
    again.actions.reverse();  // back into the order saved
    EXPECT_EQ(saved_actions(&again), first);
    // ShowBB is expected as No although the entry said Yes: a loaded box is hidden, and it saves
    // the state it is in.
    for (const char* line : {"\tLightposition=\t0.000000\t0.000000\t20.000000", "\tData=\t0.000000\t2.000000\t0.000000",
                             "\tTrigger=\tTRIG_TIMED", "\tMitte=\t0.000000\t1.000000\t0.000000", "\tShowBB=\tNo"}) {
        EXPECT_NE(first.find(line), std::string::npos) << line << " in\n" << first;
    }
}

// ---- Texture animation -------------------------------------------------------

TEST_F(EFFECT_ACTIONS, ASheetOf8FramesEvery0Point1SecondsLoopsAndIsDrawnEveryFrame)
{
    auto* a = load_one<AC_TEXTURE_ANIM>(sheet_entry());
    ASSERT_NE(a, nullptr);
    owner.start();
    // 100 frames of 0.0201 s are 2.01 s, about 20 steps of the sheet, or two and a half times
    // round its 8 frames.
    const std::vector<SHOWN> shown = watch(a, 100);
    std::vector<int> changes;
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i].drawn) << i;
        if (i > 0 && shown[i].frame != shown[i - 1].frame) {
            // The modulo lets frame 7 be followed by 0, while a skipped frame still fails.
            EXPECT_EQ(shown[i].frame, (shown[i - 1].frame + 1) % 8) << i;
            changes.push_back(static_cast<int>(i));
        }
    }
    ASSERT_GE(changes.size(), 19u) << "more than twice around the sheet in 2 s";
    // Four frames make 0.0804 s and five make 0.1005 s, so a period of 0.1 s ends in the fifth.
    // Even if the extra 0.0005 s were carried over, 20 steps would gather only 0.01 s, too little
    // to bring a change forward by a frame.
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 5) << i;
}

TEST_F(EFFECT_ACTIONS, ATriggeredSheetShowsItsFramesOnceThenHides)
{
    auto* a = load_one<AC_TEXTURE_ANIM>(sheet_entry());
    owner.start();
    // Lets the loop get past frame 0, so that the sequence starting at 0 below shows that
    // trigger() rewinds the sheet.
    run(0.35, STEP);
    EXPECT_TRUE(a->trigger());
    // One pass takes 8 times 5 frames, about 40, so 60 leave some twenty in which the sheet has to
    // stay hidden.
    const std::vector<SHOWN> shown = watch(a, 60);
    // Frames 0 to 7 once; frame 0 drawn in the frame the sheet wraps; hidden after.
    std::vector<int> sequence;
    size_t last_drawn = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i].drawn) continue;
        last_drawn = i;
        // Runs of one number are collapsed, so 0 0 0 0 0 1 1 becomes 0 1. The closing 0 is kept
        // because it follows a 7.
        if (sequence.empty() || sequence.back() != shown[i].frame) sequence.push_back(shown[i].frame);
    }
    EXPECT_EQ(sequence, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(shown[last_drawn].frame, 0);
    EXPECT_NE(shown[last_drawn - 1].frame, 0) << "frame 0 shows only in the wrapping frame";
    for (size_t i = last_drawn + 1; i < shown.size(); ++i) EXPECT_FALSE(shown[i].drawn) << i;
    // The wrap ends the pass with both flags cleared, so the sheet stays hidden instead of going
    // back to its loop.
    EXPECT_FALSE(a->is_active());
    EXPECT_FALSE(a->is_triggered());

    // Hidden until shown again, from the frame it stood on.
    a->set_active(TRUE);
    EXPECT_TRUE(draws_in_a_frame());
    a->set_active(FALSE);
    EXPECT_FALSE(draws_in_a_frame());
}

TEST_F(EFFECT_ACTIONS, PausedTheFrameFreezesStillDrawnAndTheMenuVariantRunsWhileTheGameIsPaused)
{
    MENU_MNGR::MENU_CREATER menus;
    load_actions("ActionCount=\t1" + sheet_entry("ingame"));
    // The creator decides which class a loaded entry becomes, so it is set just for the menu's
    // load. The same keyword gives the plain action before this call and the menu's class after
    // it.
    set_creater(&menus);
    ACTION_OWNER menu;
    load_actions("ActionCount=\t1" + sheet_entry("menu"), &menu);
    set_creater(nullptr);
    auto* game_anim = dynamic_cast<AC_TEXTURE_ANIM*>(owner.actions.get_first());
    auto* menu_anim = dynamic_cast<MENU_MNGR::M_AC_TEXTURE_ANIM*>(menu.actions.get_first());
    ASSERT_TRUE(game_anim && menu_anim);
    // Both classes report the same type number, so it takes the cast above to tell them apart.
    EXPECT_EQ(menu_anim->get_type(), TYPE_TEXTURE_ANIM);
    owner.start();
    menu.start();
    // The fixture's frame updates its own owner; the menu's owner has to be updated through this
    // extra step.
    auto both = [&] { menu.update(); };

    // The action's pause: frozen on its frame, drawn every frame.
    run(0.25, STEP);
    owner.set_paused(TRUE);
    const int frozen = game_anim->get_anim()->get_frame();
    // 30 frames are 0.603 s, time enough for about six steps if the pause did not hold.
    for (const SHOWN& s : watch(game_anim, 30)) {
        EXPECT_TRUE(s.drawn);
        EXPECT_EQ(s.frame, frozen);
    }
    owner.set_paused(FALSE);

    // The game's pause: game time stands, real time runs on.
    timer()->pause(TRUE);
    // One paused frame goes by before the starting numbers are read, so a step still due from the
    // time before is not counted.
    game_frame(STEP, both);
    const int game_frame_at = game_anim->get_anim()->get_frame();
    const int menu_frame_at = menu_anim->get_anim()->get_frame();
    int menu_changes = 0, last = menu_frame_at;
    for (int i = 0; i < 50; ++i) {
        const size_t before = draws();
        game_frame(STEP, both);
        EXPECT_EQ(draws(), before + 2) << "both drawn";
        EXPECT_EQ(game_anim->get_anim()->get_frame(), game_frame_at);
        if (menu_anim->get_anim()->get_frame() != last) ++menu_changes;
        last = menu_anim->get_anim()->get_frame();
    }
    // 50 frames are 1.005 s of real time, or 10 steps. Asking for 9 allows for where in its period
    // the menu's sheet stood at the start.
    EXPECT_GE(menu_changes, 9);
    timer()->pause(FALSE);
}

TEST_F(EFFECT_ACTIONS, WithoutATriggerTheSheetStaysPutAndSavesOneThatNeverFires)
{
    const int lines = log_lines();
    // An unknown trigger kind does not spoil the entry: the action is made with a null trigger,
    // one line is logged and the fields behind it are still read.
    auto* a = load_one<AC_TEXTURE_ANIM>(sheet_entry("fire", "TRIG_SOMETIMES"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_trigger(), nullptr);
    EXPECT_EQ(log_lines(), lines + 1) << log_text();
    EXPECT_EQ(a->get_anim()->get_frame_count(), 8) << "the block after the kind is read as usual";
    owner.start();
    for (const SHOWN& s : watch(a, 30)) {
        EXPECT_TRUE(s.drawn);
        EXPECT_EQ(s.frame, 0);
    }
    // With no trigger object to fire, this call must not set the sheet going either.
    a->trigger();
    for (const SHOWN& s : watch(a, 30)) EXPECT_EQ(s.frame, 0);

    const std::string saved = saved_actions();
    // The missing trigger is saved as a kind the loader knows. The text therefore loads again
    // without another log line, which the unchanged count below confirms.
    EXPECT_NE(saved.find("\tTrigger=\tTRIG_TIMEDEXT\t0\n"), std::string::npos) << saved;
    ACTION_OWNER again;
    load_actions(saved, &again);
    auto* reloaded = dynamic_cast<AC_TEXTURE_ANIM*>(again.actions.get_first());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(log_lines(), lines + 1) << log_text();
    again.start();
    // The second owner is not the fixture's, so it is updated by hand in each frame.
    for (int i = 0; i < 30; ++i) game_frame(STEP, [&] { again.update(); });
    EXPECT_EQ(reloaded->get_anim()->get_frame(), 0);
    EXPECT_EQ(saved_actions(&again), saved);
}

TEST_F(EFFECT_ACTIONS, AMissingTextureSheetStepsButDrawsNothing)
{
    const int lines = log_lines();
    auto* a = load_one<AC_TEXTURE_ANIM>(sheet_entry("fire", "TRIG_TIMED\t0.1 0 0 0.1", "NoSuchSheet.bmp"));
    EXPECT_EQ(log_lines(), lines + 1) << log_text();
    owner.start();
    // 20 frames are 0.402 s, about four steps out of eight, so the sheet cannot have come round to
    // 0 again when its number is checked below.
    for (const SHOWN& s : watch(a, 20)) EXPECT_FALSE(s.drawn);
    EXPECT_NE(a->get_anim()->get_frame(), 0);
}

TEST_F(EFFECT_ACTIONS, ASheetCloneRunsOnItsOwnAndTransformAndScaleMoveOnlyItsPlace)
{
    auto* a = load_one<AC_TEXTURE_ANIM>(sheet_entry());
    owner.start();
    run(0.25, STEP);
    // Paused before the copy is made, so that the running copy shows that a pause is not cloned.
    a->set_paused(TRUE);
    std::unique_ptr<AC_TEXTURE_ANIM> copy(dynamic_cast<AC_TEXTURE_ANIM*>(a->clone()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->get_id()->c_str(), "fire");
    EXPECT_FALSE(copy->is_paused());
    ASSERT_NE(copy->get_trigger(), nullptr);
    EXPECT_NE(copy->get_trigger(), a->get_trigger());
    // The texts agree while one sheet is paused and the other is not, so the pause is no part of a
    // saved entry.
    EXPECT_EQ(written([&](FILE_DESC* f) { copy->save(f, 0); }), written([&](FILE_DESC* f) { a->save(f, 0); }));

    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, 3.1415927f / 2);
    m._41 = 5.0f;
    // A quarter turn about z takes (0, 1, 0) to (-1, 0, 0), and the shift of 5 along x makes the
    // offset (4, 0, 0). The edges are directions: they are turned but not shifted.
    copy->transform(&m);
    EXPECT_TRUE(vec3_near(*copy->get_anim()->get_offset(), D3DXVECTOR3(4, 0, 0)));
    EXPECT_TRUE(vec3_near(*copy->get_anim()->get_x_edge(), D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(vec3_near(*copy->get_anim()->get_y_edge(), D3DXVECTOR3(-1, 0, 0)));
    // Scaling by 2 moves the offset from 4 to 8 but leaves the edge at length 1, so the sheet
    // moves outwards without growing.
    copy->scale(2.0f);
    EXPECT_TRUE(vec3_near(*copy->get_anim()->get_offset(), D3DXVECTOR3(8, 0, 0)));
    EXPECT_TRUE(vec3_near(*copy->get_anim()->get_x_edge(), D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(vec3_near(*a->get_anim()->get_offset(), D3DXVECTOR3(0, 1, 0)));
}

// ---- Box ---------------------------------------------------------------------

TEST_F(EFFECT_ACTIONS, ALoadedBoxIsNeverDrawnButAFactoryMadeOneAndAnyCloneAre)
{
    auto* loaded = load_one<AC_BBOX>(box_entry("Yes"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->is_shown());
    owner.place(D3DXVECTOR3(4, 0, 0));
    owner.start();
    EXPECT_FALSE(draws_in_a_frame());
    // The box follows its owner all the same.
    EXPECT_TRUE(vec3_near(loaded->get_box()->world.centre, D3DXVECTOR3(4, 1, 0)));

    // The clone comes from a hidden box and is shown all the same, so the hidden state is not
    // copied. Both new boxes get the owner's frame to follow, and the owner's list takes them
    // over.
    for (AC_LOOP_BASE* shown : {loaded->clone(), create_action("AC_BBOX")}) {
        ASSERT_NE(shown, nullptr);
        shown->set_frame(&owner.frame);
        owner.actions.push_front(shown);
    }
    // Two shown boxes at two draws apiece give 4; the loaded box in the same list adds none.
    const size_t before = draws();
    game_frame(STEP);
    // Each shown box draws its edges and faces.
    EXPECT_EQ(draws(), before + 4);
}

// ---- Lens flare --------------------------------------------------------------

TEST_F(EFFECT_ACTIONS, AFlareFollowsItsOwnersPointAndHidesBehindTheCameraOrPaused)
{
    auto* a = load_one<AC_LENSFLARE>(flare_entry());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_render_job()->layer, 120);
    EXPECT_FLOAT_EQ(a->get_render_job()->depth, 0.01f);
    owner.start();
    owner.place(D3DXVECTOR3(1, 0, 0));
    EXPECT_TRUE(draws_in_a_frame());
    // The light is the owner's (1, 0, 0) plus the local (0, 0, 20). The owner was moved after
    // start(), so the point has to be worked out during the update.
    EXPECT_TRUE(vec3_near(*a->get_flare()->get_light_position(), D3DXVECTOR3(1, 0, 20)));

    // The owner behind the camera (at z = -10): its light at z = -20.
    owner.place(D3DXVECTOR3(0, 0, -40));
    EXPECT_FALSE(draws_in_a_frame());
    EXPECT_FALSE(a->is_flare_visible());

    // Brought back into view first, so that the missing draw below is the pause's doing and not
    // left over from standing behind the camera.
    owner.place(D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(draws_in_a_frame());
    a->set_paused(TRUE);
    owner.place(D3DXVECTOR3(0, 5, 0));
    EXPECT_FALSE(draws_in_a_frame());
    EXPECT_TRUE(vec3_near(*a->get_flare()->get_light_position(), D3DXVECTOR3(0, 0, 20))) << "frozen";
}

// The menus update the objects of a paused level besides the level itself.
TEST_F(EFFECT_ACTIONS, AFlareUpdatedTwiceInOneFrameIsDrawnOnce)
{
    auto* a = load_one<AC_LENSFLARE>(flare_entry());
    ASSERT_NE(a, nullptr);
    owner.start();
    size_t before = draws();
    game_frame(STEP);
    // An ordinary frame serves as the measure, so the test does not depend on how many draws a
    // flare takes. Zero is ruled out because two empty frames would compare equal.
    const size_t once = draws() - before;
    ASSERT_GT(once, 0u);

    before = draws();
    int queued = 0;
    // The extra step runs before the render list is drawn, while its jobs can still be counted.
    // Both counts are added, so it does not matter which of the two the flare goes into.
    game_frame(STEP, [&] {
        a->update();
        RENDER_LIST* list = RENDER_LIST::get_instance();
        queued = list->get_opaque_count() + list->get_transparent_count();
        if (queued != 1) list->clear();  // a job linked to itself would never be drawn to the end
    });
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(draws() - before, once);
}

TEST_F(EFFECT_ACTIONS, AFlareCloneAndTransformKeepTheLocalPoint)
{
    auto* a = load_one<AC_LENSFLARE>(flare_entry());
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 0, 3, 0);
    a->transform(&m);
    // Cloned after the transform, the copy carries the moved local point: (0, 0, 20) plus (0, 3,
    // 0) is (0, 3, 20). With the owner at (2, 0, 0) its world point is (2, 3, 20).
    std::unique_ptr<AC_LOOP_BASE> copy(a->clone());
    ASSERT_TRUE(copy);
    copy->set_frame(&owner.frame);
    owner.place(D3DXVECTOR3(2, 0, 0));
    game_frame(STEP, [&] { copy->update(); });
    EXPECT_TRUE(vec3_near(*static_cast<AC_LENSFLARE*>(copy.get())->get_offset(), D3DXVECTOR3(0, 3, 20)));
    EXPECT_TRUE(vec3_near(*static_cast<AC_LENSFLARE*>(copy.get())->get_flare()->get_light_position(),
                          D3DXVECTOR3(2, 3, 20)));
    EXPECT_EQ(static_cast<AC_LENSFLARE*>(copy.get())->get_flare()->get_flare_count(), 2);
}

// ---- Shadow caster -----------------------------------------------------------

TEST_F(EFFECT_ACTIONS, AShadowCasterRegistersAtItsOwnersPointOnlyWhileTheManagerIsOn)
{
    auto* a = load_one<AC_SHADOW_CASTER>(caster_entry());
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->get_light()->range, 20.0f);
    owner.place(D3DXVECTOR3(10, 0, 0));
    STENCIL_SHADOW_MANAGER::get_instance()->set_enabled(FALSE);
    game_frame(STEP);
    EXPECT_TRUE(light_positions().empty());

    STENCIL_SHADOW_MANAGER::get_instance()->set_enabled(TRUE);
    // Several updates pass with the manager on, so a caster that added itself anew each time would
    // leave more than one light.
    run(0.1, STEP);
    ASSERT_EQ(light_positions().size(), 1u) << "once, however many frames";
    EXPECT_TRUE(vec3_near(light_positions()[0], D3DXVECTOR3(10, 2, 0)));

    // Paused it stays where it was last registered.
    a->set_paused(TRUE);
    owner.place(D3DXVECTOR3(20, 0, 0));
    game_frame(STEP);
    EXPECT_TRUE(vec3_near(light_positions()[0], D3DXVECTOR3(10, 2, 0)));
    // Made by keyword without an entry, a caster has the default range, which shows that the 20
    // above was read from Data.
    std::unique_ptr<AC_SHADOW_CASTER> made(dynamic_cast<AC_SHADOW_CASTER*>(create_action("AC_SHADOW_CASTER")));
    EXPECT_FLOAT_EQ(made->get_light()->range, 1000.0f);
}

TEST_F(EFFECT_ACTIONS, ADeletedShadowCasterLeavesTheManagersList)
{
    load_actions("ActionCount=\t2" + caster_entry("first") + caster_entry("second"));
    // The list is the reverse of file order, so its first action is the one named "second".
    auto* second = dynamic_cast<AC_SHADOW_CASTER*>(owner.actions.get_first());
    ASSERT_NE(second, nullptr);
    std::unique_ptr<AC_LOOP_BASE> copy(second->clone());
    copy->set_frame(&owner.frame);
    owner.place(D3DXVECTOR3(1, 0, 0));
    game_frame(STEP, [&] { copy->update(); });
    ASSERT_EQ(light_positions().size(), 3u);

    // The owner goes: its casters with it. The copy registers again next frame
    // over a list that holds nothing freed.
    owner.actions.clear();
    ASSERT_EQ(light_positions().size(), 1u);
    game_frame(STEP, [&] { copy->update(); });
    EXPECT_EQ(light_positions().size(), 1u);
    copy.reset();
    EXPECT_TRUE(light_positions().empty());
}

// ---- Entries cut short -------------------------------------------------------

TEST_F(EFFECT_ACTIONS, AnEntryCutShortLogsOneLineAndTheActionStillRuns)
{
    struct CASE {
        const char* keyword;
        int type;
    };
    const CASE cases[] = {{"AC_LOOPPARTICLES", TYPE_LOOPPARTICLES}, {"AC_TEXTURE_ANIM", TYPE_TEXTURE_ANIM},
                          {"AC_BBOX", TYPE_BBOX}, {"AC_LENSFLARE", TYPE_LENSFLARE},
                          {"AC_SHADOW_CASTER", TYPE_SHADOW_CASTER}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.keyword);
        owner.actions.clear();
        const int lines = log_lines();
        // The text stops after the ID, so the fields that should follow it are missing.
        load_actions(std::string("ActionCount=\t1\n\tAction=\t") + c.keyword + "\n\tID=\tcut\n");
        ASSERT_EQ(owner.actions.get_count(), 1);
        EXPECT_EQ(owner.actions.get_first()->get_type(), c.type);
        // One line for the whole entry, not one for each missing field.
        EXPECT_EQ(log_lines(), lines + 1) << log_text();
        owner.start();
        run(0.2, STEP);
        // The action must get through updates and a trigger call with nothing but the values it
        // was made with.
        owner.actions.get_first()->trigger();
        run(0.2, STEP);
        EXPECT_NE(saved_actions().find(c.keyword), std::string::npos);
    }
}
