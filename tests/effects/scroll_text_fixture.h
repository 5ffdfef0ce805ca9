#pragma once
// What the scroll-text tests share: the keys of one descriptor entry with a
// window two units square centred on its owner, and the text files and the
// white font they draw with.
#include <gtest/gtest.h>

#include <string>

#include "support/font_files.h"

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

}  // namespace kt_test
