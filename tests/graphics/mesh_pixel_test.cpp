// Meshes drawn for real on the OpenGL device under Xvfb, loaded through the
// cache from files the builder wrote: a textured box lit by two lights of the
// level light grid, a tweened mesh at two clip times, and a flat shadow on the
// ground. Tolerant checks at known pixels.
#include <gtest/gtest.h>

#include <vector>

#include "effects/level_lights.h"
#include "graphics/flat_shadow.h"
#include "graphics/tween_mesh.h"
#include "mesh_draw_fixture.h"
#include "platform/d3dx_math.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"

using namespace platform;
using namespace kt_test;

namespace {

// Draws meshes into a small square window and checks a few pixels against loose colour limits. The
// fixture sets up window, renderer, mesh pool and a white texture for each test and takes them
// down afterwards. A test writes its mesh files, fetches the meshes by name from the manager, sets
// the camera and draws between begin() and the first pixel(), which ends the scene. Renderer, mesh
// manager, light grid and shadow manager are singletons, so a test's changes to them must not leak
// into the next.
constexpr int SIZE = 64;
constexpr float PI = 3.1415927f;

class MESH_PIXEL_TEST : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, which must
    // therefore cope with a missing window.
    void SetUp() override
    {
        ASSERT_TRUE(ensure_display());
        window = create_test_window(SIZE, SIZE);
        ASSERT_NE(window, nullptr);
        r->create(window, "NoSuchSettings.ini");
        ASSERT_NE(r->get_device(), nullptr);
        make_mesh_pool();
        MESH_DATA_FOLDER::write_texture("white.bmp", 0xFFFFFFFF);
        r->set_default_states();
        // With neither depth test nor culling, faces are painted in drawing order, far ones too.
        // The box test stands this because both faces on its left are turned towards the red light
        // and both on its right towards the green one.
        r->enable_zbuffer(FALSE);
        r->set_render_state(RS_CULLMODE, CULL_NONE);
        r->set_world_identity();
    }
    void TearDown() override
    {
        LEVELLIGHTS::get_instance()->get_ambient()->set(1, 1, 1);
        // Two tests write a different Crate.MSH, so an entry left in the cache could give one test
        // the other's box.
        MESH_MANAGER::get_instance()->clear();
        r->destroy();
        if (window) destroy_test_window(window);
    }
    // Looking from eye at the origin.
    void look_from(D3DXVECTOR3 eye, D3DXVECTOR3 up = D3DXVECTOR3(0, 1, 0))
    {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 at(0, 0, 0);
        // The up vector must not run along the line of sight, or the view has no sideways axis;
        // the shadow test looks down y and so passes z.
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // At distance d the view reaches d * tan(22.5 degrees) to each side, about 4.1 units at
        // distance 10.
        D3DXMatrixPerspectiveFovLH(&projection, PI / 4, 1.0f, 0.5f, 100.0f);
        r->set_view(&view);
        r->set_projection(&projection);
    }
    void begin()
    {
        // The depth buffer is switched off in SetUp, so clearing the colour is enough.
        r->get_device()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(r->get_device()->begin_scene(), S_OK);
        r->get_resource_manager()->begin_frame();
    }
    // Ends the scene before reading, so finish drawing first. Further calls read the same picture;
    // to draw again, call begin().
    RGB pixel(int x, int y)
    {
        r->get_device()->end_scene();
        return read_pixel(r->get_device(), x, y);
    }

    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    HWND window = nullptr;
    MESH_DATA_FOLDER folder{"meshpixels"};
};

}  // namespace

