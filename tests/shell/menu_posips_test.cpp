// The menu-object interpolators attached straight to a menu's objects, on the
// fake clock: the fly-in on the reversed fly-out path, the button at rest, the
// fly-out to the path's end, the return at the menu's stop, and the kinds that
// bind nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/file_desc.h"
#include "graphics/d3d_renderer.h"
#include "platform/d3dx_math.h"
#include "shell/menu_posips.h"
#include "support/fake_clock.h"
#include "support/parts_menu.h"
#include "support/test_support.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;

// A menu with one button and one knob, bound to its two objects.
class TEST_MENU : public MENU_MNGR::MENU {
public:
    TEST_MENU()
    {
        // The rest position is off the origin in x, while the path runs along z. That way x tells
        // whether a flight is relative to the rest position.
        D3DXMatrixTranslation(button_object.get_local_matrix(), 5, 0, 0);
        button.set_object(&button_object);
        knob.init(&knob_object);
    }
    // Controls are found by the object's address, so `other` belongs to neither lookup and gets
    // null.
    MENU_MNGR::BUTTON* get_button(OBJ_COLLECTION* o) override { return o == &button_object ? &button : nullptr; }
    MENU_MNGR::ROTKNOB* get_rotknob(OBJ_COLLECTION* o) override { return o == &knob_object ? &knob : nullptr; }

    OBJ_COLLECTION button_object, knob_object, other;
    MENU_MNGR::BUTTON button;
    MENU_MNGR::ROTKNOB knob;
};

// Ten units along z at 10 units a second: one second of flight.
const char* const PATH =
    " Nose= No PivotCount= 1 Pivot= 1 0 0 0 1 0 0 0 1 0 10 Lin"
    " Type= 1 CPCount= 4 Controlpoints= 0 0 0 0 0 0 0 0 10 0 0 10 PreCalcDistances= 20";
// The texts are joined as SPRING + PATH; the space at the start of PATH keeps the last number here
// apart from the next keyword.
const char* const SPRING = "Speeds= 1 2 Offsets= -0.1 0.1 Decay= 0.01";

// Writes the text to a file of its own and loads it through the normal file reader. The caller
// gets a new heap object and must give it an owner or delete it.
template <class IP>
IP* load(const std::string& text)
{
    const std::string path = kt_test::make_temp_folder("menu_posip") + "/ip.txt";
    kt_test::write_file(path, text);
    FILE_DESC file;
    // A failure here is recorded but does not end the function, since ASSERT needs a void return
    // type.
    EXPECT_TRUE(file.open_read(path.c_str()));
    auto* ip = new IP;
    ip->load(&file, LEVEL::get_instance()->get_path_interface());
    return ip;
}

class MENU_POSIPS : public ::testing::Test {
protected:
    void SetUp() override { clock.settle(FRAME); }
    void TearDown() override { D3D_RENDERER::get_instance()->get_frametimer()->pause(FALSE); }

    // The object owns the interpolator, as a scene's object does.
    template <class IP>
    IP* give(OBJ_COLLECTION* object, IP* ip)
    {
        *object->get_posip() = ip;
        // Must come before attach, while the matrix still holds the rest position: attaching an
        // exploding kind already moves the object to the far end of its path.
        ip->place_at(object->get_local_matrix());
        ip->attach(object->get_local_matrix(), &menu, object);
        return ip;
    }
    void frames(int n, OBJ_COLLECTION* object)
    {
        for (int i = 0; i < n; ++i) {
            clock.frame(FRAME);
            // The object's own update runs the interpolator it holds; the menu is not updated
            // here.
            object->update(nullptr);
        }
    }
    D3DXVECTOR3 at(OBJ_COLLECTION* o) const
    {
        const D3DXMATRIX* m = o->get_local_matrix();
        return D3DXVECTOR3(m->_41, m->_42, m->_43);
    }

    kt_test::FAKE_CLOCK clock{D3D_RENDERER::get_instance()->get_frametimer()};
    TEST_MENU menu;
};

