// The whole game played from a script, as a player plays it: the built game
// started as a process in its test mode on a tree the generator writes for the
// case, in a private Xvfb of the case's screen size, with a runtime folder of
// its own (the game's single-instance lock lies there, so the cases run side
// by side). Each case is one row of the table at the end: the start level and
// screen, the files it adds, changes or removes, its input script, the log
// lines it expects and its checks. Every case also holds that the game ended
// by itself (never by the frame budget) with exit code 0, and that the log
// has nothing but the test mode's lines and the case's expected ones: no
// missing file beyond those the case removed, no message box (a level's
// timeout box among them).
//
// Scripts name buttons as MENU/OBJECT, the centre the tree's button manifest
// gives for the case's screen; "click MENU/OBJECT" moves the pointer there four
// frames before the click, as a hand does. MENU/OBJECT@DX,DY is that point
// moved by DX, DY pixels.
//
// A failing case leaves its folder (tree, log, trace, screenshots, script)
// below KT_GAME_RUNS_FOLDER; a passing one removes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_codec.h"
#include "support/pixel_check.h"
#include "support/process_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using LINES = std::vector<std::string>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif

// ---- Player records, byte by byte as the save files and the table hold them ----

struct RECORD {
    std::string initials = "AAA";
    int level = 0, score = 0, rank_score = 0, heli = 1, lives = 5, continues = 0;
    std::string input_set = "Default";
    std::vector<std::pair<std::string, int>> items;  // kind and banked kills
    float hp_factor = 1.0f, shot_speed_factor = 1.0f;
};

void put_int(std::string* out, int v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; i++) out->push_back(static_cast<char>((u >> (8 * i)) & 255));
}

void put_float(std::string* out, float f)
{
    int v = 0;
    std::memcpy(&v, &f, 4);
    put_int(out, v);
}

void put_text(std::string* out, const std::string& s)
{
    out->append(s);
    out->push_back(0);
}

std::string record_bytes(const RECORD& r)
{
    std::string out;
    put_text(&out, r.initials);
    for (int v : {r.level, r.score, r.rank_score, r.heli, r.lives, r.continues}) put_int(&out, v);
    put_text(&out, r.input_set);
    put_int(&out, int(r.items.size()));
    for (const auto& item : r.items) {
        put_text(&out, item.first);
        put_int(&out, item.second);
    }
    put_float(&out, r.hp_factor);
    put_float(&out, r.shot_speed_factor);
    return out;
}

std::string table_bytes(const std::vector<RECORD>& records)
{
    std::string out;
    put_int(&out, int(records.size()));
    for (const RECORD& r : records) out += record_bytes(r);
    return out;
}

// Reads one record at *at; false when the bytes end inside it.
bool read_record(const std::string& b, size_t* at, RECORD* r)
{
    auto text = [&](std::string* s) {
        const size_t end = b.find('\0', *at);
        if (end == std::string::npos) return false;
        *s = b.substr(*at, end - *at);
        *at = end + 1;
        return true;
    };
    auto number = [&](int* v) {
        if (*at + 4 > b.size()) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; i++) u |= uint32_t(uint8_t(b[*at + i])) << (8 * i);
        std::memcpy(v, &u, 4);
        *at += 4;
        return true;
    };
    auto real = [&](float* f) {
        int v = 0;
        if (!number(&v)) return false;
        std::memcpy(f, &v, 4);
        return true;
    };
    int count = 0;
    if (!text(&r->initials) || !number(&r->level) || !number(&r->score) || !number(&r->rank_score) ||
        !number(&r->heli) || !number(&r->lives) || !number(&r->continues) || !text(&r->input_set) || !number(&count)) {
        return false;
    }
    r->items.clear();
    for (int i = 0; i < count; i++) {
        std::pair<std::string, int> item;
        if (!text(&item.first) || !number(&item.second)) return false;
        r->items.push_back(item);
    }
    return real(&r->hp_factor) && real(&r->shot_speed_factor);
}

bool read_record_file(const std::string& bytes, RECORD* r)
{
    size_t at = 0;
    return read_record(bytes, &at, r) && at == bytes.size();
}

bool read_table(const std::string& bytes, std::vector<RECORD>* out)
{
    size_t at = 0;
    int count = 0;
    RECORD head;
    if (bytes.size() < 4) return false;
    std::memcpy(&count, bytes.data(), 4);
    at = 4;
    out->clear();
    for (int i = 0; i < count; i++) {
        RECORD r;
        if (!read_record(bytes, &at, &r)) return false;
        out->push_back(r);
    }
    return at == bytes.size();
}

// ---- The button manifest ----------------------------------------------------------

struct POINT2 {
    int x = -1, y = -1;
};

// "WIDTHxHEIGHT MENU OBJECT X Y" lines of "Test/Buttons.txt", ";" comments.
std::map<std::string, POINT2> read_manifest(const std::string& text, int width, int height)
{
    std::map<std::string, POINT2> at;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';') continue;
        std::istringstream words(line);
        std::string size, menu, object;
        POINT2 p;
        if (words >> size >> menu >> object >> p.x >> p.y && size == screen) at[menu + "/" + object] = p;
    }
    return at;
}

// The script with every MENU/OBJECT[@DX,DY] replaced by its pixel, and a move
// four frames before each click; false with the unknown name in *error.
bool expand_script(const LINES& script, const std::map<std::string, POINT2>& buttons, std::string* out,
                   std::string* error)
{
    for (const std::string& line : script) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        std::string moved_to;
        for (std::string& w : words) {
            const size_t slash = w.find('/');
            if (slash == std::string::npos || slash == 0) continue;
            int dx = 0, dy = 0;
            const size_t shift = w.find('@');
            if (shift != std::string::npos) std::sscanf(w.c_str() + shift + 1, "%d,%d", &dx, &dy);
            const auto found = buttons.find(w.substr(0, shift));
            if (found == buttons.end()) {
                *error = "the manifest has no " + w.substr(0, shift);
                return false;
            }
            w = std::to_string(found->second.x + dx) + " " + std::to_string(found->second.y + dy);
            moved_to = w;
        }
        if (words.size() >= 4 && words[3] == "click" && !moved_to.empty()) {
            const int frames = std::stoi(words[2]);
            *out += words[0] + " " + words[1] + " " + std::to_string(frames >= 4 ? frames - 4 : 0) + " move " + moved_to +
                    "\n";
        }
        for (size_t i = 0; i < words.size(); i++) *out += (i ? " " : "") + words[i];
        *out += "\n";
    }
    return true;
}

