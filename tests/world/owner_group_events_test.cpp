// The owner's group events on an actor with a real "OnHit" group: the group
// its hits unpause, paused or resumed whole or by the actions named.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/d3dx_math.h"
#include "world/actor_fixture.h"
#include "world/owner_events.h"
#include "world/recording_events.h"

namespace {

namespace text = kt_test::actor_text;

// Each test loads an actor, builds a manager owned by it from a text, starts the event by name and
// reads the pause flags of the actor's actions back.
class GROUP_EVENTS : public kt_test::ACTOR_TEST {
protected:
    void SetUp() override
    {
        // The base comes first. The "[REC]" keyword must be registered before a text that uses it
        // is loaded.
        ACTOR_TEST::SetUp();
        kt_test::register_recording_events();
    }
    // An actor whose "OnHit" group runs "spin" and "glow"; 10 hit points.
    std::unique_ptr<kt_test::TEST_ACTOR> hit_actor()
    {
        auto a = load_actor(text::group("OnHit", text::part("HitBox", "Part.MSH", 0, 0, 0) +
                                                     kt_test::scene_text::actions({"spin", "glow"})) +
                            text::part("Body", "Part.MSH", 0, 0, 4));
        // The reset is what leaves the group paused, so each case starts from "PP".
        a->reset();
        a->set_hp(10.0f, 10.0f);
        return a;
    }
    // One letter for each action, "spin" first: "P-" means that "spin" is paused and "glow" runs.
    // The cast result is used unchecked, so the actor must have both actions.
    std::string flags(kt_test::TEST_ACTOR* a)
    {
        std::string s;
        for (const char* id : {"spin", "glow"}) s += static_cast<kt_test::COUNT_ACTION*>(a->find_action(id))->paused ? 'P' : '-';
        return s;
    }
    std::unique_ptr<EVENT_MNGR> events_of(kt_test::TEST_ACTOR* a, const std::string& body)
    {
        kt_test::write_file(folder.dir + "/Events.txt", body);
        auto mngr = std::make_unique<EVENT_MNGR>();
        // The owner is set before the load because the event looks up its action names while it
        // reads them. The file is overwritten on each call.
        mngr->set_owner(a->get_owner_info());
        mngr->load_path((folder.dir + "/Events.txt").c_str(), a->get_owner_info());
        return mngr;
    }
};

TEST_F(GROUP_EVENTS, the_hit_group_event_pauses_or_resumes_the_whole_group_or_the_actions_it_names)
{
    const struct {
        const char* values;
        // The group starts in the state opposite to the one asked for, so an event that did
        // nothing would fail. "spin" with "Yes" goes from "--" to "P-".
        bool hit_first;  // a hit has unpaused the group before the event starts
        const char* after;
    } cases[] = {
        {"Actions= END Pause= No", false, "--"},
        {"Actions= END Pause= Yes", true, "PP"},
        {"Actions= glow END Pause= No", false, "P-"},
        {"Actions= spin END Pause= Yes", true, "P-"},
        // A name the group lacks keeps nothing: the whole group is meant.
        {"Actions= wobble END Pause= No", false, "--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        std::unique_ptr<kt_test::TEST_ACTOR> a = hit_actor();
        ASSERT_EQ(flags(a.get()), "PP") << "paused from the reset";
        std::unique_ptr<EVENT_MNGR> mngr =
            events_of(a.get(), std::string("[PAUSE_ON_HIT_ACTIONS] Name= h ") + c.values + "\n[REC] Name= after\n");
        ASSERT_NE(mngr->find_event("after"), nullptr) << "the values read as far as they go";
        if (c.hit_first) {
            RAY ray;
            const D3DXVECTOR3 from(0.0f, 0.0f, -10.0f), dir(0.0f, 0.0f, 1.0f);
            ray.set(&from, &dir);
            a->on_hit(1.0f, &ray, 30.0f);
            ASSERT_EQ(flags(a.get()), "--");
        }
        // Starting an event by hand bypasses its holder, so the scope makes this manager the
        // current one.
        EVENT_MNGR::CURRENT_SCOPE scope(mngr.get());
        mngr->find_event("h")->start();
        EXPECT_EQ(flags(a.get()), c.after);
        a->stop();
    }
}

TEST_F(GROUP_EVENTS, an_actor_without_the_group_skips_the_values_and_the_event_does_nothing)
{
    auto a = load_actor(text::part("Body", "Part.MSH", 0, 0, 0));
    a->reset();
    std::unique_ptr<EVENT_MNGR> mngr =
        events_of(a.get(), "[PAUSE_ON_HIT_ACTIONS] Name= h Actions= spin END Pause= Yes\n[REC] Name= after\n");
    auto* h = dynamic_cast<EVENT_MNGR::EV_PAUSE_ON_HIT_ACTIONS*>(mngr->find_event("h"));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(mngr->find_event("after"), nullptr);
    // The count is checked before the start: "spin" was already dropped while loading.
    EXPECT_EQ(h->get_kept_count(), 0);
    EVENT_MNGR::CURRENT_SCOPE scope(mngr.get());
    h->start();
    a->stop();
}

}  // namespace