TEST_F(MENU_POSIPS, an_exploding_button_flies_in_rests_as_a_button_flies_out_and_is_back_after_the_stop)
{
    OBJ_COLLECTION* obj = &menu.button_object;
    // A copy, because the flights overwrite the object's matrix.
    const D3DXMATRIX rest = *obj->get_local_matrix();
    // While the game is paused: the flight runs on the real clock.
    D3D_RENDERER::get_instance()->get_frametimer()->pause(TRUE);
    // The menu starts with no notifications, so the counts checked later come from attaching
    // alone.
    menu.reset();
    auto* ip = give(obj, load<LEVEL::MBUTTON_EXPLODE_IP>(std::string(SPRING) + PATH));
    EXPECT_EQ(menu.get_notify_count(), 1);
    EXPECT_EQ(ip->get_state(), LEVEL::MBUTTON_EXPLODE_IP::FLYING_IN);
    EXPECT_EQ(menu.button.get_state(), MENU_MNGR::BUTTON::DISABLED);
    EXPECT_FALSE(menu.is_button_ready(&menu.button));
    // The fly-in starts at the fly-out's end and comes back along it.
    EXPECT_NEAR(at(obj).z, 10.0f, 1e-3f);
    // 30 frames are half a second, which at 10 units a second brings z from 10 down to about 5.
    frames(30, obj);
    EXPECT_NEAR(at(obj).z, 5.0f, 0.3f) << "half way";
    // 70 frames in all, about 1.17 s, are more than the one second of flight.
    frames(40, obj);
    ASSERT_EQ(ip->get_state(), LEVEL::MBUTTON_EXPLODE_IP::AT_REST);
    // Compared byte by byte: the landing must put back the stored matrix, not a position with
    // rounding left over.
    EXPECT_EQ(0, std::memcmp(obj->get_local_matrix(), &rest, sizeof rest)) << "exactly at rest";
    EXPECT_EQ(menu.button.get_state(), MENU_MNGR::BUTTON::IDLE);
    EXPECT_TRUE(menu.is_button_ready(&menu.button));

    menu.die();
    EXPECT_EQ(ip->get_state(), LEVEL::MBUTTON_EXPLODE_IP::FLYING_OUT);
    EXPECT_FALSE(menu.is_button_ready(&menu.button));
    // About 1.33 s, again longer than the flight. Afterwards the object waits at the path's end
    // and does not return until the stop.
    frames(80, obj);
    ASSERT_EQ(ip->get_state(), LEVEL::MBUTTON_EXPLODE_IP::DONE);
    EXPECT_FLOAT_EQ(at(obj).x, 5.0f);
    EXPECT_FLOAT_EQ(at(obj).z, 10.0f) << "exactly at the path's end";
    // The stop puts the object and the button back and also removes the notification made by
    // attaching.
    menu.stop();
    EXPECT_EQ(0, std::memcmp(obj->get_local_matrix(), &rest, sizeof rest));
    EXPECT_EQ(menu.button.get_state(), MENU_MNGR::BUTTON::IDLE);
    EXPECT_EQ(menu.get_notify_count(), 0);
}

TEST_F(MENU_POSIPS, a_close_during_the_fly_in_flies_out_from_the_rest_position)
{
    OBJ_COLLECTION* obj = &menu.button_object;
    menu.reset();
    auto* ip = give(obj, load<LEVEL::MBUTTON_EXPLODE_IP>(std::string(SPRING) + PATH));
    // A third of a second, so the object is still at about z = 6.7 on its way in.
    frames(20, obj);
    ASSERT_EQ(ip->get_state(), LEVEL::MBUTTON_EXPLODE_IP::FLYING_IN);
    menu.die();
    // No frame has passed since die, so the object has jumped to the rest position: the fly-out
    // begins there and not where the fly-in was broken off.
    EXPECT_NEAR(at(obj).z, 0.0f, 1e-3f);
    EXPECT_NEAR(at(obj).x, 5.0f, 1e-3f);
    EXPECT_FALSE(menu.is_button_ready(&menu.button));
}

TEST_F(MENU_POSIPS, a_simple_button_is_ready_at_once_and_is_back_at_rest_after_the_stop)
{
    OBJ_COLLECTION* obj = &menu.button_object;
    menu.reset();
    auto* ip = give(obj, load<LEVEL::MBUTTON_SIMPLE_IP>(SPRING));
    EXPECT_EQ(ip->get_button(), &menu.button);
    // Checked before any frame has run: this kind has no fly-in to wait for.
    EXPECT_TRUE(menu.is_button_ready(&menu.button));
    EXPECT_EQ(menu.get_notify_count(), 1);
    // Moved away by hand, so that x = 5 afterwards can only come from the stop.
    D3DXMatrixTranslation(obj->get_local_matrix(), 1, 1, 1);
    menu.stop();
    EXPECT_FLOAT_EQ(at(obj).x, 5.0f) << "back at its rest matrix";
}

TEST_F(MENU_POSIPS, the_knob_kind_sets_the_range_of_the_menus_knob_and_nothing_else)
{
    auto* ip = load<LEVEL::MROTKNOB_IP>("Range= -45 45 Step= 15");
    // Attached directly and not through give, so no object takes ownership and the test deletes it
    // at the end.
    ip->attach(menu.knob_object.get_local_matrix(), &menu, &menu.knob_object);
    menu.knob.set_value(1.0f);
    // Value 1 lies at the upper end of the range, which shows that -45..45 has reached the menu's
    // knob.
    EXPECT_FLOAT_EQ(menu.knob.get_angle(), 45.0f);
    EXPECT_EQ(menu.get_notify_count(), 0);
    delete ip;
}