// ---- A case and what its run left --------------------------------------------------

struct CASE_RUN {
    std::string folder, tree;
    int exit_code = -1;
    double seconds = 0;
    int frames = 0;
    LINES log, trace;  // trace lines with the run's folder written as "<run>"

    std::string file(const std::string& in_tree) const { return kt_test::read_file(tree + "/" + in_tree); }
    bool exists(const std::string& in_tree) const { return fs::exists(tree + "/" + in_tree); }
    // The frame of the n-th trace line that reads `what` after its frame number; -1 when none.
    int frame_of(const std::string& what, int nth = 1) const
    {
        for (const std::string& line : trace) {
            const size_t space = line.find(' ');
            if (space != std::string::npos && line.compare(space + 1, std::string::npos, what) == 0 && --nth == 0) {
                return std::stoi(line);
            }
        }
        return -1;
    }
    // The trace's events without their frame numbers, those that start with one of `kinds`.
    LINES events(const LINES& kinds) const
    {
        LINES out;
        for (const std::string& line : trace) {
            const std::string event = line.substr(line.find(' ') + 1);
            for (const std::string& k : kinds) {
                if (event.rfind(k, 0) == 0) {
                    out.push_back(event);
                    break;
                }
            }
        }
        return out;
    }
    // The screenshot whose name ends with `what` ("_main.png"), the first such.
    bool shot(const std::string& what, platform::IMAGE* image) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(folder + "/shots", error)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) {
            if (n.size() >= what.size() && n.compare(n.size() - what.size(), what.size(), what) == 0) {
                return platform::decode_image_file((folder + "/shots/" + n).c_str(), image);
            }
        }
        return false;
    }
};

struct GAME_CASE {
    const char* name;
    const char* start_level;
    int width, height;  // 800x600 full screen, or 1024x768 in a window
    bool sanitized;     // also run in the sanitizer build
    LINES script;
    // Files added, changed or removed in the fresh tree before the start.
    std::function<void(const std::string& tree)> prepare;
    // Log lines (each a part of a line) the case expects beside the test mode's own.
    LINES expected_log;
    std::function<void(const CASE_RUN&)> check;
    int frame_budget = 6000;
};

void PrintTo(const GAME_CASE& c, std::ostream* os) { *os << c.name; }

void write_ini_key(const std::string& ini, const std::string& section, const std::string& key,
                   const std::string& value)
{
    // "Game.ini" as the generator writes it: [Section] lines and Key=value lines.
    std::istringstream in(kt_test::read_file(ini));
    std::string out, current;
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            if (current == section && !done) {
                out += key + "=" + value + "\n";
                done = true;
            }
            current = line.substr(1, line.find(']') - 1);
        } else if (current == section && line.rfind(key + "=", 0) == 0) {
            line = key + "=" + value;
            done = true;
        }
        out += line + "\n";
    }
    if (!done) out += (current == section ? "" : "[" + section + "]\n") + key + "=" + value + "\n";
    kt_test::write_file(ini, out);
}

LINES lines_of(const std::string& text)
{
    LINES out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Writes the case's tree, runs the game on it and reads what it left.
CASE_RUN run_case(const GAME_CASE& c, const std::string& folder)
{
    CASE_RUN run;
    fs::create_directories(folder);
    run.folder = folder;
    run.tree = folder + "/tree";
    const std::vector<std::string> no_sanitizer_stop = {};
    const pid_t generator = kt_test::start_program({KT_DEMO_DATA_PROGRAM, {"tree", "--test"}, folder, {}, {}, "generator.txt",
                                                    "generator.txt"});
    EXPECT_EQ(generator > 0 ? kt_test::wait_for_exit(generator, 240000) : -2, 0) << "the generator failed";
    const std::string ini = run.tree + "/Game.ini";
    write_ini_key(ini, "Settings", "StartLevel", c.start_level);
    const bool full_screen = c.width != 1024;
    write_ini_key(ini, "Grafics", "Windowed", full_screen ? "No" : "Yes");
    write_ini_key(ini, "Grafics", "Xres", std::to_string(c.width));
    write_ini_key(ini, "Grafics", "Yres", std::to_string(c.height));
    if (c.prepare) c.prepare(run.tree);

    std::string script, error;
    const auto buttons = read_manifest(kt_test::read_file(run.tree + "/Test/Buttons.txt"), c.width, c.height);
    EXPECT_TRUE(expand_script(c.script, buttons, &script, &error)) << error;
    kt_test::write_file(folder + "/script.txt", script);
    const std::string runtime = folder + "/runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    const LINES add = {"KT_HEADLESS=1",
                       "KT_TEST_FRAMES=" + std::to_string(c.frame_budget),
                       "KT_TEST_SKIP_LOADING=1",
                       "KT_TEST_INPUT=" + folder + "/script.txt",
                       "KT_TEST_TRACE=" + folder + "/trace.txt",
                       "KT_TEST_SHOT_DIR=" + folder + "/shots",
                       "XDG_RUNTIME_DIR=" + runtime,
                       "LP_NUM_THREADS=2"};
    const LINES drop = {"XDG_RUNTIME_DIR", "LP_NUM_THREADS", "KT_TEST_SHOTS", "KT_TEST_STEP", "KT_TEST_SEED"};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = kt_test::start_program({KT_GAME_PROGRAM, {}, run.tree, drop, add, "../stdout.txt", "../stderr.txt"});
    run.exit_code = pid > 0 ? kt_test::wait_for_exit(pid, SANITIZED_BUILD ? 540000 : 270000) : -2;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.log = lines_of(kt_test::read_file(run.tree + "/LogFile.TxT"));
    for (std::string line : lines_of(kt_test::read_file(folder + "/trace.txt"))) {
        for (size_t at; (at = line.find(folder)) != std::string::npos;) line.replace(at, folder.size(), "<run>");
        run.trace.push_back(line);
    }
    if (!run.trace.empty()) run.frames = std::atoi(run.trace.back().c_str());
    return run;
}

