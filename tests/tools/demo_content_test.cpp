// What the demo data holds: songs that scripts can sync on, pictures that tile
// and a sky without seams, a glyph for every character of the texts, and every
// sound the game plays by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "meshes.h"
#include "platform/d3dx_math.h"
#include "music.h"
#include "pictures.h"
#include "pixel_font.h"
#include "sounds.h"

namespace {

// Calls the demo generators in-process and tests what they return, so a failure points at a
// generator and not at a file on disk. Songs are walked note by note, pictures are compared pixel
// by pixel through difference(), and sky pictures are laid on the frames and meshes of
// demo_meshes. The tests share no state and can run in any order. ASSERT guards a value that later
// lines rely on, while EXPECT lets the loops go on and report further faults.
TEST(DemoContent, TheSongsPlayEachInstrumentOnTheChannelAndNoteScriptsSyncOn)
{
    const std::map<int, int> channel_of = {{demo_music::LEAD, 0},  {demo_music::BASS, 1},  {demo_music::KICK, 2},
                                           {demo_music::SNARE, 2}, {demo_music::HAT, 2},   {demo_music::CRASH, 2},
                                           {demo_music::CHORDS, 3}};
    std::vector<demo_music::SONG> songs = demo_music::compose_area_tunes();
    songs.push_back(demo_music::compose_main_menu());
    songs.push_back(demo_music::compose_credits());
    for (const demo_music::SONG& song : songs) {
        EXPECT_EQ(song.fault, "") << song.name;
        std::map<int, int> count;
        for (const demo_music::SONG_NOTE& n : song.notes) {
            count[n.instrument]++;
            // at() throws for an instrument missing from the table, so a new instrument fails here
            // until it is given a channel.
            EXPECT_EQ(n.channel, channel_of.at(n.instrument)) << song.name << " pattern " << n.pattern << " row " << n.row;
            if (n.instrument == demo_music::KICK) EXPECT_EQ(n.note, demo_music::KICK_NOTE) << song.name;
            // This is a range test on the instrument numbers: whatever is numbered from SNARE to
            // CRASH must be struck at DRUM_NOTE.
            if (n.instrument >= demo_music::SNARE && n.instrument <= demo_music::CRASH) {
                EXPECT_EQ(n.note, demo_music::DRUM_NOTE) << song.name;
            }
        }
        // A tune, a bass line, chords and a beat.
        for (int instrument : {demo_music::LEAD, demo_music::BASS, demo_music::CHORDS, demo_music::KICK,
                               demo_music::SNARE, demo_music::HAT}) {
            // An instrument that never plays has no entry, and operator[] then gives 0, which
            // fails the minimum of 8.
            EXPECT_GE(count[instrument], 8) << song.name << " instrument " << instrument;
        }
    }
}

// A level waits for the crash to mark each new section of its area's tune.
TEST(DemoContent, EachAreaTuneOpensEveryPatternWithTheCrashAndNoOtherRow)
{
    const std::vector<demo_music::SONG> tunes = demo_music::compose_area_tunes();
    ASSERT_EQ(tunes.size(), 3u);
    for (const demo_music::SONG& song : tunes) {
        std::set<int> opened, crash_rows;
        for (const demo_music::SONG_NOTE& n : song.notes) {
            if (n.instrument != demo_music::CRASH || n.note != demo_music::DRUM_NOTE) continue;
            crash_rows.insert(n.row);
            opened.insert(n.pattern);
        }
        // Equality with {0} holds two rules at once: no crash on a later row, and at least one
        // crash in the tune.
        EXPECT_EQ(crash_rows, std::set<int>{0}) << song.name;
        // The set counts a pattern once however many crashes it has, so the sizes agree only when
        // no pattern lacks its crash.
        EXPECT_EQ(int(opened.size()), song.module.get_pattern_count()) << song.name;
    }
    EXPECT_EQ(demo_music::area_tune("Rural"), "Rural.mod");
}

// Mean difference of the two pixels' colour channels.
float difference(uint32_t a, uint32_t b)
{
    float d = 0;
    // The top byte is left out. The channels become int before the subtraction, since unsigned
    // values would wrap below zero. For 0x0A0000 and 0x040003 the differences are 3, 0 and 6,
    // which gives a mean of 3.
    for (int shift : {0, 8, 16}) d += float(std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return d / 3.0f;
}

TEST(DemoContent, TerrainAndWaterTileWithoutASeam)
{
    for (auto paint : {demo_pictures::paint_sand, demo_pictures::paint_grass, demo_pictures::paint_rock,
                       demo_pictures::paint_water}) {
        const platform::IMAGE image = paint().to_image();
        const int w = image.width, h = image.height;
        // Across the seam the picture changes no more than between neighbours inside it.
        float seam = 0, inside = 0;
        // One index walks both seams: i is the row for the left and right edges, and i % w the
        // column for the top and bottom, which keeps it in range when the picture is taller than
        // wide.
        for (int i = 0; i < h; i++) {
            seam += difference(image.at(w - 1, i), image.at(0, i)) + difference(image.at(i % w, h - 1), image.at(i % w, 0));
            inside += difference(image.at(w / 2 - 1, i), image.at(w / 2, i)) +
                      difference(image.at(i % w, h / 2 - 1), image.at(i % w, h / 2));
        }
        // Both sums hold 2 * h differences, so the added h allows half a colour level per pair. It
        // also lets a flat picture pass, where both sums are 0 and a strict comparison would fail.
        EXPECT_LT(seam, inside * 1.6f + h);
    }
}

TEST(DemoContent, TheSkyFacesMeetWithoutASeam)
{
    // The order must be that of the face numbers, because paint[f] is laid on the frame of face f
    // below.
    CANVAS (*const paint[demo_meshes::SKY_FACES])() = {demo_pictures::paint_sky_front, demo_pictures::paint_sky_right,
                                                       demo_pictures::paint_sky_back,  demo_pictures::paint_sky_left,
                                                       demo_pictures::paint_sky_top,   demo_pictures::paint_sky_bottom};
    struct FACE {
        demo_meshes::SKY_FRAME frame;
        platform::IMAGE image;
    } faces[demo_meshes::SKY_FACES];
    for (int f = 0; f < demo_meshes::SKY_FACES; f++) {
        ASSERT_TRUE(demo_meshes::get_sky_frame(f, &faces[f].frame));
        faces[f].image = paint[f]().to_image();
    }
    const float half = demo_meshes::SKY_SIZE * 0.5f;
    // The face a direction hits (the one whose plane it meets first), and the pixel there.
    auto look = [&](D3DXVECTOR3 d, int* face) {
        const float m = std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z)));
        // Scaling by the largest component puts the point on the surface of a box centred on the
        // origin: with half = 10, (2, 1, 0) becomes (10, 5, 0). The direction must not be zero, or
        // no face would be chosen.
        const D3DXVECTOR3 q = d * (half / m);
        float best = 1e9f, best_u = 0, best_v = 0;
        *face = -1;
        for (int f = 0; f < demo_meshes::SKY_FACES; f++) {
            const demo_meshes::SKY_FRAME& s = faces[f].frame;
            const D3DXVECTOR3 r = q - s.origin;
            // Projection gives the position as a fraction of the side: 25 along a side of 100 is
            // 2500 / 10000 = 0.25. Working out u and v separately needs along_u and along_v to be
            // perpendicular.
            const float u = D3DXVec3Dot(&r, &s.along_u) / D3DXVec3LengthSq(&s.along_u);
            const float v = D3DXVec3Dot(&r, &s.along_v) / D3DXVec3LengthSq(&s.along_v);
            // What remains after taking out both sides stands square to the face, so its length is
            // the distance from the face's plane.
            const D3DXVECTOR3 off = r - s.along_u * u - s.along_v * v;
            const float distance = D3DXVec3Length(&off);
            if (distance < best) {
                best = distance;
                best_u = u;
                best_v = v;
                *face = f;
            }
        }
        const platform::IMAGE& image = faces[*face].image;
        const int w = image.width, h = image.height;
        // A fraction of 1 would give index w, one past the last pixel, and a point slightly
        // outside the picture would also miss it; the clamp takes the edge pixel instead.
        return image.at(std::clamp(int(best_u * w), 0, w - 1), std::clamp(int(best_v * h), 0, h - 1));
    };
    for (int f = 0; f < demo_meshes::SKY_FACES; f++) {
        const FACE& s = faces[f];
        // The width serves for both directions, so the sky pictures must be square.
        const int n = s.image.width;
        float total = 0;
        int count = 0;
        for (int i = 1; i + 1 < n; i++) {  // the corner pixels lie on two edges at once
            // The face's edge lies on the centres of its outermost pixels: a point
            // just inside it, and one just beyond it on the next face.
            const float t = (i + 0.5f) / n, in = 0.7f / n, out = 0.3f / n;
            // A row holds u, v of the inner point and then u, v of the outer one, for the sides at
            // v = 0, v = 1, u = 0 and u = 1.
            const float edges[4][4] = {{t, in, t, out}, {t, 1 - in, t, 1 - out}, {in, t, out, t}, {1 - in, t, 1 - out, t}};
            for (const auto& e : edges) {
                int fa, fb;
                const uint32_t a = look(s.frame.point(e[0], e[1]), &fa);
                const uint32_t b = look(s.frame.point(e[2], e[3]), &fb);
                // Without these checks both points could fall on one face, and the picture would
                // be compared with itself and pass.
                ASSERT_EQ(fa, f);
                ASSERT_NE(fb, f);
                ASSERT_GE(fb, 0);
                total += difference(a, b);
                count++;
            }
        }
        // The limit is on the mean over the face's four edges, 4 * (n - 2) pairs, so single pixels
        // may differ by more.
        EXPECT_LT(total / count, 3.0f) << demo_meshes::sky_face_name(f);
    }
}