TEST_F(MENU_POSIPS, attached_to_no_menu_or_to_an_object_that_is_no_control_they_bind_nothing)
{
    OBJ_COLLECTION not_a_menu;
    // Each row breaks one condition: the first has a real button object but an actor that is no
    // menu, the second a menu but an object without a control.
    struct CASE {
        const char* what;
        OBJ3D_BASE* actor;
        OBJ_COLLECTION* object;
    } cases[] = {{"no menu", &not_a_menu, &menu.button_object}, {"no button", &menu, &menu.other}};
    for (const CASE& c : cases) {
        menu.reset();
        const D3DXMATRIX before = *c.object->get_local_matrix();
        LEVEL::MBUTTON_EXPLODE_IP exploding;
        LEVEL::MBUTTON_SIMPLE_IP simple;
        LEVEL::MEXPLODE_IP plain;
        LEVEL::MROTKNOB_IP knob;
        exploding.attach(c.object->get_local_matrix(), c.actor, c.object);
        simple.attach(c.object->get_local_matrix(), c.actor, c.object);
        knob.attach(c.object->get_local_matrix(), c.actor, c.object);
        EXPECT_EQ(exploding.get_button(), nullptr) << c.what;
        EXPECT_EQ(simple.get_button(), nullptr) << c.what;
        // The updates work on a copy, which must come out unchanged byte by byte when nothing is
        // bound.
        D3DXMATRIX m = before;
        exploding.update(&m);
        simple.update(&m);
        EXPECT_EQ(0, std::memcmp(&m, &before, sizeof m)) << c.what;
        EXPECT_EQ(menu.button.get_state(), MENU_MNGR::BUTTON::IDLE) << c.what;
        // Any object of a menu flies; nothing of another actor does.
        plain.attach(c.object->get_local_matrix(), c.actor, c.object);
        // This kind needs a menu as the actor but no control, so it registers in the second row
        // and not in the first.
        EXPECT_EQ(menu.get_notify_count(), c.actor == &menu ? 1 : 0) << c.what;
    }
}

// As a menu's start hook gives them (SET_POSIP_TO_ACTOR): through the menu's
// own set_posip, which attaches with the menu as the actor and the part as the
// object.
TEST_F(MENU_POSIPS, given_to_a_menu_part_through_the_actor_each_kind_binds_to_that_part)
{
    kt_test::PARTS_MENU parts;
    parts.reset();
    ID_STRING button_id("Button"), knob_id("Knob"), plain_id("Plain");
    auto* exploding = load<LEVEL::MBUTTON_EXPLODE_IP>(std::string(SPRING) + PATH);
    auto* knob = load<LEVEL::MROTKNOB_IP>("Range= -45 45 Step= 15");
    auto* plain = load<LEVEL::MEXPLODE_IP>(PATH);
    // The menu takes the interpolators over here, so the test has no delete for them.
    ASSERT_TRUE(parts.set_posip(&button_id, exploding));
    ASSERT_TRUE(parts.set_posip(&knob_id, knob));
    ASSERT_TRUE(parts.set_posip(&plain_id, plain));
    EXPECT_EQ(exploding->get_button(), &parts.button);
    EXPECT_EQ(exploding->get_state(), LEVEL::MBUTTON_EXPLODE_IP::FLYING_IN);
    EXPECT_EQ(parts.button.get_state(), MENU_MNGR::BUTTON::DISABLED);
    EXPECT_EQ(plain->get_state(), LEVEL::MBUTTON_EXPLODE_IP::FLYING_IN);
    // The exploding button and the plain part register; the knob kind does not.
    EXPECT_EQ(parts.get_notify_count(), 2);
    parts.knob.set_value(1.0f);
    EXPECT_FLOAT_EQ(parts.knob.get_angle(), 45.0f);
    // The stop hands the three back to the level's pool.
    parts.stop();
    EXPECT_EQ(LEVEL::get_instance()->get_posip_pool()->get_count(), 3);
    // The level is a singleton, so its pool is emptied again for whatever test comes next. The
    // count of three above relies on it having been empty before.
    LEVEL::get_instance()->get_posip_pool()->clear();
}

TEST_F(MENU_POSIPS, the_factory_makes_the_four_kinds_by_keyword_in_any_case)
{
    // A type of -1 marks a keyword for which the factory returns null, such as SPLINE_IP or a null
    // keyword.
    const struct {
        const char* keyword;
        int type;
    } cases[] = {{"MBUTTON_SIMPLE_IP", 108}, {"mbutton_explode_ip", 109}, {"MROTKNOB_IP", 110},
                 {"MEXPLODE_IP", 111},       {"SPLINE_IP", -1},           {nullptr, -1}};
    for (const auto& c : cases) {
        POS_INTERPOLATOR::POS_IP_BASE* ip = create_menu_posip(c.keyword);
        EXPECT_EQ(ip ? ip->get_type() : -1, c.type) << (c.keyword ? c.keyword : "null");
        // Deleting null does nothing, so the rows without an object need no check.
        delete ip;
    }
}

}  // namespace