// What every run holds: its own end, exit code 0, and a log of the expected lines only.
void expect_clean_end(const GAME_CASE& c, const CASE_RUN& run)
{
    EXPECT_EQ(run.exit_code, 0) << "the game did not end by itself with 0";
    EXPECT_EQ(run.frame_of("frame budget spent"), -1) << "the script did not bring the game to its end";
    std::vector<bool> seen(c.expected_log.size(), false);
    for (const std::string& line : run.log) {
        if (line.rfind("test mode:", 0) == 0 || line.rfind("LEVEL_LOADER: the test mode loads on the main thread", 0) == 0) {
            continue;
        }
        bool expected = false;
        for (size_t i = 0; i < c.expected_log.size(); i++) {
            if (line.find(c.expected_log[i]) != std::string::npos) seen[i] = expected = true;
        }
        EXPECT_TRUE(expected) << "the log says: " << line;
    }
    for (size_t i = 0; i < seen.size(); i++) EXPECT_TRUE(seen[i]) << "the log lacks: " << c.expected_log[i];
}

class GameRun : public ::testing::TestWithParam<GAME_CASE> {
protected:
    void SetUp() override
    {
        const GAME_CASE& c = GetParam();
        // A window of 1024x768 on a larger screen; other sizes full screen on a screen of that size.
        const bool window = c.width == 1024;
        ASSERT_TRUE(kt_test::start_private_display(window ? 1280 : c.width, window ? 1024 : c.height));
        folder_ = std::string(KT_GAME_RUNS_FOLDER) + "/" + c.name + suffix();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    void TearDown() override
    {
        if (HasFailure()) {
            std::printf("game run %s failed: its tree, log, trace and screenshots are in %s\n", GetParam().name,
                        folder_.c_str());
        } else {
            fs::remove_all(folder_);
        }
    }

    // The folder's name beside the case's.
    virtual std::string suffix() const { return ""; }

    std::string folder_;
};

TEST_P(GameRun, PlaysItsScriptToItsEnd)
{
    const GAME_CASE& c = GetParam();
    const CASE_RUN run = run_case(c, folder_);
    std::printf("game run %s: %d frames in %.1f s, %.1f frames a second\n", c.name, run.frames, run.seconds,
                run.seconds > 0 ? run.frames / run.seconds : 0.0);
    expect_clean_end(c, run);
    if (c.check) c.check(run);
}

// Two runs of one case side by side, each in its own folder: the same saves,
// table, trace, log and screenshots, byte for byte.
class GameRunTwice : public GameRun {
protected:
    std::string suffix() const override { return "_twice"; }
};

std::map<std::string, std::string> files_below(const std::string& folder)
{
    std::map<std::string, std::string> out;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error)) {
        if (e.is_regular_file()) out[e.path().filename()] = kt_test::read_file(e.path());
    }
    return out;
}

