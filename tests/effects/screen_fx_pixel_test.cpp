// The screen effects drawn for real by the OpenGL device under Xvfb, through the
// render list as their owners queue them: a half-faded and a mirrored screen
// blender, the frames of a texture sheet, a two-sided quad seen from behind, a
// mini sprite's corner colours and the elements of a lens flare. Tolerant checks
// at known pixels.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "effects/lens_flare.h"
#include "effects/mini_sprite.h"
#include "effects/screen_blender.h"
#include "effects/texture_anim.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "graphics/camera.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"
#include "graphics/renderer_fixture.h"
#include "graphics/texture_manager.h"
#include "platform/file_system.h"
#include "platform/image_codec.h"
#include "platform/test_window.h"
#include "support/pixel_check.h"
#include "support/test_support.h"
#include "screen_fx_pixel_fixture.h"

using namespace kt_test;

namespace {

// Draws the effects through the render list and compares single pixels with colours worked out by
// hand. A test first writes its bitmap into the Tex folder, then sets up the effect with init or
// from a descriptor block naming that bitmap, wraps the effect's render call in a JOB and hands it
// to draw_frame, after which the pixels are read back. The jobs keep pointers or references to the
// test's locals, so effect and matrix must live until draw_frame returns. Points given in world
// space are turned into pixels by project, using the camera that drew the frame.
constexpr float PI = 3.1415927f;

// The screen blender's owner: its own transparent render states, then render.
JOB blender_job(OTHER_FX::SCREEN_BLENDER* blender, float fade_time)
{
    // The blender is held by pointer and must outlive the job, while the fade time is copied. The
    // states are applied on each render because draw_frame resets the device to its defaults
    // before the jobs run.
    return JOB([blender, fade_time] {
        RENDERSTATES states;
        states.set_transparent();
        states.apply();
        blender->render(fade_time);
    });
}

}  // namespace

TEST_F(SCREEN_FX_PIXELS, AHalfFadedBlenderGreysTheWholeScreen)
{
    OTHER_FX::SCREEN_BLENDER blender;
    blender.init(texture("white.bmp", solid(0xFFFFFFFF)), 0, 50, 0, 0, 1, 1, 1.0f);
    blender.start();
    // At 50 percent the alpha is 127.5, and white blended with it over the black background gives
    // about 127 in each channel.
    JOB job = blender_job(&blender, 50.0f);  // half way from 0 to 255
    draw_frame({&job});
    // The centre and four points one pixel in from the corners show that the quad reaches the
    // edges of the 64 x 64 window.
    for (const auto& [x, y] : {std::pair{1, 1}, {32, 32}, {62, 1}, {1, 62}, {62, 62}}) {
        expect_near(pixel(x, y), {127, 127, 127}, 8, std::to_string(x) + "," + std::to_string(y));
    }
}

TEST_F(SCREEN_FX_PIXELS, ABlenderWithTheUEdgesSwappedMirrorsItsTexture)
{
    platform::IMAGE halves;
    halves.resize(64, 64, 0xFFFF0000);
    // Columns 0 to 31 stay red and columns 32 to 63 turn green, so left and right can be told
    // apart.
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) halves.pixels[size_t(y) * 64 + size_t(x)] = 0xFF00FF00;
    TEXTURE* t = texture("halves.bmp", halves);
    struct CASE {
        float u_left, u_right;
        RGB left, right;
    };
    // The second case passes 1 as the left u and 0 as the right, so the left edge of the screen
    // samples the green half.
    for (const CASE& c : {CASE{0, 1, {255, 0, 0}, {0, 255, 0}}, CASE{1, 0, {0, 255, 0}, {255, 0, 0}}}) {
        OTHER_FX::SCREEN_BLENDER blender;
        blender.init(t, 255, -100, c.u_left, 0, c.u_right, 1, 1.0f);
        blender.start();
        // A fade time of 0 keeps the alpha at 255, so the background does not mix into the
        // colours.
        JOB job = blender_job(&blender, 0.0f);  // the start alpha: opaque
        draw_frame({&job});
        // Columns 10 and 54 lie well away from the seam at column 32, where filtering could mix
        // red and green.
        expect_near(pixel(10, 32), c.left, 8, "left, u_left " + std::to_string(c.u_left));
        expect_near(pixel(54, 32), c.right, 8, "right, u_left " + std::to_string(c.u_left));
    }
}