TEST_F(MESH_PIXEL_TEST, ABoxLitByTwoGridLightsShowsEachLightOnItsOwnSide)
{
    MESH_DATA_FOLDER::write_box("Crate.MSH", "white.bmp");
    MESH_BASE* box = MESH_MANAGER::get_instance()->get_mesh("crate.msh", &folder.paths);
    ASSERT_NE(box, nullptr);
    // Turned by 45 degrees: the camera sees the left face on the left, the right face on the right.
    D3DXMATRIX world;
    D3DXMatrixRotationY(&world, PI / 4);
    r->set_world(&world);
    look_from(D3DXVECTOR3(0, 0, -6));
    r->enable_lighting(TRUE);

    LEVELLIGHTS* grid = LEVELLIGHTS::get_instance();
    grid->init_grid(1e20f, 1e20f, 1e20f, 1, 1, 1);
    grid->get_ambient()->set(0, 0, 0);
    grid->apply_ambient();
    grid->next_frame();
    LIGHTS::POINT left, right;
    const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
    // The left face's normal is (-0.707, 0, -0.707). Its dot product with the left light's
    // position is 4.24 and with the right one's -4.24, so the green light is behind that face.
    const D3DXVECTOR3 left_at(-6, 0, 0), right_at(6, 0, 0);
    left.setup(red, nullptr, nullptr, &left_at, 0.01f, 0.0f, 50.0f);
    right.setup(green, nullptr, nullptr, &right_at, 0.01f, 0.0f, 50.0f);
    grid->insert_light(&left, &left_at);
    grid->insert_light(&right, &right_at);
    const D3DXVECTOR3 centre(0, 0, 0);
    grid->select_lights(&centre);
    // If a light were off, the checks for darkness below would pass for the wrong reason.
    ASSERT_TRUE(left.is_enabled() && right.is_enabled());

    begin();
    box->render(nullptr);
    grid->disable_lights();
    // Column 23, and 40 for the right face: on either side of the vertical edge in the middle, at
    // column 32.
    const RGB left_face = pixel(SIZE * 36 / 100, SIZE / 2);
    const RGB right_face = pixel(SIZE * 64 / 100, SIZE / 2);
    const RGB outside = pixel(2, 2);
    EXPECT_GT(left_face.r, 100) << "the red light lights the left face";
    EXPECT_LT(left_face.g, 40) << "the green light is behind the left face";
    EXPECT_GT(right_face.g, 100) << "the green light lights the right face";
    EXPECT_LT(right_face.r, 40) << "the red light is behind the right face";
    EXPECT_LT(outside.r + outside.g + outside.b, 30) << "nothing beside the box";
}

TEST_F(MESH_PIXEL_TEST, ATweenedMeshShowsEachKeyframeShapeAtItsClipTime)
{
    // Keyframe 0 a square on the left, keyframe 1 the same square on the right.
    MESH_FILE_DATA frames[2];
    for (int i = 0; i < 2; ++i) {
        MESH_BUILDER b;
        SHAPE_TRANSFORM t;
        t.translation = D3DXVECTOR3(i == 0 ? -1.0f : 1.0f, 0, 0);
        b.add_quad(1.2f, 1.2f, &t);
        ASSERT_TRUE(b.to_mesh(&frames[i]));
    }
    const MESH_FILE_DATA* keys[] = {&frames[0], &frames[1]};
    TWEEN_FILE_DATA tween;
    tween.head.set_texture("white.bmp");
    ASSERT_TRUE(tween.levels.resize(1) && tween.clip_lists.resize(1));
    ASSERT_TRUE(tween.levels.at(0)->build(keys, 2, 100.0f));
    MEMBUFFER<MESHES::MESH_ANIMATION::ONE_ANIM>* clips = tween.clip_lists.at(0)->get_clips();
    ASSERT_TRUE(clips->resize(1));
    *clips->at(0) = MESHES::MESH_ANIMATION::ONE_ANIM();
    clips->at(0)->key_to = 1;
    ASSERT_TRUE(tween.save("Meshes\\Slide.TWM"));

    MESH_BASE* mesh = MESH_MANAGER::get_instance()->get_mesh("slide.twm", &folder.paths);
    ASSERT_NE(mesh, nullptr);
    MESHES::MESH_ANIMATION anim;
    ASSERT_TRUE(mesh->get_animation(&anim, 0));
    anim.restart();
    look_from(D3DXVECTOR3(0, 0, -4));
    r->enable_lighting(FALSE);

    // From distance 4 one unit covers about 19 pixels, so columns 17 and 46 look at x of about
    // -0.75 and 0.75, near the squares' centres at -1 and 1.
    const int left_x = SIZE * 28 / 100, right_x = SIZE * 72 / 100;
    begin();
    // The clip time is kept in anim, not in the shared mesh, so it is applied before each render.
    mesh->apply_animation(&anim);
    mesh->render(nullptr);
    const RGB start_left = pixel(left_x, SIZE / 2);
    const RGB start_right = pixel(right_x, SIZE / 2);
    EXPECT_GT(start_left.g, 200) << "time 0: the square is on the left";
    EXPECT_LT(start_right.g, 30);

    anim.update_by(1.0f);  // the end of the clip: weight 1
    begin();
    mesh->apply_animation(&anim);
    mesh->render(nullptr);
    const RGB end_left = pixel(left_x, SIZE / 2);
    const RGB end_right = pixel(right_x, SIZE / 2);
    EXPECT_LT(end_left.g, 30) << "time 1: the square has moved to the right";
    EXPECT_GT(end_right.g, 200);
}