TEST_P(GameRunTwice, GivesTheSameFilesTraceLogAndPictures)
{
    const GAME_CASE& c = GetParam();
    CASE_RUN runs[2];
    std::thread second([&] { runs[1] = run_case(c, folder_ + "/second"); });
    runs[0] = run_case(c, folder_ + "/first");
    second.join();
    for (int i = 0; i < 2; i++) {
        std::printf("game run %s (%s): %d frames in %.1f s\n", c.name, i ? "second" : "first", runs[i].frames,
                    runs[i].seconds);
        expect_clean_end(c, runs[i]);
    }
    auto without_folder = [](const CASE_RUN& run, LINES lines) {
        for (std::string& line : lines) {
            for (size_t at; (at = line.find(run.folder)) != std::string::npos;) line.replace(at, run.folder.size(), "<run>");
        }
        return lines;
    };
    // A save's temporary file is named after the writing process.
    auto without_process = [](LINES lines) {
        const std::regex temporary(R"(\.[0-9]+-([0-9]+)\.tmp)");
        for (std::string& line : lines) line = std::regex_replace(line, temporary, ".<process>-$1.tmp");
        return lines;
    };
    EXPECT_EQ(without_process(runs[0].trace), without_process(runs[1].trace));
    EXPECT_EQ(without_folder(runs[0], runs[0].log), without_folder(runs[1], runs[1].log));
    for (const char* file : {"Data/Heli.sav", "Data/JB.sav", "Data/Other/Arial.fon", "Game.ini"}) {
        EXPECT_EQ(runs[0].exists(file), runs[1].exists(file)) << file;
        EXPECT_TRUE(runs[0].file(file) == runs[1].file(file)) << file << " differs";
    }
    const auto shots = files_below(runs[0].folder + "/shots");
    const auto other = files_below(runs[1].folder + "/shots");
    EXPECT_GT(shots.size(), 3u);
    ASSERT_EQ(shots.size(), other.size());
    for (const auto& [name, bytes] : shots) {
        const auto found = other.find(name);
        ASSERT_NE(found, other.end()) << name << " only in the first run";
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
}

// ---- Checks shared by the cases -----------------------------------------------------

using kt_test::RGB;
constexpr auto pixel = kt_test::image_pixel;

// A button label's ink round the button's centre.
int label_ink(const platform::IMAGE& image, POINT2 at, bool greyed)
{
    return kt_test::count_label_ink(image, at.x, at.y, image.width / 17, image.height / 77, greyed);
}

POINT2 button_at(const CASE_RUN& run, const char* menu_object, int width, int height)
{
    const auto buttons = read_manifest(run.file("Test/Buttons.txt"), width, height);
    const auto found = buttons.find(menu_object);
    return found == buttons.end() ? POINT2{} : found->second;
}

// The shot shows the buttons lit, those of `greyed` greyed.
void expect_buttons(const CASE_RUN& run, const std::string& shot, const GAME_CASE& c, const LINES& lit,
                    const LINES& greyed)
{
    platform::IMAGE image;
    ASSERT_TRUE(run.shot(shot, &image)) << "no screenshot " << shot;
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    for (const LINES* list : {&lit, &greyed}) {
        for (const std::string& b : *list) {
            const POINT2 at = button_at(run, b.c_str(), c.width, c.height);
            const bool dim = list == &greyed;
            EXPECT_GT(label_ink(image, at, dim), 30) << b << (dim ? " greyed" : " lit") << " in " << shot;
            EXPECT_LT(label_ink(image, at, !dim), 8) << b << (dim ? " not lit" : " not greyed") << " in " << shot;
        }
    }
}

void expect_file(const CASE_RUN& run, const std::string& in_tree, const std::string& bytes)
{
    ASSERT_TRUE(run.exists(in_tree)) << in_tree << " is gone";
    EXPECT_TRUE(run.file(in_tree) == bytes) << in_tree << " changed";
}

// ---- The cases ------------------------------------------------------------------------

// ---- The replay variants of the test tree ----
//
// Every campaign level of the test tree is its replay variant: both players
// join and replay their files, the helicopter kills two of the three target
// tanks (250 points each), the jeep or boat the third, nobody is hurt, and the
// results menu opens 9 s into the level; its rows count player 2's row first.

const LINES VARIANT_ROWS = {"results row JBResult0 counted: Tank, 1 kills, 250 points",
                            "results row HeliResult0 counted: Tank, 2 kills, 500 points"};

const char* const CAMPAIGN[15] = {"Desert00",  "Desert01",  "Desert02",  "Desert03",  "Desert04",
                                  "Rural00",   "Rural01",   "Rural02",   "Rural03",   "Rural04",
                                  "Suburbs00", "Suburbs01", "Suburbs02", "Suburbs03", "Suburbs04"};

// A saved record equal to the designed one, field by field (the message names the field).
void expect_record(const CASE_RUN& run, const std::string& in_tree, const RECORD& want)
{
    ASSERT_TRUE(run.exists(in_tree)) << in_tree << " is missing";
    RECORD got;
    ASSERT_TRUE(read_record_file(run.file(in_tree), &got)) << in_tree << " does not read as one record";
    EXPECT_EQ(got.initials, want.initials) << in_tree;
    EXPECT_EQ(got.level, want.level) << in_tree << ": the level reached";
    EXPECT_EQ(got.score, want.score) << in_tree << ": the score";
    EXPECT_EQ(got.rank_score, want.rank_score) << in_tree << ": the rank score";
    EXPECT_EQ(got.heli, want.heli) << in_tree << ": the vehicle";
    EXPECT_EQ(got.lives, want.lives) << in_tree << ": the lives";
    EXPECT_EQ(got.continues, want.continues) << in_tree << ": the continues";
    EXPECT_EQ(got.input_set, want.input_set) << in_tree;
    EXPECT_EQ(got.items, want.items) << in_tree << ": the kills per kind";
    EXPECT_FLOAT_EQ(got.hp_factor, want.hp_factor) << in_tree;
    EXPECT_FLOAT_EQ(got.shot_speed_factor, want.shot_speed_factor) << in_tree;
}

// Results, Continue, the next level, and out by the pause menu.
// The records after `played` variants of one game (a new game's 5 lives and no
// continues, no rank score), the next level's index `reached`, the difficulty given.
RECORD heli_after(int played, int reached, float hp, float shot)
{
    return {"AAA", reached, 500 * played, 0, 1, 5, 0, "MouseKeys", {{"Tank", 2 * played}}, hp, shot};
}

RECORD jeep_after(int played, int reached, float hp, float shot)
{
    return {"AAA", reached, 250 * played, 0, 0, 5, 0, "KeysOnly", {{"Tank", played}}, hp, shot};
}

// The saves of a normal game after Desert00 (the factors 1.0 and 1.5, Desert01 next).
const RECORD SAVED_HELI = heli_after(1, 1, 1.0f, 1.5f);
const RECORD SAVED_JEEP = jeep_after(1, 1, 1.0f, 1.5f);

void write_saves(const std::string& tree)
{
    kt_test::write_file(tree + "/Data/Heli.sav", record_bytes(SAVED_HELI));
    kt_test::write_file(tree + "/Data/JB.sav", record_bytes(SAVED_JEEP));
}

// An older table of three, best first.
const std::vector<RECORD> OLD_TABLE = {
    {"KOR", 7, 41000, 900, 1, 3, 0, "MouseKeys", {{"Drone", 40}, {"Tank", 6}}, 1.0f, 1.5f},
    {"VAN", 4, 23500, 400, 0, 2, 1, "KeysOnly", {{"Tank", 3}}, 1.0f, 1.5f},
    {"TID", 2, 9000, 100, 1, 0, 2, "MouseKeys", {{"Drone", 9}}, 0.5f, 1.0f},
};

// The main menu's way out: Exit, then Ok in the quit menu.
const LINES QUIT_FROM_MAIN_MENU = {"menu MainMenu 60 click MainMenu/Exit", "menu QuitMenu 60 click QuitMenu/Ok"};

LINES with(LINES a, const LINES& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const LINES MENU_EVENTS = {"menu ", "level start", "level end"};

GAME_CASE credits_case()
{
    GAME_CASE c{"Credits_EscapeReturnsToTheMainMenu", "Credits", 1024, 768, false, {}, nullptr, {}, nullptr};
    // The main menu's first opening is looked at, then left by Exit; its
    // second opening never comes.
    c.script = {"level Credits 60 key Escape press", "menu MainMenu#1 60 shot main", "menu MainMenu#1 64 move 10 10",
                "menu MainMenu#1 70 click MainMenu/Exit", "menu QuitMenu 60 click QuitMenu/Ok"};
    c.check = [c](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS), (LINES{"level start Credits", "level end Credits", "level start MainMenu",
                                                  "menu MainMenu", "menu QuitMenu", "menu none", "level end MainMenu"}));
        EXPECT_EQ(run.frame_of("level end Credits"), 61) << "Escape ends the credits in the frame it comes";
        expect_buttons(run, "_main.png", c,
                       {"MainMenu/New", "MainMenu/Options", "MainMenu/Highscores", "MainMenu/Credits", "MainMenu/Exit"},
                       {"MainMenu/Continue"});
    };
    return c;
}

// The highscore table's shot shows white score digits in its first `rows` rows
// and none in rows 4 to 9. As seen at the menu's depth, 10 ahead of the eye
// (800x600, a 45 degree view), the table's origin lies 2.86 left of the middle
// and 2.45 up, its score column 5.05 right of that and its rows 0.47 apart;
// each row's text hangs below its row's height.
void expect_table_rows(const CASE_RUN& run, int rows)
{
    platform::IMAGE table;
    ASSERT_TRUE(run.shot("_table.png", &table));
    auto white_in_row = [&](int row) {
        const float y = 2.45f - 0.47f * float(row);
        const int py = int(300.0f * (1.0f - y / 4.1421356f)), px = int(400.0f * (1.0f + (5.05f - 2.86f) / 5.5228475f));
        int n = 0;
        for (int yy = py; yy <= py + 28; yy++) {
            for (int x = px; x < px + 75; x++) {
                const RGB p = pixel(table, x, yy);
                n += std::min({p.r, p.g, p.b}) > 180 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 30;
            }
        }
        return n;
    };
    for (int row = 0; row < rows; row++) EXPECT_GT(white_in_row(row), 10) << "row " << row << " shows its record";
    for (int row = 4; row < 10; row++) EXPECT_LT(white_in_row(row), 5) << "row " << row << " is empty";
}

