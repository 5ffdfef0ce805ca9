// The settings dialog over the fake dialog layer: what "Game.ini" shows, what
// the controls write, the presets, and how the dialog ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "launcher_fixture.h"
#include "platform/dialog_fake.h"
#include "platform/message_box.h"

namespace {

using kt_test::SHOWN;

class SettingsDialog : public ::testing::Test {
protected:
    platform::DIALOG_FAKE fake;
};

}  // namespace

TEST_F(SettingsDialog, GameIniIsShownByTheKeyTable)
{
    struct CASE {
        const char* name;
        const char* game_ini;  // null: no file
        SHOWN shown;
    } cases[] = {
        // The defaults happen to be the "Schnell" values.
        {"no file", nullptr, {1, 0, 1, 0, 0, 0, 0, 2}},
        {"an unknown width shows the last mode", "[Grafics]\nXres=1152\nYRes=864\n", {3, 0, 1, 0, 0, 0, 0, 3}},
        {"only the width is read", "[Grafics]\nXRes=640\nYRes=1024\n", {0, 0, 1, 0, 0, 0, 0, 3}},
        {"1024", "[grafics]\nxres=1024\n", {2, 0, 1, 0, 0, 0, 0, 3}},
        {"one sample more is four", "[Grafics]\nMultisampling=1\n", {1, 3, 1, 0, 0, 0, 0, 3}},
        {"three samples", "[Grafics]\nMultisampling=3\n", {1, 2, 1, 0, 0, 0, 0, 3}},
        {"high in any case", "[Settings]\nSoundQuality=high\n", {1, 0, 3, 0, 0, 0, 0, 3}},
        {"an unknown quality is high", "[Settings]\nSoundQuality=Medium\n", {1, 0, 3, 0, 0, 0, 0, 3}},
        {"off", "[Settings]\nSoundQuality=OFF\n", {1, 0, 0, 0, 0, 0, 0, 3}},
        {"low is Mittel", "[Settings]\nSoundQuality=Low\n", {1, 0, 2, 0, 0, 0, 0, 3}},
        {"three sounds", "[Settings]\nSoundMaxSamples=3\n", {1, 0, 1, 1, 0, 0, 0, 3}},
        {"more sounds show four", "[Settings]\nSoundMaxSamples=9\n", {1, 0, 1, 2, 0, 0, 0, 3}},
        {"boxes", "[Grafics]\r\nShadows=Yes\r\nReflexions=yes\r\n[Settings]\r\nSoundHWMixing=YES\r\n",
         {1, 0, 1, 0, 1, 1, 1, 3}},
        {"the Default preset",
         "[Grafics]\nXRes=1280\nMultisampling=0\nShadows=Yes\nReflexions=Yes\n[Settings]\nSoundQuality=Basic\n"
         "SoundMaxSamples=3\nSoundHWMixing=No\n",
         {3, 0, 1, 1, 1, 1, 0, 0}},
        {"the Schön preset",
         "[Grafics]\nXRes=1280\nMultisampling=4\nShadows=Yes\nReflexions=Yes\n[Settings]\nSoundQuality=High\n"
         "SoundMaxSamples=4\n",
         {3, 3, 3, 2, 1, 1, 0, 1}},
        {"hardware mixing is part of a preset", "[Settings]\nSoundHWMixing=Yes\n", {1, 0, 1, 0, 0, 0, 1, 3}},
        {"broken values give the other entries",
         "garbage\n=\n[Grafics]\nXRes=abc\nMultisampling=\nShadows=Ja\n[Settings]\nSoundMaxSamples=two\n"
         "SoundQuality=\n",
         {3, 0, 3, 2, 0, 0, 0, 3}},
        {"an empty file", "", {1, 0, 1, 0, 0, 0, 0, 2}},
    };
    for (const CASE& c : cases) {
        kt_test::LAUNCHER_FIXTURE f(&fake, c.game_ini);
        f.open();
        EXPECT_EQ(f.shown(), c.shown) << c.name;
    }
}

