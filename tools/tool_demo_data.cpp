// kt_demo_data: writes the game's demo data (settings, pictures, meshes, sounds,
// music) into a folder, the same bytes on every run.
//
//   kt_demo_data <folder> [--start-level NAME] [--test] [--preview <png-folder>]
//
// <folder> gets "Game.ini" and "Data\...". Files the game wrote there (logs,
// saves, texture caches and shadow tables of unchanged files) are kept; a file
// whose bytes are already right is not touched. Every file is read back through
// the engine's readers; the exit code is 0 only when all of them read back as
// meant and every file a file names is there. --preview also writes every
// picture as a PNG for looking at. --test writes the test overlay over the
// tree: the campaign levels' replay variants, "TestLost" and the button
// manifest "Test\Buttons.txt" (tools/demo_data/test_overlay.cpp).
#include <chrono>
#include <cstdio>
#include <cstring>

#include "demo_data.h"
#include "foundation/log_file.h"
#include "pictures.h"

int main(int argc, char** argv)
{
    const char* folder = nullptr;
    const char* preview = nullptr;
    DEMO_OPTIONS options;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--preview") && i + 1 < argc) {
            preview = argv[++i];
        } else if (!std::strcmp(argv[i], "--start-level") && i + 1 < argc) {
            options.start_level = argv[++i];
        } else if (!std::strcmp(argv[i], "--test")) {
            options.test = true;
        } else if (argv[i][0] != '-' && !folder) {
            folder = argv[i];
        } else {
            folder = nullptr;
            break;
        }
    }
    if (!folder) {
        std::fprintf(stderr, "usage: kt_demo_data <folder> [--start-level NAME] [--test] [--preview <png-folder>]\n");
        return 2;
    }
    // The engine's readers log what they refuse; the log goes beside the tree,
    // not into the folder the tool was started in.
    const std::string log = std::string(folder) + "/kt_demo_data.log";
    LOGFILE::redirect_for_tests(log.c_str());
    const auto begin = std::chrono::steady_clock::now();
    DEMO_TREE tree(folder);
    const bool whole = write_demo_data(&tree, options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (preview && !demo_pictures::write_previews(preview)) {
        std::fprintf(stderr, "kt_demo_data: the previews cannot be written into %s\n", preview);
    }
    std::printf("kt_demo_data: %zu files, %.1f MB in %s (%.1f s)%s\n", tree.get_files().size(),
                double(tree.get_byte_count()) / (1024.0 * 1024.0), folder, seconds,
                whole ? "" : ", with faults");
    return whole ? 0 : 1;
}