GAME_CASE highscores_case()
{
    GAME_CASE c{"Highscores_ShownFromTheMainMenuLeaveTheTableAlone", "MainMenu", 800, 600, false, {}, nullptr, {},
                nullptr};
    c.prepare = [](const std::string& tree) { kt_test::write_file(tree + "/Data/Other/Arial.fon", table_bytes(OLD_TABLE)); };
    c.script = with({"menu MainMenu#1 60 click MainMenu/Highscores", "menu HighScoreMenu 60 shot table",
                     "menu HighScoreMenu 70 click HighScoreMenu/Ok"},
                    {"menu MainMenu#2 60 click MainMenu/Exit", "menu QuitMenu 60 click QuitMenu/Ok"});
    c.check = [](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS),
                  (LINES{"level start MainMenu", "menu MainMenu", "menu HighScoreMenu", "menu MainMenu", "menu QuitMenu",
                         "menu none", "level end MainMenu"}))
            << "Ok returns to the main menu in the same level";
        expect_file(run, "Data/Other/Arial.fon", table_bytes(OLD_TABLE));
        for (const std::string& e : run.events({"file "})) {
            EXPECT_EQ(e.find("Arial.fon"), std::string::npos) << "the table file is left alone: " << e;
        }
        expect_table_rows(run, 3);
    };
    return c;
}

GAME_CASE continue_case()
{
    GAME_CASE c{"Continue_WithBothSavesLeadsToDesert01", "MainMenu", 800, 600, false, {}, write_saves, {}, nullptr};
    // Continue, the steer menu's Ok, Desert01 runs; Escape, Quit and Ok end the game there.
    c.script = {"menu MainMenu 60 shot main",
                "menu MainMenu 70 click MainMenu/Continue",
                "menu SteerMenu 60 click SteerMenu/Ok",
                "level Desert01 60 key Escape press",
                "menu PauseMenu 60 click PauseMenu/Quit",
                "menu QuitMenu 60 click QuitMenu/Ok"};
    c.check = [c](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS),
                  (LINES{"level start MainMenu", "menu MainMenu", "menu SteerMenu", "level end MainMenu",
                         "level start Desert01", "menu PauseMenu", "menu QuitMenu", "menu none", "level end Desert01"}));
        expect_buttons(run, "_main.png", c,
                       {"MainMenu/New", "MainMenu/Continue", "MainMenu/Options", "MainMenu/Highscores"}, {});
        // Leaving a level by the quit menu writes no progress.
        expect_file(run, "Data/Heli.sav", record_bytes(SAVED_HELI));
        expect_file(run, "Data/JB.sav", record_bytes(SAVED_JEEP));
    };
    return c;
}

// The trace's scroll positions at the frames from..to (its lines every 60 frames).
LINES scrolls_between(const CASE_RUN& run, int from, int to)
{
    LINES out;
    for (const std::string& line : run.trace) {
        const int frame = std::atoi(line.c_str());
        const size_t at = line.find(" scroll ");
        if (frame >= from && frame <= to && line.find(" time ") != std::string::npos && at != std::string::npos) {
            out.push_back(line.substr(at));
        }
    }
    return out;
}

