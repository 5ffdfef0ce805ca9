/*
 * Ties texture file names to the functions that paint them and turns the painted canvases into
 * files. write_pictures walks the table and hands each canvas to write_picture, which refuses a
 * wrong ending or size and otherwise gives the tree a writer and a checker that decodes the file
 * and compares it with the painted image. write_previews uses the same table but writes PNGs
 * straight into a folder, without the tree and its checks.
 */
#include "pictures.h"

#include <cstring>

#include "pixel_font.h"
#include "platform/file_system.h"

namespace demo_pictures {

namespace {

// The length test comes first, so name + n - t cannot point before the start of a short name. The
// comparison minds case: "X.TGA" does not end with ".tga".
bool ends_with(const char* name, const char* tail)
{
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && !std::strcmp(name + n - t, tail);
}

// `a` is the expected image and `b` the one read back; `why` is written only when the result is
// false. The first difference ends the search. In a picture 256 wide, index 300 is reported as
// pixel (44, 1).
bool same_image(const platform::IMAGE& a, const platform::IMAGE& b, std::string* why)
{
    // Sizes must agree before the pixels are compared, since the loop below uses one index for
    // both images.
    if (a.width != b.width || a.height != b.height) {
        *why = "it is " + std::to_string(b.width) + " x " + std::to_string(b.height) + ", not " +
               std::to_string(a.width) + " x " + std::to_string(a.height);
        return false;
    }
    for (size_t i = 0; i < a.pixels.size(); i++) {
        if (a.pixels[i] != b.pixels[i]) {
            *why = "pixel (" + std::to_string(i % size_t(a.width)) + ", " + std::to_string(i / size_t(a.width)) +
                   ") differs";
            return false;
        }
    }
    return true;
}

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass that
// test too, hence v > 0.
bool is_power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

// The table is built on the first call and kept, so callers may hold the reference. Its order also
// decides each picture's cell on the preview sheet.
const std::vector<PICTURE>& get_pictures()
{
    static const std::vector<PICTURE> pictures = {
        {"Default.bmp", paint_default},     {"Sand.bmp", paint_sand},
        {"Grass.bmp", paint_grass},         {"Rock.bmp", paint_rock},
        {"Water.tga", paint_water},         {"SkyFront.bmp", paint_sky_front},
        {"SkyRight.bmp", paint_sky_right},  {"SkyBack.bmp", paint_sky_back},
        {"SkyLeft.bmp", paint_sky_left},    {"SkyTop.bmp", paint_sky_top},
        {"HeliSkin.bmp", paint_heli_skin},
        {"JeepSkin.bmp", paint_jeep_skin},  {"BoatSkin.bmp", paint_boat_skin},
        {"Tyre.bmp", paint_tyre},           {"Rotor.tga", paint_rotor},
        {"House.bmp", paint_house},         {"Bunker.bmp", paint_bunker},
        {"Tree.bmp", paint_tree},           {"Metal.bmp", paint_metal},
        {"Bird.bmp", paint_bird},           {"Smoke.tga", paint_smoke},
        {"Spark.tga", paint_spark},         {"Explosion.tga", paint_explosion},
        {"FlareRing.tga", paint_flare_ring}, {"FlareGlow.tga", paint_flare_glow},
        {"FlareHalo.tga", paint_flare_halo},
        {"DesertAtlas.bmp", paint_desert_atlas}, {"RuralAtlas.bmp", paint_rural_atlas},
        {"SuburbsAtlas.bmp", paint_suburbs_atlas}, {"LensFlare.tga", paint_lens_flare},
        {"Helipad.bmp", paint_helipad},     {"River.tga", paint_river},     {"CreditsPanel.tga", paint_credits_panel},
        {"EnemySkin.bmp", paint_enemy_skin}, {"ShotGlow.bmp", paint_shot_glow}, {"EnemyGlow.bmp", paint_enemy_glow},
        {"LoaderBack.bmp", paint_loader_back},
    };
    return pictures;
}

void write_picture(DEMO_TREE* tree, const char* name, const CANVAS& picture)
{
    const std::string rel = tree->data_path(PATH_INTERFACE::TEXTURES, name);
    const platform::IMAGE image = picture.to_image();
    // The engine takes a ".tga" as see-through and everything else as opaque.
    if (image.has_alpha != ends_with(name, ".tga")) {
        tree->fail(rel, image.has_alpha ? "a see-through picture must be a .tga" : "an opaque picture must be a .bmp");
        return;
    }
    if (!is_power_of_two(image.width) || !is_power_of_two(image.height)) {
        tree->fail(rel, "its sides are not powers of two, so the texture would be stretched");
        return;
    }
    // Both lambdas refer to the local `image`, so they can run only while this function is active.
    auto write = [&image](const char* path) {
        return image.has_alpha ? platform::write_tga_image(path, image) : platform::write_bmp_image(path, image);
    };
    auto check = [&image](const char* path, std::string* why) {
        platform::IMAGE back;
        if (!platform::decode_image_file(path, &back)) {
            *why = "the image layer cannot decode it";
            return false;
        }
        return same_image(image, back, why);
    };
    tree->add_file(rel, write, check, DEMO_TREE::DERIVED::TEXTURE_CACHE);
}

void write_pictures(DEMO_TREE* tree)
{
    for (const PICTURE& p : get_pictures()) {
        write_picture(tree, p.name, p.paint());
    }
}

// Without the folder nothing is tried. After that a failed file does not stop the rest; it only
// turns the result false.
bool write_previews(const char* folder)
{
    if (!platform::fs_make_folder(folder)) {
        return false;
    }
    // Each picture, and all of them on one sheet: 128-pixel cells, see-through
    // ones over a grey checker.
    const std::vector<PICTURE>& pictures = get_pictures();
    // Rounds up, so a partly filled last row gets its cells: 37 pictures give (37 + 7) / 8 = 5
    // rows.
    const int cell = 128, across = 8, down = int(pictures.size() + across - 1) / across;
    CANVAS sheet(cell * across, cell * down, false);
    sheet.fill([&](float u, float v) {
        return (int(u * across * 8) + int(v * down * 8)) % 2 ? rgb(90, 90, 90) : rgb(150, 150, 150);
    });
    bool all = true;
    for (size_t i = 0; i < pictures.size(); i++) {
        const CANVAS picture = pictures[i].paint();
        std::string name = pictures[i].name;
        name = name.substr(0, name.rfind('.')) + ".png";
        // The write stands left of && so that it runs even after an earlier failure; the other way
        // round, one failure would skip every later picture.
        all = platform::write_png_image((std::string(folder) + "/" + name).c_str(), picture.to_image()) && all;
        const int x0 = int(i % size_t(across)) * cell, y0 = int(i / size_t(across)) * cell;
        for (int y = 0; y < cell; y++) {
            for (int x = 0; x < cell; x++) {
                // Takes the nearest pixel and fits each side to the cell by itself: a 64-pixel
                // side is doubled, a 256-pixel side gives every second pixel, and the 256 x 512
                // house is squeezed square.
                sheet.blend(x0 + x, y0 + y, picture.at(x * picture.width() / cell, y * picture.height() / cell));
            }
        }
    }
    // The pixel font as the 3D font's texture will hold it: codes 32 to 255.
    pixel_font::SHEET font = pixel_font::make_sheet(16, 14, 32, 32, 2, rgb(255, 255, 255), rgb(0, 0, 0, 0.8f));
    all = platform::write_png_image((std::string(folder) + "/FontSheet.png").c_str(), font.canvas.to_image()) && all;
    return platform::write_png_image((std::string(folder) + "/AllPictures.png").c_str(), sheet.to_image()) && all;
}

}  // namespace demo_pictures
