#pragma once
// What the scroll-text tests share: the keys of one descriptor entry with a
// window two units square centred on its owner, the text files and the white
// font they draw with, and a stand-in owner (a frame over a world matrix the
// test moves, and the owning action list, driven in the owner's order).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "effects/scroll_text.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "platform/d3dx_math.h"
#include "support/font_files.h"
#include "support/test_support.h"

namespace kt_test {

struct SCROLL_KEYS {
    std::string offset = "0 0 0";
    std::string edges = "1 0 0\t0 1 0";
    std::string texture = "panel.bmp";
    std::string corner_colours = "255 255 255 255\t255 255 255 255\t255 255 255 255\t255 255 255 255";
    std::string font = "Credits.fon";
    std::string move_with_camera = "No";
    std::string text_file = "credits.txt";
    std::string text_offset = "0 0";
    std::string char_width = "0.25";  // square cells: lines 0.25 high
    std::string height = "2";
    std::string velocity = "0.5";
    std::string line_distance = "0.25";
    std::string fades = "0.5 0.5";    // fade-in (bottom), fade-out (top)
    std::string sprite_states = "5 6 Yes No Yes No";
    std::string text_states = "5 6 Yes No Yes No";
    std::string colour = "255 200 100";

    // One action-list block holding the entry, id "credits".
    std::string block() const
    {
        return "ActionCount= 1\nAction= AC_SCROLLTEXT\nID= credits\n\tOffset=\t" + offset + "\n\tXYDir=\t" + edges +
               "\n\tTexture=\t" + texture + "\n\tStartUV=\t0 0\n\tDeltaUV=\t1 1\n\t4ColorsRGBA=\t" + corner_colours +
               "\n\tFontId=\t" + font + "\n\tMoveWithCamera=\t" + move_with_camera + "\n\tTextFile=\n\t" + text_file +
               "\n\tTextOffsetXY=\t" + text_offset + "\n\tCharWidth=\t" + char_width + "\n\tMaxTextHeight=\t" + height +
               "\n\tScrollVelocity=\t" + velocity + "\n\tLineDistances=\t" + line_distance +
               "\n\tFadeInOutDistance=\t" + fades + "\n\tRenderstates=\t" + sprite_states + "\n\tRenderstates=\t" +
               text_states + "\n\tTextColorsRGB=\t" + colour + "\n";
    }
};

// `count` lines of `width` characters ('A' to 'P' in turn), each ending in a line feed.
inline std::string credit_lines(int count, int width)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(size_t(width), char('A' + i % 16)) + "\n";
    return text;
}

// A font of 4 x 4 cells from 'A', each cell 16 pixels square and solid white
// (colour and alpha), in "Other\<name>" and "Tex\White.tga" of the working folder.
inline void write_white_font(const char* name = "Credits.fon")
{
    kt_font::FONT_FILE f;
    f.texture = "White.tga";
    f.first_code = 'A';
    ASSERT_TRUE(kt_font::write_font_file((std::string("Other\\") + name).c_str(), f));
    ASSERT_TRUE(kt_font::write_cell_texture("Tex\\White.tga", 64, 64, 4, 4, 0xFFFFFFFF));
}

struct SCROLL_OWNER {
    SCROLL_OWNER()
    {
        D3DXMatrixIdentity(&world);
        frame.world = &world;
        frame.velocity = &velocity;
    }

    void load(const std::string& block, PATH_INTERFACE* paths)
    {
        write_file("owner.dsc", block);
        FILE_DESC f;
        ASSERT_TRUE(f.open_read("owner.dsc"));
        ACTION::load_actions(&f, &actions, paths);
        actions.for_each([this](ACTION::AC_LOOP_BASE* a) { a->set_frame(&frame); });
        actions.for_each([](ACTION::AC_LOOP_BASE* a) { a->start(); });
    }
    void update() { actions.for_each(ACTION::update_cb); }
    std::string saved()
    {
        {
            FILE_DESC out;
            EXPECT_TRUE(out.open_write("saved.dsc"));
            ACTION::save_actions(&out, &actions, 0);
        }
        return read_file("saved.dsc");
    }
    ACTION::AC_SCROLLTEXT* text()
    {
        ACTION::AC_LOOP_BASE* first = actions.get_first();
        EXPECT_TRUE(first && first->get_type() == ACTION::TYPE_SCROLLTEXT);
        return static_cast<ACTION::AC_SCROLLTEXT*>(first);
    }
    // At `position`, turned by `yaw` radians about y.
    void place(const D3DXVECTOR3& position, float yaw)
    {
        D3DXMATRIX turn, move;
        D3DXMatrixRotationY(&turn, yaw);
        D3DXMatrixTranslation(&move, position.x, position.y, position.z);
        D3DXMatrixMultiply(&world, &turn, &move);
    }

    D3DXMATRIX world;
    D3DXVECTOR3 velocity{0, 0, 0};
    ACTION::FRAME frame;
    ACTION::ACTION_LIST actions;
};

}  // namespace kt_test