std::string ini_value(const std::string& ini_text, const std::string& key)
{
    for (const std::string& line : lines_of(ini_text)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// Whether a text file of the tree's data holds `word`.
bool tree_mentions(const CASE_RUN& run, const std::string& word)
{
    for (const auto& e : fs::recursive_directory_iterator(run.tree + "/Data")) {
        const std::string ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".txt" || ext == ".dsc" || ext == ".Menu") &&
            kt_test::read_file(e.path()).find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Desert01 paused after its kills (5 s) and restarted; the second run paused
// at once, through the options (the sound knob, at its right end at 100,
// grabbed 20 pixels above its centre and dragged a quarter turn to the left of
// it), Quit and Cancel back to the pause menu, resumed to its results: the
// first run's kills are gone. Continue, then out of Desert02.
GAME_CASE pause_case()
{
    GAME_CASE c{"Pause_HoldsTheScrollRestartsAndTheOptionsKnobSetsTheVolume", "Desert01", 800, 600, false, {}, nullptr,
                {}, nullptr};
    c.script = with({"level Desert01#1 300 key Escape press",
                     "menu PauseMenu#1 100 click PauseMenu/Restart",
                     "level Desert01#2 60 key Escape press",
                     "menu PauseMenu#2 60 click PauseMenu/Options",
                     "menu OptionsMenu 56 move OptionsMenu/SOUNDVOLUME@0,-20",
                     "menu OptionsMenu 60 button left down OptionsMenu/SOUNDVOLUME@0,-20",
                     "menu OptionsMenu 64 move OptionsMenu/SOUNDVOLUME@-20,0",
                     "menu OptionsMenu 68 button left up OptionsMenu/SOUNDVOLUME@-20,0",
                     "menu OptionsMenu 80 click OptionsMenu/Ok",
                     "menu PauseMenu#3 60 click PauseMenu/Quit",
                     "menu QuitMenu#1 60 click QuitMenu/Cancel",
                     "menu PauseMenu#4 60 click PauseMenu/Continue",
                     "menu ResultsMenu 130 click ResultsMenu/Continue",
                     "level Desert02 60 key Escape press",
                     "menu PauseMenu#5 60 click PauseMenu/Quit"},
                    {"menu QuitMenu#2 60 click QuitMenu/Ok"});
    c.check = [](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS),
                  (LINES{"level start Desert01", "menu PauseMenu",   "menu none",       "level end Desert01",
                         "level start Desert01", "menu PauseMenu",   "menu OptionsMenu", "menu PauseMenu",
                         "menu QuitMenu",        "menu PauseMenu",   "menu none",       "menu ResultsMenu",
                         "menu none",            "level end Desert01", "level start Desert02", "menu PauseMenu",
                         "menu QuitMenu",        "menu none",        "level end Desert02"}))
            << "Restart runs the level again; Options and Cancel come back to the pause menu";
        // Paused from the frame the menu is current until Restart is clicked.
        const int paused = run.frame_of("menu PauseMenu");
        const LINES held = scrolls_between(run, paused + 1, paused + 100);
        ASSERT_GE(held.size(), 1u);
        const LINES before = scrolls_between(run, paused - 60, paused - 1);
        ASSERT_EQ(before.size(), 1u);
        for (const std::string& s : held) EXPECT_EQ(s, before.back()) << "the scroll stands while paused";
        const LINES moving = scrolls_between(run, 1, 60);
        ASSERT_EQ(moving.size(), 1u);
        EXPECT_NE(moving[0], before.back()) << "the level scrolls before the pause";
        // The restart dropped the first run's kills: one level's worth counted,
        // banked and saved (started by itself: the difficulty 1.0 and 1.0).
        EXPECT_EQ(run.events({"results row"}), VARIANT_ROWS);
        EXPECT_EQ(run.events({"record banked"}).size(), 2u);
        expect_record(run, "Data/Heli.sav", heli_after(1, 2, 1.0f, 1.0f));
        expect_record(run, "Data/JB.sav", jeep_after(1, 2, 1.0f, 1.0f));
        // The knob turns over 270 degrees (-135 to 135): a quarter turn down from
        // the top leaves two thirds of the volume; the music stays at 100.
        const std::string ini = run.file("Game.ini");
        EXPECT_NEAR(std::atof(ini_value(ini, "MusicVolume").c_str()), 100.0, 1e-3);
        if (!tree_mentions(run, "MROTKNOB_IP")) {
            // A tree whose knobs have no turning range: they do not turn.
            EXPECT_NEAR(std::atof(ini_value(ini, "SoundVolume").c_str()), 100.0, 1e-3);
            return;
        }
        // It follows the pointer in clicks of at least 10 degrees, so it
        // stops within a click (3.7 of the volume) of the pointer's turn.
        EXPECT_NEAR(std::atof(ini_value(ini, "SoundVolume").c_str()), 100.0 * 2.0 / 3.0, 100.0 * 10.0 / 270.0)
            << "SoundVolume=" << ini_value(ini, "SoundVolume");
    };
    return c;
}

// Case 1's start through the menus into Desert00, a new normal game, then the
// pause menu's way out; `inside` between (the level's own lines).
LINES new_game_into_desert00(const LINES& inside)
{
    LINES script = {"menu MainMenu 60 click MainMenu/New", "menu StartMenu 60 click StartMenu/Normal",
                    "menu SteerMenu 60 click SteerMenu/Ok"};
    script = with(script, inside);
    return with(script, {"menu PauseMenu#1 60 click PauseMenu/Quit", "menu QuitMenu 60 click QuitMenu/Ok"});
}

const LINES PAUSE_AND_QUIT_IN_DESERT00 = {"level Desert00 120 key Escape press"};

void remove_file(const std::string& tree, const char* in_tree)
{
    EXPECT_TRUE(fs::remove(tree + "/" + in_tree)) << in_tree << " was not in the tree";
}

// The menus and Desert00 with one thing broken.
GAME_CASE broken_case(const char* name, std::function<void(const std::string&)> prepare, LINES expected_log)
{
    GAME_CASE c{name, "MainMenu", 800, 600, true, new_game_into_desert00(PAUSE_AND_QUIT_IN_DESERT00), prepare,
                expected_log, nullptr};
    c.check = [](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS),
                  (LINES{"level start MainMenu", "menu MainMenu", "menu StartMenu", "menu SteerMenu", "level end MainMenu",
                         "level start Desert00", "menu PauseMenu", "menu QuitMenu", "menu none", "level end Desert00"}));
    };
    return c;
}

std::vector<GAME_CASE> broken_cases()
{
    std::vector<GAME_CASE> cases;
    // The cockpit and the loading screen are optional: quietly left out.
    cases.push_back(broken_case(
        "Broken_NoCockpit", [](const std::string& t) { remove_file(t, "Data/Cockpit/Cockpit.dsc"); }, {}));
    cases.push_back(broken_case(
        "Broken_NoFont1", [](const std::string& t) { remove_file(t, "Data/Other/Font1.fon"); }, {"Font1.fon"}));
    cases.push_back(broken_case(
        "Broken_NoBriefing", [](const std::string& t) { remove_file(t, "Data/Levels/Desert00/Briefing.txt"); },
        {"Briefing.txt"}));
    GAME_CASE black = broken_case(
        "Broken_NoLoadingScreen", [](const std::string& t) { remove_file(t, "Data/Levels/Desert00/LevelLoader.Dsc"); },
        {});
    black.check = [flow = black.check](const CASE_RUN& run) {
        flow(run);
        platform::IMAGE loading;
        ASSERT_TRUE(run.shot("_Desert00_loading.png", &loading));
        int lit = 0;
        for (int y = 0; y < loading.height; y += 4) {
            for (int x = 0; x < loading.width; x += 4) {
                const RGB p = pixel(loading, x, y);
                lit += p.r + p.g + p.b > 30;
            }
        }
        EXPECT_EQ(lit, 0) << "the loading screen is black";
    };
    cases.push_back(black);
    GAME_CASE expect_none = broken_case(
        "Broken_ExpectFilesZero",
        [](const std::string& t) {
            const std::string path = t + "/Data/Levels/Desert00/LevelLoader.txt";
            std::string text = kt_test::read_file(path);
            const size_t at = text.find("ExpectFiles=");
            ASSERT_NE(at, std::string::npos);
            const size_t end = text.find('\n', at);
            text.replace(at, end - at, "ExpectFiles=\t0");
            kt_test::write_file(path, text);
        },
        {});
    const auto flow = expect_none.check;
    expect_none.check = [flow](const CASE_RUN& run) {
        flow(run);
        // The load counts its files and writes the count back for the next time.
        const std::string text = run.file("Data/Levels/Desert00/LevelLoader.txt");
        const size_t at = text.find("ExpectFiles=");
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(std::atoi(text.c_str() + at + 12), 0) << text.substr(at, 30);
    };
    cases.push_back(expect_none);

    // Options in the pause menu without the options menu's scene: the pause
    // menu closes and the level runs on; Escape pauses it again.
    GAME_CASE no_menu = broken_case(
        "Broken_NoOptionsMenu", [](const std::string& t) { remove_file(t, "Data/Menus/OptionsMenu.dsc"); },
        {"OptionsMenu.dsc"});
    no_menu.script = new_game_into_desert00({"level Desert00 120 key Escape press",
                                             "menu PauseMenu#1 60 click PauseMenu/Options",
                                             "level Desert00 400 key Escape press"});
    for (std::string& line : no_menu.script) {
        if (line.rfind("menu PauseMenu#1 60 click PauseMenu/Quit", 0) == 0) line = "menu PauseMenu#2 60 click PauseMenu/Quit";
    }
    no_menu.check = [](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS),
                  (LINES{"level start MainMenu", "menu MainMenu", "menu StartMenu", "menu SteerMenu",
                         "level end MainMenu", "level start Desert00", "menu PauseMenu", "menu none", "menu PauseMenu",
                         "menu QuitMenu", "menu none", "level end Desert00"}));
        const int resumed = run.frame_of("menu none");
        const LINES scrolls = scrolls_between(run, resumed + 1, resumed + 200);
        ASSERT_GE(scrolls.size(), 2u);
        EXPECT_NE(scrolls.front(), scrolls.back()) << "the level runs on";
    };
    cases.push_back(no_menu);

    // A table cut inside its third record, shown from the main menu: the rows
    // that read are shown, the file stays as it was.
    GAME_CASE cut_table = highscores_case();
    cut_table.name = "Broken_TruncatedTableShownFromTheMainMenu";
    cut_table.sanitized = true;
    const std::string cut = table_bytes(OLD_TABLE).substr(0, table_bytes(OLD_TABLE).size() - 9);
    cut_table.prepare = [cut](const std::string& t) { kt_test::write_file(t + "/Data/Other/Arial.fon", cut); };
    cut_table.expected_log = {"Arial.fon ends inside record 2; the table ends there"};
    cut_table.check = [cut](const CASE_RUN& run) {
        EXPECT_GT(run.frame_of("menu HighScoreMenu"), 0);
        expect_file(run, "Data/Other/Arial.fon", cut);
        // The record cut short is shown with what it read.
        expect_table_rows(run, 3);
    };
    cases.push_back(cut_table);

    // Continue with the helicopter's save alone.
    GAME_CASE no_jeep_save{"Broken_NoJeepSaveBeforeContinue", "MainMenu", 800, 600, true, {}, nullptr, {}, nullptr};
    no_jeep_save.prepare = [](const std::string& t) {
        write_saves(t);
        remove_file(t, "Data/JB.sav");
    };
    no_jeep_save.script = with({"menu MainMenu#1 70 click MainMenu/Continue", "menu SteerMenu 60 click SteerMenu/Ok"},
                               {"menu MainMenu#2 60 click MainMenu/Exit", "menu QuitMenu 60 click QuitMenu/Ok"});
    no_jeep_save.expected_log = {"GAME::continue_game: the saved game Data\\JB.sav is missing; nothing to continue"};
    no_jeep_save.check = [](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS), (LINES{"level start MainMenu", "menu MainMenu", "menu SteerMenu",
                                                  "menu MainMenu", "menu QuitMenu", "menu none", "level end MainMenu"}))
            << "the steer menu's Ok comes back to the main menu";
        expect_file(run, "Data/Heli.sav", record_bytes(SAVED_HELI));
    };
    cases.push_back(no_jeep_save);
    return cases;
}