TEST_F(SettingsDialog, TheCombosHoldTheirEntriesInOrderAndHardwareMixingIsDisabled)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    f.open();
    using V = std::vector<std::string>;
    EXPECT_EQ(fake.get_entries(f.item(IDC_VIDEO_MODE)), (V{"640x480x32", "800x600x32", "1024x768x32", "1280x1024x32"}));
    EXPECT_EQ(fake.get_entries(f.item(IDC_ANTIALIASING)), (V{"1 Sample", "2 Samples", "3 Samples", "4 Samples"}));
    EXPECT_EQ(fake.get_entries(f.item(IDC_SOUND_QUALITY)), (V{"Aus", "Niedrig", "Mittel", "Hoch"}));
    EXPECT_EQ(fake.get_entries(f.item(IDC_EQUAL_SOUNDS)), (V{"2", "3", "4"}));
    EXPECT_EQ(fake.get_entries(f.item(IDC_PRESETS)), (V{"Default", "Schön", "Schnell", "Benutzer"}));
    EXPECT_FALSE(fake.is_enabled(f.item(IDC_HW_MIXING)));
    EXPECT_FALSE(f.click(IDC_HW_MIXING)) << "the user cannot change hardware mixing";
    EXPECT_TRUE(fake.is_enabled(f.item(IDC_SHADOWS)));
    EXPECT_EQ(f.dialog->presets.find_string_exact("SCHÖN"), 1);
    EXPECT_STREQ(f.dialog->presets.get_text(1), "Schön");
    EXPECT_EQ(fake.get_text(f.dialog->get_hwnd()), "Korvantide- Optionen");
}

TEST_F(SettingsDialog, ANewGameIniGetsTheKeysInTheirOrder)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    f.open();
    ASSERT_FALSE(f.has_game_ini());
    ASSERT_TRUE(f.click(IDC_APPLY));
    EXPECT_EQ(f.game_ini(),
              "[Grafics]\nXRes=800\nYRes=600\nMultisampling=0\nShadows=No\nReflexions=No\n"
              "[Settings]\nSoundQuality=Basic\nSoundMaxSamples=2\nSoundHWMixing=No\n");
}

TEST_F(SettingsDialog, EachChoiceIsWrittenAsItsValue)
{
    struct CASE {
        int id;
        int index;  // a combo entry, or -1 to click the box
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {IDC_VIDEO_MODE, 0, "Grafics", "XRes", "640"},         {IDC_VIDEO_MODE, 0, "Grafics", "YRes", "480"},
        {IDC_VIDEO_MODE, 2, "Grafics", "XRes", "1024"},        {IDC_VIDEO_MODE, 2, "Grafics", "YRes", "768"},
        {IDC_VIDEO_MODE, 3, "Grafics", "XRes", "1280"},        {IDC_VIDEO_MODE, 3, "Grafics", "YRes", "1024"},
        {IDC_ANTIALIASING, 1, "Grafics", "Multisampling", "2"}, {IDC_ANTIALIASING, 2, "Grafics", "Multisampling", "3"},
        {IDC_ANTIALIASING, 3, "Grafics", "Multisampling", "4"}, {IDC_SOUND_QUALITY, 0, "Settings", "SoundQuality", "Off"},
        {IDC_SOUND_QUALITY, 2, "Settings", "SoundQuality", "Low"},
        {IDC_SOUND_QUALITY, 3, "Settings", "SoundQuality", "High"},
        {IDC_EQUAL_SOUNDS, 1, "Settings", "SoundMaxSamples", "3"},
        {IDC_EQUAL_SOUNDS, 2, "Settings", "SoundMaxSamples", "4"},
        {IDC_SHADOWS, -1, "Grafics", "Shadows", "Yes"},         {IDC_REFLEXIONS, -1, "Grafics", "Reflexions", "Yes"},
    };
    for (const CASE& c : cases) {
        kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
        f.open();
        ASSERT_TRUE(c.index < 0 ? f.click(c.id) : f.choose(c.id, c.index));
        ASSERT_TRUE(f.click(IDC_APPLY));
        EXPECT_STREQ(FILE_INI("Game.ini").get_string(c.section, c.key, "missing"), c.value)
            << c.key << " for control " << c.id << " entry " << c.index;
    }
}