TEST_F(SCREEN_FX_PIXELS, ATextureSheetShowsTheColourOfItsCurrentFrame)
{
    // 4 x 2 frames of 16 x 16 pixels, each one colour.
    const uint32_t colours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFF000000};
    platform::IMAGE sheet;
    sheet.resize(64, 32);
    // Frames are numbered row by row. Pixel (20, 20), for example, is in row 1 and column 1, so it
    // takes colour 1 * 4 + 1 = 5.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) sheet.pixels[size_t(y) * 64 + size_t(x)] = colours[(y / 16) * 4 + x / 16];
    // The returned texture is not needed; the call is made for the file it writes, which the block
    // below names.
    texture("sheet.bmp", sheet);
    OTHER_FX::TEX_ANIM anim;
    // A DeltaUV of 0.25 by 0.5 is one cell of the 4 x 2 sheet, and the count of 8 covers both
    // rows.
    load(&anim, "\n\tOffset=\t0 0 0\n\tXYDir=\t2 0 0\t0 2 0\n\tTexture=\tsheet.bmp\n\tSubTextureCount=\t8"
                "\n\tStartUV=\t0 0\n\tDeltaUV=\t0.25 0.5\n\tFlags=\tNo No\n\tRenderstates=\t5 6 Yes Yes No No\n");
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    JOB job([&] { anim.render(&world); }, FALSE);
    for (int frame = 0; frame < 8; ++frame) {
        // The grey background, 64 in each channel, keeps the last frame, which is black, distinct
        // from a quad that was not drawn.
        draw_frame({&job}, 0xFF404040);
        const uint32_t c = colours[frame];
        expect_near(pixel(32, 32), {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}, 10,
                    "frame " + std::to_string(frame));
        expect_near(pixel(2, 2), {64, 64, 64}, 6, "around the quad");
        // Stepped after the checks, so that the first pass sees frame 0.
        anim.next_frame();
    }
}

TEST_F(SCREEN_FX_PIXELS, OnlyATwoSidedQuadIsSeenFromBehind)
{
    texture("green.bmp", solid(0xFF00FF00));
    struct CASE {
        const char* flags;
        bool from_behind;
        bool seen;
    };
    // The first flag makes the quad two-sided. Both settings are also seen from the front, so that
    // a missing quad from behind cannot be put down to a quad that never draws.
    const CASE cases[] = {{"No No", false, true}, {"No No", true, false}, {"Yes No", true, true}, {"Yes No", false, true}};
    for (const CASE& c : cases) {
        OTHER_FX::TEX_ANIM anim;
        load(&anim, std::string("\n\tOffset=\t0 0 0\n\tXYDir=\t2 0 0\t0 2 0\n\tTexture=\tgreen.bmp\n\tSubTextureCount=\t1"
                                "\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1\n\tFlags=\t") +
                        c.flags + "\n\tRenderstates=\t5 6 Yes Yes No No\n");
        if (c.from_behind) {
            // From z = 10, half a turn makes the camera look back along -z at the same quad.
            look_from(D3DXVECTOR3(0, 0, 10), PI);
        } else {
            // The camera keeps its place between cases, so it has to be put back in front after a
            // case seen from behind.
            look_from(D3DXVECTOR3(0, 0, -10), 0.0f);
        }
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        JOB job([&] { anim.render(&world); }, FALSE);
        draw_frame({&job});
        // Black is the default background of draw_frame, so it stands for a quad that was culled.
        const RGB want = c.seen ? RGB{0, 255, 0} : RGB{0, 0, 0};
        expect_near(pixel(32, 32), want, 10,
                    std::string(c.flags) + (c.from_behind ? " from behind" : " from the front"));
    }
}