TEST(DemoContent, TheSkyBandShowsEachFacesPictureAsTheBoxDoesDownToItsFloor)
{
    const float half = demo_meshes::SKY_SIZE * 0.5f, floor = -demo_meshes::SKY_BAND_DEPTH;
    // Face, drawn, and the lowest and highest height of what is drawn of it.
    const struct {
        int face;
        bool drawn;
        float low, high;
    } cases[] = {{0, true, floor, half}, {1, true, floor, half}, {2, true, floor, half},
                 {3, true, floor, half}, {4, true, half, half},  {5, false, 0, 0}};
    for (const auto& c : cases) {
        const char* name = demo_meshes::sky_face_name(c.face);
        MESH_FILE_DATA mesh;
        // The result must be false for the face that is not drawn, whose heights in the table are
        // then never read.
        ASSERT_EQ(demo_meshes::build_sky_face(c.face, &mesh), c.drawn) << name;
        EXPECT_EQ(demo_meshes::sky_face_drawn(c.face), c.drawn) << name;
        if (!c.drawn) continue;
        EXPECT_EQ(mesh.find_fault(), nullptr) << name;
        demo_meshes::SKY_FRAME frame;
        ASSERT_TRUE(demo_meshes::get_sky_frame(c.face, &frame)) << name;
        // The start values lie far outside the box, so a mesh without vertices fails the height
        // checks below.
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < mesh.get_vertex_count(); i++) {
            const MESH_VERTEX& v = mesh.vertices.get_data()[i];
            // The picture lies on the drawn part as it lies on the whole face.
            const D3DXVECTOR3 meant = frame.point(v.u, v.v), off = meant - v.position;
            EXPECT_LT(D3DXVec3Length(&off), 1e-3f) << name << " vertex " << i;
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
            EXPECT_GE(v.v, 0.0f);
            EXPECT_LE(v.v, 1.0f);
            low = std::fmin(low, v.position.y);
            high = std::fmax(high, v.position.y);
        }
        EXPECT_FLOAT_EQ(low, c.low) << name;
        EXPECT_FLOAT_EQ(high, c.high) << name;
    }
    // The first numbers outside the valid range at either end must be refused.
    for (int face : {-1, demo_meshes::SKY_FACES}) {
        MESH_FILE_DATA mesh;
        EXPECT_FALSE(demo_meshes::build_sky_face(face, &mesh));
    }
}