TEST_F(SettingsDialog, AnUnknownWidthIsSavedAsTheLargestModeAndOtherLinesStay)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, "; mine\r\n[StartUp]\r\nFirstStart=No\r\n[Grafics]\r\nXres=1152\r\n");
    f.open();
    ASSERT_TRUE(f.click(IDC_APPLY));
    FILE_INI ini("Game.ini");
    EXPECT_EQ(ini.get_int("Grafics", "XRes", 0), 1280);
    EXPECT_EQ(ini.get_int("Grafics", "YRes", 0), 1024);
    EXPECT_EQ(f.game_ini().rfind("; mine\r\n[StartUp]\r\nFirstStart=No\r\n[Grafics]\r\nXres=1280\r\n", 0), 0u)
        << f.game_ini();
}

TEST_F(SettingsDialog, ACombinationWithNoSelectionIsSavedAsItsOtherValue)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    MAINDIALOG* d = f.open();
    for (WIN_COMBOBOX* c : {&d->video_mode, &d->antialiasing, &d->sound_quality, &d->equal_sounds}) {
        c->set_cur_sel(-1);
        ASSERT_EQ(c->get_cur_sel(), -1);
    }
    d->save_settings();
    FILE_INI ini("Game.ini");
    EXPECT_EQ(ini.get_int("Grafics", "XRes", 0), 1280);
    EXPECT_EQ(ini.get_int("Grafics", "YRes", 0), 1024);
    EXPECT_EQ(ini.get_int("Grafics", "Multisampling", 0), 4);
    EXPECT_STREQ(ini.get_string("Settings", "SoundQuality", ""), "High");
    EXPECT_EQ(ini.get_int("Settings", "SoundMaxSamples", 0), 4);
}

TEST_F(SettingsDialog, EachPresetSetsItsValuesAndStaysChosen)
{
    // From a state that matches no preset, hardware mixing on.
    const char* mixed = "[Grafics]\nXRes=1024\nMultisampling=3\n[Settings]\nSoundQuality=Off\nSoundMaxSamples=3\n"
                        "SoundHWMixing=Yes\n";
    struct CASE {
        int preset;
        SHOWN shown;
    } cases[] = {
        {MAINDIALOG::PRESET_DEFAULT, {3, 0, 1, 1, 1, 1, 0, 0}},
        {MAINDIALOG::PRESET_NICE, {3, 3, 3, 2, 1, 1, 0, 1}},
        {MAINDIALOG::PRESET_FAST, {1, 0, 1, 0, 0, 0, 0, 2}},
    };
    for (const CASE& c : cases) {
        kt_test::LAUNCHER_FIXTURE f(&fake, mixed);
        f.open();
        ASSERT_EQ(f.shown().preset, MAINDIALOG::PRESET_USER);
        ASSERT_TRUE(f.choose(IDC_PRESETS, c.preset));
        EXPECT_EQ(f.shown(), c.shown) << "preset " << c.preset;
        EXPECT_FALSE(f.has_game_ini() && f.game_ini() != mixed) << "a preset is not saved by itself";
    }
}

TEST_F(SettingsDialog, BenutzerChangesNoControl)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    f.open();
    SHOWN before = f.shown();
    ASSERT_EQ(before.preset, MAINDIALOG::PRESET_FAST);
    ASSERT_TRUE(f.choose(IDC_PRESETS, MAINDIALOG::PRESET_USER));
    before.preset = MAINDIALOG::PRESET_USER;
    EXPECT_EQ(f.shown(), before);
}

TEST_F(SettingsDialog, TheSchnellValuesChosenOneByOneSwitchThePresetToSchnell)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    f.open();
    ASSERT_TRUE(f.choose(IDC_PRESETS, MAINDIALOG::PRESET_NICE));
    struct STEP {
        int id;
        int index;  // -1: click the box
        int preset_after;
    } steps[] = {
        {IDC_VIDEO_MODE, 1, 3}, {IDC_ANTIALIASING, 0, 3}, {IDC_SOUND_QUALITY, 1, 3},
        {IDC_EQUAL_SOUNDS, 0, 3}, {IDC_SHADOWS, -1, 3},   {IDC_REFLEXIONS, -1, 2},
        {IDC_REFLEXIONS, -1, 3},  {IDC_REFLEXIONS, -1, 2},
    };
    for (const STEP& s : steps) {
        ASSERT_TRUE(s.index < 0 ? f.click(s.id) : f.choose(s.id, s.index));
        EXPECT_EQ(f.shown().preset, s.preset_after) << "after control " << s.id;
    }
    EXPECT_EQ(f.shown(), (SHOWN{1, 0, 1, 0, 0, 0, 0, 2}));
}