// The results count for 1 s of start delay and about 0.7 s: Continue is
// enabled by 110 frames.
const LINES CONTINUE_THEN_QUIT = {"menu ResultsMenu 130 click ResultsMenu/Continue"};

LINES quit_from(const std::string& level)
{
    return {"level " + level + " 60 key Escape press", "menu PauseMenu 60 click PauseMenu/Quit",
            "menu QuitMenu 60 click QuitMenu/Ok"};
}

// At the end of a game: "ABC" and "XY" typed into the highscore table, its Ok,
// then out of the main menu.
const LINES NAMES_THEN_OUT = {"menu HighScoreMenu 60 type ABC",          "menu HighScoreMenu 70 key Return press",
                              "menu HighScoreMenu 80 type XY",           "menu HighScoreMenu 90 key Return press",
                              "menu HighScoreMenu 120 click HighScoreMenu/Ok", "menu MainMenu 60 click MainMenu/Exit",
                              "menu QuitMenu 60 click QuitMenu/Ok"};

// The highscore menu's Ok asks for the main menu, and its close sends the game
// back to the main menu's level.
LINES through_highscores_and_out(const std::string& level)
{
    return {"level start " + level, "menu ResultsMenu",     "menu HighScoreMenu", "menu MainMenu",
            "level end " + level,   "level start MainMenu", "menu MainMenu",      "menu QuitMenu",
            "menu none",            "level end MainMenu"};
}

// 1. A new normal game through the menus: Desert00 plays its replays, its
// results count, Continue saves and starts Desert01.
GAME_CASE new_game_case()
{
    GAME_CASE c{"NewGame_Desert00ToItsResultsAndOnToDesert01", "MainMenu", 800, 600, true, {}, nullptr, {}, nullptr};
    c.script = with(with({"menu MainMenu 60 click MainMenu/New", "menu StartMenu 60 click StartMenu/Normal",
                          "menu SteerMenu 60 click SteerMenu/Ok"},
                         CONTINUE_THEN_QUIT),
                    quit_from("Desert01"));
    c.check = [](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS),
                  (LINES{"level start MainMenu", "menu MainMenu", "menu StartMenu", "menu SteerMenu", "level end MainMenu",
                         "level start Desert00", "menu ResultsMenu", "menu none", "level end Desert00",
                         "level start Desert01", "menu PauseMenu", "menu QuitMenu", "menu none", "level end Desert01"}));
        EXPECT_NEAR(run.frame_of("menu ResultsMenu") - run.frame_of("level start Desert00"), 9 * 60, 3)
            << "the results open 9 s into the level";
        EXPECT_EQ(run.events({"results row"}), VARIANT_ROWS);
        EXPECT_EQ(run.events({"record banked"}),
                  (LINES{"record banked: helicopter, score 500, rank score 0, lives 5, continues 0",
                         "record banked: jeep and boat, score 250, rank score 0, lives 5, continues 0"}));
        // Normal: enemy hit points 1.0, shot speed 1.5; Desert01 is index 1.
        expect_record(run, "Data/Heli.sav", heli_after(1, 1, 1.0f, 1.5f));
        expect_record(run, "Data/JB.sav", jeep_after(1, 1, 1.0f, 1.5f));
    };
    return c;
}

