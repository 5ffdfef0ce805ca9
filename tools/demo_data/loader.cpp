/*
 * Writes what a level shows and uses while it loads: a small scene, its settings and the
 * briefing's lines. write_loader runs the three writers in turn; they share only the tree and the
 * level name and pass nothing to each other. The scene is built as objects in memory, written and
 * freed, the settings go through DESC_WRITER, and the briefing is plain text with its own
 * read-back check.
 */
#include "loader.h"

#include "demo_checks.h"
#include "desc_writer.h"
#include "foundation/file_desc.h"
#include "graphics/obj_collection.h"
#include "scenes.h"

namespace demo_loader {

namespace {

using demo_scenes::place;

// About what a level of the demo loads; the game writes back the true count.
constexpr int EXPECTED_FILES = 60;
constexpr float MIN_SECONDS = 1.5f;
constexpr int REDRAW_EVERY = 8;

// The loading screen stands 10 in front of the eye, which looks along +z
// while a level loads.
void write_scene(DEMO_TREE* tree, const char* level)
{
    demo_scenes::SCENE_SCOPE scope(tree, level);
    const D3DXMATRIX origin = place(D3DXVECTOR3(0, 0, 0));
    // The parts below are placed relative to this collection: the backdrop at 3 ends up 13 in
    // front of the eye, behind the bar at 10.
    OBJ_COLLECTION* loading = demo_scenes::collection(nullptr, "Loading", place(D3DXVECTOR3(0, 0, 10)));
    demo_scenes::simple(&scope, loading, "Backdrop", "LoaderBack.MSH", place(D3DXVECTOR3(0, 0, 3)));
    OBJ_COLLECTION* bar = demo_scenes::collection(loading, "LoadingBar", place(D3DXVECTOR3(-3.2f, -2.0f, 0)));
    demo_scenes::simple(&scope, bar, "Glow", "LoaderBar.MSH", origin);
    // Level with the bar's origin and 6.4 to its right, from -3.2 to 3.2. Moving the bar means
    // moving this marker too.
    demo_scenes::marker(loading, "MARK_EndLoad", place(D3DXVECTOR3(3.2f, -2.0f, 0)));
    // Gives MARK_Line0 to MARK_Line2 at heights 1.4, 0.9 and 0.4, all above the bar.
    for (int i = 0; i < 3; ++i) {
        demo_scenes::marker(loading, ("MARK_Line" + std::to_string(i)).c_str(),
                            place(D3DXVECTOR3(-3.4f, 1.4f - 0.5f * float(i), 0)));
    }
    demo_scenes::write_object_file(&scope, tree->data_path(PATH_INTERFACE::LEVEL, "LevelLoader.Dsc", level), loading);
    // The root has no parent to free it, so it is deleted here, once the file is written.
    delete loading;
}

void write_settings(DEMO_TREE* tree, const char* level, bool threaded)
{
    DESC_WRITER d(tree, tree->data_path(PATH_INTERFACE::LEVEL, "LevelLoader.txt", level));
    d.section("Settings");
    d.label("StartEvents=", 0);
    d.begin_list();
    d.end_list();
    d.label("ExpectFiles=", 1);
    d.integer(EXPECTED_FILES);
    d.labelled("MinTime=", MIN_SECONDS);
    d.label("Threaded=", 1);
    d.boolean(threaded ? TRUE : FALSE);
    d.label("Export=", 1);
    d.word("none");
    d.label("Redraw=", 1);
    d.integer(REDRAW_EVERY);
    d.commit();
}

// Three quoted lines, read back as the briefing reads them.
void write_briefing(DEMO_TREE* tree, const char* level, const BRIEFING& b)
{
    const std::string rel = tree->data_path(PATH_INTERFACE::LEVEL, "Briefing.txt", level);
    std::string text;
    for (const std::string& line : b.lines) {
        std::string why;
        // One refused line fails the whole briefing: the reason is reported under the file's path
        // and nothing is added to the tree.
        if (!demo_checks::is_string_text(line.c_str(), &why)) {
            tree->fail(rel, why);
            return;
        }
        text += "\"" + line + "\"\n";
    }
    // The briefing is captured by value, so the check does not rely on the caller's object still
    // existing.
    tree->add_bytes(rel, text, [b](const char* path, std::string* why) {
        FILE_DESC f;
        if (!f.open_read(path)) {
            *why = "it does not open";
            return false;
        }
        for (const std::string& line : b.lines) {
            // Starts out empty so that the message below has a valid string to print if the read
            // fails. It is four names long because a line can be a whole sentence.
            char got[FILE_DESC::NAME_LENGTH * 4] = "";
            if (!f.read_string(got, int(sizeof got)) || line != got) {
                *why = "the line \"" + line + "\" reads \"" + got + "\"";
                return false;
            }
        }
        return true;
    });
}

}  // namespace

void write_loader(DEMO_TREE* tree, const char* level, const BRIEFING& briefing, bool threaded)
{
    write_scene(tree, level);
    write_settings(tree, level, threaded);
    write_briefing(tree, level, briefing);
}

}  // namespace demo_loader