TEST_F(SettingsDialog, LeavingWithoutSavingLeavesGameIniByteForByte)
{
    const std::string original = "; hand-made\r\n[Grafics]\r\nXRes=1024\r\nShadows=Yes\r\n\r\n[Other]\r\nA = b \r\n";
    struct CASE {
        const char* name;
        bool with_file;
        std::function<bool(kt_test::LAUNCHER_FIXTURE&)> leave;
    } cases[] = {
        {"Escape", true, [&](auto& f) { return fake.drive_key(f.dialog->get_hwnd(), VK_ESCAPE); }},
        {"the close box", true, [&](auto& f) { return fake.drive_close(f.dialog->get_hwnd()); }},
        {"Abbrechen", true, [&](auto& f) { return f.click(IDC_CANCEL); }},
        {"Escape with no file", false, [&](auto& f) { return fake.drive_key(f.dialog->get_hwnd(), VK_ESCAPE); }},
    };
    for (const CASE& c : cases) {
        kt_test::LAUNCHER_FIXTURE f(&fake, c.with_file ? original.c_str() : nullptr);
        f.open();
        ASSERT_TRUE(f.choose(IDC_VIDEO_MODE, 0));
        ASSERT_TRUE(f.click(IDC_REFLEXIONS));
        ASSERT_TRUE(f.choose(IDC_PRESETS, MAINDIALOG::PRESET_NICE));
        ASSERT_EQ(f.dialog->get_state(), -1);
        ASSERT_TRUE(c.leave(f)) << c.name;
        EXPECT_EQ(f.dialog->get_state(), 0) << c.name;
        if (c.with_file) {
            EXPECT_EQ(f.game_ini(), original) << c.name;
        } else {
            EXPECT_FALSE(f.has_game_ini()) << c.name;
        }
    }
}

TEST_F(SettingsDialog, EnterClicksOnlyAFocusedPushButton)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    MAINDIALOG* d = f.open();
    HWND h = d->get_hwnd();
    d->shadows.set_focus();
    EXPECT_FALSE(fake.drive_key(h, VK_RETURN));
    EXPECT_EQ(d->shadows.get_check(), BST_UNCHECKED);
    EXPECT_EQ(d->get_state(), -1);
    EXPECT_FALSE(f.has_game_ini());
    d->apply_button.set_focus();
    EXPECT_TRUE(fake.drive_key(h, VK_RETURN));
    EXPECT_TRUE(f.has_game_ini());
    EXPECT_EQ(d->get_state(), -1);
}

TEST_F(SettingsDialog, TheDialogIsCentredAndMovedUpButNeverPastTheTopLeft)
{
    struct CASE {
        int desktop_w, desktop_h;
        RECT window;
    } cases[] = {
        {1280, 1024, {322, 202, 322 + 636, 202 + 419}},
        {800, 600, {82, 0, 82 + 636, 419}},
        {600, 400, {0, 0, 636, 419}},
    };
    for (const CASE& c : cases) {
        fake.set_desktop(c.desktop_w, c.desktop_h);
        kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
        MAINDIALOG* d = f.open();
        RECT r;
        d->get_window_rect(&r);
        EXPECT_EQ(r.left, c.window.left) << c.desktop_w;
        EXPECT_EQ(r.top, c.window.top) << c.desktop_w;
        EXPECT_EQ(r.right, c.window.right) << c.desktop_w;
        EXPECT_EQ(r.bottom, c.window.bottom) << c.desktop_w;
        EXPECT_TRUE(fake.is_visible(d->get_hwnd()));
    }
}

TEST_F(SettingsDialog, TheBannerIsStretchedOverTheWholePictureFrameOnEveryPaint)
{
    {
        kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
        MAINDIALOG* d = f.open();
        fake.paint(d->get_hwnd());
        fake.paint(d->get_hwnd());
        ASSERT_EQ(fake.get_stretches().size(), 2u);
        const auto& s = fake.get_stretches().back();
        EXPECT_EQ(s.item, f.item(IDC_PICTURE));
        EXPECT_EQ(s.bitmap_width, 600);
        EXPECT_EQ(s.bitmap_height, 150);
        EXPECT_TRUE(s.while_painting);
        EXPECT_EQ(s.src.right, 600);
        EXPECT_EQ(s.src.bottom, 150);
        // The frame is 403 by 102 dialog units.
        EXPECT_EQ(s.dst.left, 0);
        EXPECT_EQ(s.dst.top, 0);
        EXPECT_EQ(s.dst.right, 605);
        EXPECT_EQ(s.dst.bottom, 166);
        EXPECT_EQ(fake.get_live_bitmaps(), 1);
    }
    EXPECT_EQ(fake.get_live_bitmaps(), 0) << "the dialog deletes its banner";
}