// 3. One campaign level started by itself, played to its results; Continue
// saves and starts the next. The last finishes the game: its MainMenu leads
// to the highscores, where both players type their names.
GAME_CASE campaign_case(int index)
{
    static std::vector<std::string> names;
    if (names.empty()) {
        for (const char* level : CAMPAIGN) names.push_back(std::string("Campaign_") + level);
    }
    const std::string level = CAMPAIGN[index];
    GAME_CASE c{names[size_t(index)].c_str(), CAMPAIGN[index], 800, 600, false, {}, nullptr, {}, nullptr};
    if (index < 14) {
        const std::string next = CAMPAIGN[index + 1];
        c.script = with(CONTINUE_THEN_QUIT, quit_from(next));
        c.check = [level, next, index](const CASE_RUN& run) {
            EXPECT_EQ(run.events(MENU_EVENTS),
                      (LINES{"level start " + level, "menu ResultsMenu", "menu none", "level end " + level,
                             "level start " + next, "menu PauseMenu", "menu QuitMenu", "menu none",
                             "level end " + next}));
            EXPECT_EQ(run.events({"results row"}), VARIANT_ROWS);
            // Started by itself: the program's difficulty, 1.0 and 1.0.
            expect_record(run, "Data/Heli.sav", heli_after(1, index + 1, 1.0f, 1.0f));
            expect_record(run, "Data/JB.sav", jeep_after(1, index + 1, 1.0f, 1.0f));
        };
        return c;
    }
    // The table is empty: the helicopter's 500 comes first and is named first.
    c.prepare = write_saves;
    c.script = with({"menu ResultsMenu 130 click ResultsMenu/MainMenu"}, NAMES_THEN_OUT);
    c.check = [level](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS), through_highscores_and_out(level));
        EXPECT_EQ(run.events({"results row"}), VARIANT_ROWS);
        EXPECT_FALSE(run.exists("Data/Heli.sav")) << "the finished campaign leaves no save";
        EXPECT_FALSE(run.exists("Data/JB.sav"));
        std::vector<RECORD> table;
        ASSERT_TRUE(read_table(run.file("Data/Other/Arial.fon"), &table));
        ASSERT_EQ(table.size(), 2u);
        RECORD heli = heli_after(1, 15, 1.0f, 1.0f), jeep = jeep_after(1, 15, 1.0f, 1.0f);
        heli.initials = "ABC";
        jeep.initials = "XY";
        EXPECT_EQ(record_bytes(table[0]), record_bytes(heli)) << "row 0: " << table[0].initials << " " << table[0].score;
        EXPECT_EQ(record_bytes(table[1]), record_bytes(jeep)) << "row 1: " << table[1].initials << " " << table[1].score;
    };
    return c;
}

// 4. Both players lost: the game-over results offer only the main menu, which
// leads to the highscores; both names go in below the older records.
GAME_CASE game_over_case()
{
    GAME_CASE c{"GameOver_ResultsThenBothNamesInTheTable", "TestLost", 800, 600, true, {}, nullptr, {}, nullptr};
    c.prepare = [](const std::string& tree) {
        write_saves(tree);
        kt_test::write_file(tree + "/Data/Other/Arial.fon", table_bytes(OLD_TABLE));
    };
    c.script = with({"menu ResultsMenu 120 shot counted", "menu ResultsMenu 130 click ResultsMenu/Continue",
                     "menu ResultsMenu 180 click ResultsMenu/MainMenu"},
                    NAMES_THEN_OUT);
    c.check = [c](const CASE_RUN& run) {
        EXPECT_EQ(run.events(MENU_EVENTS), through_highscores_and_out("TestLost"))
            << "Continue does nothing after game over; MainMenu leads to the highscores";
        // Five lives of 2.5 s each (hurt 0.5 s after the spawn, 2 s of dying),
        // then 5 s to the results.
        EXPECT_NEAR(run.frame_of("menu ResultsMenu") - run.frame_of("level start TestLost"), (12.5 + 5.0) * 60, 30);
        EXPECT_EQ(run.events({"results row"}), LINES{}) << "no kills, no rows";
        expect_buttons(run, "_counted.png", c, {"ResultsMenu/MainMenu"}, {"ResultsMenu/Continue"});
        EXPECT_FALSE(run.exists("Data/Heli.sav")) << "game over deletes the saves";
        EXPECT_FALSE(run.exists("Data/JB.sav"));
        // Equal scores of 0: the better place, typed first, is ABC's; the writer
        // stores the difficulty last read (the old last row's 0.5 and 1.0) in every row.
        std::vector<RECORD> table;
        ASSERT_TRUE(read_table(run.file("Data/Other/Arial.fon"), &table));
        ASSERT_EQ(table.size(), 5u);
        for (size_t i = 0; i < 3; i++) {
            RECORD old = OLD_TABLE[i];
            old.hp_factor = 0.5f;
            old.shot_speed_factor = 1.0f;
            EXPECT_EQ(record_bytes(table[i]), record_bytes(old)) << "the older row " << i;
        }
        EXPECT_EQ(table[3].initials, "ABC");
        EXPECT_EQ(table[4].initials, "XY");
        EXPECT_EQ(table[3].heli + table[4].heli, 1) << "one row each";
        for (size_t i = 3; i < 5; i++) {
            const bool heli = table[i].heli == 1;
            RECORD want = heli ? heli_after(0, 0, 0.5f, 1.0f) : jeep_after(0, 0, 0.5f, 1.0f);
            want.initials = table[i].initials;
            want.lives = 0;
            want.items.clear();
            EXPECT_EQ(record_bytes(table[i]), record_bytes(want)) << "the new row " << i;
        }
    };
    return c;
}

std::vector<GAME_CASE> all_cases()
{
    std::vector<GAME_CASE> cases = {new_game_case(), continue_case(), game_over_case(), highscores_case(),
                                    pause_case(),    credits_case()};
    for (int level = 0; level < 15; level++) cases.push_back(campaign_case(level));
    for (GAME_CASE& c : broken_cases()) cases.push_back(c);
    if (SANITIZED_BUILD) std::erase_if(cases, [](const GAME_CASE& c) { return !c.sanitized; });
    return cases;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GameRun);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GameRunTwice);
INSTANTIATE_TEST_SUITE_P(Demo, GameRun, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<GAME_CASE>& info) { return std::string(info.param.name); });

std::vector<GAME_CASE> twice_cases()
{
    if (SANITIZED_BUILD) return {};
    return {new_game_case(), campaign_case(7)};
}

INSTANTIATE_TEST_SUITE_P(Demo, GameRunTwice, ::testing::ValuesIn(twice_cases()),
                         [](const ::testing::TestParamInfo<GAME_CASE>& info) { return std::string(info.param.name); });

}  // namespace