TEST(DemoContent, EveryCharacterOfTheTextsHasAGlyphOfItsOwn)
{
    std::map<std::string, unsigned char> seen;
    for (char ch : pixel_font::text_characters()) {
        // Plain char may be signed, which would turn codes above 127 negative.
        const unsigned char c = static_cast<unsigned char>(ch);
        ASSERT_TRUE(pixel_font::has_glyph(c)) << int(c);
        // The glyph's pixels row by row as text of a fixed length, so two strings are equal
        // exactly when the glyphs look the same.
        std::string bits;
        for (int y = 0; y < pixel_font::GLYPH_HEIGHT; y++)
            for (int x = 0; x < pixel_font::GLYPH_WIDTH; x++) bits += pixel_font::pixel(c, x, y) ? '#' : '.';
        if (c != ' ') EXPECT_NE(bits.find('#'), std::string::npos) << "character " << int(c) << " draws nothing";
        // emplace keeps the earlier entry, so `at` names the character that had this look first. A
        // character listed twice fails here too.
        auto [at, fresh] = seen.emplace(bits, c);
        EXPECT_TRUE(fresh) << "characters " << int(c) << " and " << int(at->second) << " look the same";
    }
    EXPECT_EQ(pixel_font::text_characters().size(), 95u + 7u);
    // The briefing's cursor is no text character but has its glyph.
    EXPECT_TRUE(pixel_font::has_glyph(0xF5));
}

TEST(DemoContent, EverySoundTheGamePlaysByNameIsMade)
{
    // Names are compared exactly, upper and lower case included; sounds beyond the list below are
    // allowed.
    std::set<std::string> made;
    for (const demo_sounds::SOUND& s : demo_sounds::get_sounds()) made.insert(s.name);
    for (const char* name : {"cheat.wav", "CountChars.wav", "Player_xpl.wav", "Collect.wav", "ClickDown.wav",
                             "ClickUp.wav", "MouseOverButton.wav", "RotKnob.wav", "StartRotate.wav", "CountCount.wav",
                             "CountScore.wav"}) {
        EXPECT_EQ(made.count(name), 1u) << name;
    }
}

}  // namespace