TEST_F(SettingsDialog, StarteKorvantideSavesThenStartsTheGameAndCloses)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    // A stand-in game that records the settings it finds.
    kt_test::write_file(f.folder + "/Korvantide", "#!/bin/sh\ncat Game.ini > started.tmp && mv started.tmp started.txt\n");
    ASSERT_EQ(::chmod((f.folder + "/Korvantide").c_str(), 0755), 0);
    fake.queue_step([&] { fake.drive_choose(fake.get_item(fake.get_last_dialog(), IDC_VIDEO_MODE), 0); });
    fake.queue_step([&] { fake.drive_click(fake.get_item(fake.get_last_dialog(), IDC_START)); });
    fake.queue_step([] { ADD_FAILURE() << "the dialog runs on after the game was started"; });

    EXPECT_EQ(launcher_win_main(nullptr), 0);
    EXPECT_EQ(fake.get_last_dialog(), nullptr) << "the dialog is destroyed";
    EXPECT_EQ(fake.get_program_icon().width, ICON_SIZE);

    std::string seen;
    for (int i = 0; i < 500 && seen.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = kt_test::read_file(f.folder + "/started.txt");
    }
    EXPECT_NE(seen.find("XRes=640"), std::string::npos) << "the game found: " << seen;
    EXPECT_EQ(seen, f.game_ini());
}

TEST_F(SettingsDialog, ADialogThatCannotBeMadeIsReportedAndTheLauncherEnds)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    std::vector<std::pair<std::string, std::string>> boxes;
    set_message_box_sink([&](const char* text, const char* caption) { boxes.emplace_back(text, caption); });
    fake.fail_next_create("no display here");
    fake.queue_step([] { ADD_FAILURE() << "the loop ran without a dialog"; });
    EXPECT_EQ(launcher_win_main(nullptr), 0);
    set_message_box_sink(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, "no display here");
    EXPECT_EQ(boxes[0].second, "Error");
    EXPECT_FALSE(f.has_game_ini());
}

TEST_F(SettingsDialog, AWrapperOfAMissingControlDoesNothing)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    MAINDIALOG* d = f.open();
    WIN_COMBOBOX combo;
    WIN_CHECKBOX box;
    WIN_BUTTON button;
    combo.attach(d, 4711);
    box.attach(d, 4712);
    button.attach(d, 4713);
    EXPECT_EQ(combo.get_hwnd(), nullptr);
    combo.add_string("x");
    combo.set_cur_sel(0);
    EXPECT_EQ(combo.get_cur_sel(), -1);
    EXPECT_EQ(combo.get_count(), -1);
    EXPECT_STREQ(combo.get_cur_text(), "");
    box.set_check(1);
    EXPECT_EQ(box.get_check(), 0);
    button.set_image(IDB_BANNER);
    EXPECT_FALSE(button.is_pushed());
    EXPECT_FALSE(combo.is_sel_changed(MAKEWPARAM(4711, CBN_SELCHANGE), reinterpret_cast<LPARAM>(f.item(IDC_PRESETS))));
    EXPECT_FALSE(button.is_clicked(MAKEWPARAM(IDC_APPLY, BN_CLICKED), reinterpret_cast<LPARAM>(f.item(IDC_APPLY))));
    EXPECT_EQ(fake.get_live_bitmaps(), 1) << "only the banner; the image for nothing is deleted again";
    // The dialog still works.
    EXPECT_TRUE(f.click(IDC_APPLY));
    EXPECT_TRUE(f.has_game_ini());
}