TEST_F(SCREEN_FX_PIXELS, AMiniSpriteShadesItsQuadFromItsFourCornerColours)
{
    texture("white.bmp", solid(0xFFFFFFFF));
    OTHER_FX::MINISPRITE::DESC sprite;
    // The four colours run clockwise from the top left: red, green, blue, yellow.
    load(&sprite, "\n\tOffset=\t0 0 0\n\tXYDir=\t3 0 0\t0 3 0\n\tTexture=\twhite.bmp\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1"
                  "\n\t4ColorsRGBA=\t255 0 0 255\t0 255 0 255\t0 0 255 255\t255 255 0 255\n");
    // The scroll text sets its states and matrix before drawing the sprite.
    JOB job(
        [&] {
            RENDERSTATES states;
            // Lighting would replace the vertex colours with lit ones, and the corners could not
            // be recognised.
            states.set(RENDERSTATES::LIGHTING, FALSE);
            states.apply();
            r->set_world_identity();
            OTHER_FX::MINISPRITE::DESC::render(&sprite);
        },
        FALSE);
    draw_frame({&job});
    struct SPOT {
        D3DXVECTOR3 at;
        RGB want;
        const char* corner;
    };
    // The points lie at 2.7 of 3 units, so a little of the neighbouring corners mixes in. At the
    // bottom right the weights are 0.9 blue, 0.05 green and 0.05 yellow, about (13, 25, 230),
    // which the tolerance of 60 covers along with pixel rounding.
    const SPOT spots[] = {{{-2.7f, 2.7f, 0}, {255, 0, 0}, "top left"},
                          {{2.7f, 2.7f, 0}, {0, 255, 0}, "top right"},
                          {{2.7f, -2.7f, 0}, {0, 0, 255}, "bottom right"},
                          {{-2.7f, -2.7f, 0}, {255, 255, 0}, "bottom left"}};
    for (const SPOT& s : spots) {
        int x = 0, y = 0;
        project(s.at, &x, &y);
        expect_near(pixel(x, y), s.want, 60, s.corner);
    }
    // The middle tells which diagonal divides the quad: split the other way it would mix red and
    // blue to about (128, 0, 128), far outside the tolerance of 40.
    int x = 0, y = 0;
    project(D3DXVECTOR3(0, 0, 0), &x, &y);
    // The middle lies on the diagonal from top right to bottom left that the two
    // triangles share: half green, half yellow.
    expect_near(pixel(x, y), {128, 255, 0}, 40, "middle");
}

TEST_F(SCREEN_FX_PIXELS, ALensFlareShowsItsElementsWhereTheyArePlaced)
{
    texture("flare.bmp", solid(0xFFFFFFFF));
    OTHER_FX::LENSFLARE flare;
    // Camera and light both have y = 0, so the line between them appears as the middle row of the
    // window. The light is 30 to the side and 45 ahead of the camera, about 34 degrees off its
    // view direction.
    load(&flare, "\n\tRenderstates=\t5 2 No No Yes No\n\tDeltaVector=\t0 0 5\n\tLightposition=\t30 0 35"
                 "\n\tMaxFlareAngle=\t120\n\tTextureId=\tflare.bmp\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1"
                 "\n\tSubTextureCount=\t1\n\tFlareInfoCount=\t2\n\tFlareInfo=\t0 0.4 0\n\tFlareInfo=\t4 0.4 0\n");
    // Stops here if the flare counts as hidden, since the pixel checks would then say nothing
    // about where its elements are placed.
    ASSERT_TRUE(flare.is_visible());
    JOB job([&] { flare.render(); });
    job.layer = 120;
    draw_frame({&job});
    for (int i = 0; i < 2; ++i) {
        int x = 0, y = 0;
        // Uses the world position the flare itself worked out, so this checks that an element is
        // drawn where it was placed, not that the place is right.
        project(flare.get_flare(i)->placed, &x, &y);
        expect_near(pixel(x, y), {255, 255, 255}, 10, "element " + std::to_string(i));
    }
    expect_near(pixel(5, 5), {0, 0, 0}, 6, "away from the flare");
    // Row 55 is 23 rows below the middle row, so it must stay black if the elements keep to their
    // line and size.
    expect_near(pixel(32, 55), {0, 0, 0}, 6, "below the flare line");
}