TEST_F(MESH_PIXEL_TEST, AFlatShadowDarkensTheGroundUnderTheMesh)
{
    MESH_BUILDER ground_builder;
    ground_builder.add_grid(8, 8, 4, 4);
    MESH_FILE_HEAD head;
    head.set_texture("white.bmp");
    MESH_FILE_DATA ground_data;
    ASSERT_TRUE(ground_builder.to_mesh(&ground_data, &head));
    ASSERT_TRUE(ground_data.save("Meshes\\Ground.MSH"));
    MESH_DATA_FOLDER::write_box("Crate.MSH", "white.bmp", nullptr, 1.0f);
    MESH_BASE* ground = MESH_MANAGER::get_instance()->get_mesh("ground.msh", &folder.paths);
    MESH_BASE* box = MESH_MANAGER::get_instance()->get_mesh("crate.msh", &folder.paths);
    ASSERT_TRUE(ground && box);

    look_from(D3DXVECTOR3(0, 10, 0), D3DXVECTOR3(0, 0, 1));  // straight down
    r->enable_lighting(FALSE);
    FLAT_SHADOW_MANAGER* shadows = FLAT_SHADOW_MANAGER::get_instance();
    FLAT_SHADOW_MANAGER::LIGHT_INFO sun;
    // Light and camera share this place, so the box would hide its own shadow; it is drawn only as
    // a shadow.
    sun.position = D3DXVECTOR3(0, 10, 0);
    sun.radius = 50.0f;
    ASSERT_TRUE(shadows->add_light(&sun));
    shadows->set_shadow_color(0x80000000);

    begin();
    r->set_world_identity();
    ground->render(nullptr);
    // The shadow pass: blended, without texture, for every light in reach.
    r->set_render_state(RS_ALPHABLENDENABLE, TRUE);
    r->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    // Black with alpha 0x80 keeps 127/255 of what is there: white 255 falls to about 127 after one
    // layer and 63 after two.
    r->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    D3D_RENDERER::clear_texture(0);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 2, 0);  // the box floats above the ground
    const D3DXPLANE plane(0, 1, 0, 0);
    const D3DXVECTOR3 at(0, 2, 0);
    int cast = 0;
    for (FLAT_SHADOW_MANAGER::LIGHT_INFO* l = shadows->get_lights()->get_first(); l;
         l = shadows->get_lights()->get_next(l)) {
        // The light is 8 units from the box, well within its radius of 50.
        if (l->reaches(&at)) {
            D3DXMATRIX m;
            box->render_plain(l->get_shadow_matrix(&m, &plane, &world), shadows->get_shadow_color());
            ++cast;
        }
    }
    r->set_render_state(RS_ALPHABLENDENABLE, FALSE);
    shadows->clear_lights();
    EXPECT_EQ(cast, 1);

    const RGB under = pixel(SIZE / 2, SIZE / 2);
    // Row and column 9, about 2.9 units from the centre along both ground axes, clear of the
    // shadow.
    const RGB open_ground = pixel(SIZE * 15 / 100, SIZE * 15 / 100);
    EXPECT_GT(open_ground.r, 200) << "the lit ground";
    // Without the stencil test of the game's shadow pass the top and bottom of
    // the box both darken it: about a quarter of the ground's brightness.
    EXPECT_GT(under.r, 30) << "a translucent shadow";
    EXPECT_LT(under.r, 170) << "the ground under the box is darkened";
}