TEST_F(SettingsDialog, LiveDialogsAreListedNewestFirstAndLeaveTheListWhenDestroyed)
{
    kt_test::LAUNCHER_FIXTURE f(&fake, nullptr);
    auto first = std::make_unique<MAINDIALOG>();
    auto second = std::make_unique<MAINDIALOG>();
    first->create(IDD_OPTIONS, nullptr);
    second->create(IDD_OPTIONS, first.get());
    LIST<WIN_DIALOG*>& dialogs = WIN_DIALOG::get_dialogs();
    ASSERT_EQ(dialogs.get_count(), 2);
    dialogs.reset_iterator();
    EXPECT_EQ(dialogs.get_next(), second.get());
    EXPECT_EQ(dialogs.get_next(), first.get());

    MSG for_second = {second->apply_button.get_hwnd(), WM_COMMAND, 0, 0, 0, {}};
    MSG for_none = {reinterpret_cast<HWND>(uintptr_t(1)), WM_COMMAND, 0, 0, 0, {}};
    EXPECT_TRUE(WIN_DIALOG::is_any_dialog_message(&for_second));
    EXPECT_FALSE(first->is_dialog_message(&for_second));
    EXPECT_FALSE(WIN_DIALOG::is_any_dialog_message(&for_none));

    second.reset();
    EXPECT_EQ(dialogs.get_count(), 1);
    EXPECT_FALSE(WIN_DIALOG::is_any_dialog_message(&for_second));
    first.reset();
    EXPECT_EQ(dialogs.get_count(), 0);
    EXPECT_EQ(fake.get_last_dialog(), nullptr);
}

TEST_F(SettingsDialog, AFolderTooLongForTheSettingsPathIsRefusedWithABoxAndNoFileIsTouched)
{
    const std::string log = kt_test::make_temp_folder("launcher_long_log") + "/LogFile.TxT";
    LOGFILE::redirect_for_tests(log.c_str());
    constexpr const char* BEFORE = "[Grafics]\nXRes=1024\n[Sound]\nMusicVolume=70\n";
    // "<folder>\Game.ini" fits 255 characters up to a folder of 246.
    const struct {
        size_t length;
        bool edits;
    } cases[] = {{200, true}, {246, true}, {247, false}, {259, false}};
    for (const auto& c : cases) {
        const std::string folder = kt_test::make_temp_folder_of_length("launcher_long", c.length);
        ASSERT_EQ(folder.size(), c.length);
        const std::string parent = folder.substr(0, folder.rfind('/'));
        kt_test::write_file(folder + "/Game.ini", BEFORE);
        const std::set<std::string> beside = kt_test::folder_entries(parent);
        std::vector<std::pair<std::string, std::string>> boxes;
        set_message_box_sink([&](const char* text, const char* caption) { boxes.emplace_back(text, caption); });
        {
            kt_test::SCOPED_CWD cwd(folder);
            platform::DIALOG_FAKE layer;
            platform::set_dialog_backend(&layer);
            layer.queue_step([&] { layer.drive_choose(layer.get_item(layer.get_last_dialog(), IDC_VIDEO_MODE), 0); });
            layer.queue_step([&] { layer.drive_click(layer.get_item(layer.get_last_dialog(), IDC_APPLY)); });
            layer.queue_step([&] { layer.drive_click(layer.get_item(layer.get_last_dialog(), IDC_CANCEL)); });
            EXPECT_EQ(launcher_win_main(nullptr), 0);
            platform::set_dialog_backend(nullptr);
        }
        set_message_box_sink(nullptr);
        EXPECT_EQ(kt_test::folder_entries(parent), beside) << c.length;
        EXPECT_EQ(kt_test::folder_entries(folder), std::set<std::string>{"Game.ini"}) << c.length;
        if (c.edits) {
            EXPECT_TRUE(boxes.empty()) << c.length;
            EXPECT_EQ(kt_test::read_file(folder + "/Game.ini"),
                      "[Grafics]\nXRes=640\nYRes=480\nMultisampling=0\nShadows=No\nReflexions=No\n[Sound]\n"
                      "MusicVolume=70\n[Settings]\nSoundQuality=Basic\nSoundMaxSamples=2\nSoundHWMixing=No\n")
                << c.length;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.length;
            EXPECT_NE(boxes[0].first.find("cannot be changed in the folder " + folder + ": its path is too long"),
                      std::string::npos)
                << boxes[0].first;
            EXPECT_EQ(kt_test::read_file(folder + "/Game.ini"), BEFORE) << c.length;
        }
    }
}
