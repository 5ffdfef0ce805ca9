// The settings dialog with the real widgets on a private X server.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>
#include <cstdlib>
#include <thread>

#include "launcher_fixture.h"
#include "platform/gtk_dialog.h"

namespace {

using kt_test::SHOWN;

class GtkDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(kt_test::ensure_display());
        ::setenv("GDK_BACKEND", "x11", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus on the private server
    }
    platform::DIALOG_BACKEND* gtk() { return platform::gtk_dialog_backend(); }
};

// Counts the commands that reach the dialog.
class COUNTING_DIALOG : public MAINDIALOG {
public:
    void on_command(WPARAM w, LPARAM l) override
    {
        ++commands;
        MAINDIALOG::on_command(w, l);
    }
    int commands = 0;
};

bool intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string text_of(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

}  // namespace

TEST_F(GtkDialog, TheDialogShowsTheBannerAndEveryControlInItsRectangle)
{
    kt_test::LAUNCHER_FIXTURE f(gtk(), nullptr, "gtk_shot");
    MAINDIALOG* d = f.open();
    ASSERT_NE(d->get_hwnd(), nullptr);
    const platform::DIALOG_TEMPLATE* tpl = find_dialog_template(IDD_OPTIONS);

    platform::IMAGE shot;
    ASSERT_TRUE(gtk()->capture(d->get_hwnd(), &shot));
    EXPECT_EQ(shot.width, 636);
    EXPECT_EQ(shot.height, 419);
    platform::write_png_image((f.folder + "/dialog.png").c_str(), shot);
    if (const char* keep = std::getenv("KT_KEEP_SHOT")) {
        platform::write_png_image(keep, shot);
    }

    // The banner fills the picture frame: many colours, none of the dialog's grey.
    RECT frame = platform::control_rect_pixels(tpl->controls[16]);
    std::set<uint32_t> colours;
    for (int y = frame.top + 2; y < frame.bottom - 2; y += 3) {
        for (int x = frame.left + 2; x < frame.right - 2; x += 3) {
            colours.insert(shot.at(x, y) & 0xFFFFFF);
        }
    }
    EXPECT_GT(colours.size(), 50u);
    EXPECT_EQ(colours.count(shot.at(3, 3) & 0xFFFFFF), 0u) << "the background shows through the banner";

    std::vector<platform::CONTROL_LAYOUT> layout(static_cast<size_t>(tpl->control_count));
    for (int i = 0; i < tpl->control_count; ++i) {
        ASSERT_TRUE(gtk()->get_layout(d->get_hwnd(), i, &layout[static_cast<size_t>(i)]));
    }
    for (int i = 0; i < tpl->control_count; ++i) {
        const platform::DIALOG_CONTROL& c = tpl->controls[i];
        const platform::CONTROL_LAYOUT& l = layout[static_cast<size_t>(i)];
        RECT wanted = platform::dialog_units_to_pixels(c.x, c.y, c.width, c.height);
        RECT slack = {wanted.left - 1, wanted.top - 1, wanted.right + 1, wanted.bottom + 1};
        const char* what = c.text && *c.text ? c.text : "control";
        EXPECT_TRUE(inside(l.placed, slack)) << what << " lies at " << text_of(l.placed) << ", not in " << text_of(wanted);
        EXPECT_EQ(l.placed.left, wanted.left) << what;
        EXPECT_EQ(l.placed.top, wanted.top) << what;
        // The label's text, at its natural size, runs into no other control.
        if (c.kind == platform::DIALOG_CONTROL_KIND::LABEL) {
            RECT text = {l.placed.left, l.placed.top, l.placed.left + l.natural_width, l.placed.top + l.natural_height};
            for (int j = 0; j < tpl->control_count; ++j) {
                if (j != i && tpl->controls[j].kind != platform::DIALOG_CONTROL_KIND::GROUP_BOX) {
                    EXPECT_FALSE(intersects(text, layout[static_cast<size_t>(j)].placed))
                        << c.text << " at its natural size " << text_of(text) << " runs into control " << j;
                }
            }
        }
        // Controls never overlap, the group boxes around them aside.
        for (int j = i + 1; j < tpl->control_count; ++j) {
            if (c.kind != platform::DIALOG_CONTROL_KIND::GROUP_BOX &&
                tpl->controls[j].kind != platform::DIALOG_CONTROL_KIND::GROUP_BOX) {
                EXPECT_FALSE(intersects(l.placed, layout[static_cast<size_t>(j)].placed))
                    << what << " overlaps control " << j;
            }
        }
        // Something is drawn in every button and check box.
        if (c.kind == platform::DIALOG_CONTROL_KIND::PUSH_BUTTON || c.kind == platform::DIALOG_CONTROL_KIND::CHECK_BOX) {
            std::set<uint32_t> inks;
            for (int y = l.placed.top; y < l.placed.bottom; ++y) {
                for (int x = l.placed.left; x < l.placed.right; ++x) {
                    inks.insert(shot.at(x, y) & 0xFFFFFF);
                }
            }
            EXPECT_GT(inks.size(), 3u) << what << " draws nothing";
        }
    }
}

TEST_F(GtkDialog, APresetShowsItsValuesWithoutRunningTheDetection)
{
    // Hardware mixing on: "Default" must switch it off too.
    kt_test::LAUNCHER_FIXTURE f(gtk(), "[Settings]\nSoundHWMixing=Yes\nSoundQuality=Off\n", "gtk_preset");
    auto* d = static_cast<COUNTING_DIALOG*>(f.open(new COUNTING_DIALOG));
    struct CASE {
        int preset;
        SHOWN shown;
    } cases[] = {
        {MAINDIALOG::PRESET_NICE, {3, 3, 3, 2, 1, 1, 0, 1}},
        {MAINDIALOG::PRESET_FAST, {1, 0, 1, 0, 0, 0, 0, 2}},
        {MAINDIALOG::PRESET_DEFAULT, {3, 0, 1, 1, 1, 1, 0, 0}},
    };
    for (const CASE& c : cases) {
        d->commands = 0;
        ASSERT_TRUE(f.choose(IDC_PRESETS, c.preset));
        EXPECT_EQ(d->commands, 1) << "setting the controls notified the dialog, preset " << c.preset;
        EXPECT_EQ(f.shown(), c.shown);
    }
}

TEST_F(GtkDialog, AClickOnACheckBoxRunsTheDetection)
{
    kt_test::LAUNCHER_FIXTURE f(gtk(), nullptr, "gtk_click");
    auto* d = static_cast<COUNTING_DIALOG*>(f.open(new COUNTING_DIALOG));
    ASSERT_EQ(f.shown().preset, MAINDIALOG::PRESET_FAST);
    ASSERT_TRUE(f.click(IDC_SHADOWS));
    EXPECT_EQ(d->shadows.get_check(), BST_CHECKED);
    EXPECT_EQ(f.shown().preset, MAINDIALOG::PRESET_USER);
    ASSERT_TRUE(f.click(IDC_SHADOWS));
    EXPECT_EQ(f.shown().preset, MAINDIALOG::PRESET_FAST);
    ASSERT_TRUE(f.choose(IDC_VIDEO_MODE, 0));
    EXPECT_EQ(f.shown().preset, MAINDIALOG::PRESET_USER);
    EXPECT_EQ(d->commands, 3);
    EXPECT_FALSE(f.click(IDC_HW_MIXING)) << "the disabled box takes no click";
    EXPECT_EQ(d->hw_mixing.get_check(), BST_UNCHECKED);
}

TEST_F(GtkDialog, EscapeAndTheCloseBoxLeaveWithoutSavingAndEnterClicksOnlyAFocusedButton)
{
    const std::string original = "[Grafics]\r\nXRes=640\r\n";
    struct CASE {
        const char* name;
        int focus;  // the control to focus first, 0 for none
        int key;    // 0: the close box
        int state_after;
        bool saved;
    } cases[] = {
        {"Escape", 0, VK_ESCAPE, 0, false},
        {"close box", 0, 0, 0, false},
        {"Enter on a check box", IDC_SHADOWS, VK_RETURN, -1, false},
        {"Enter on a combo box", IDC_VIDEO_MODE, VK_RETURN, -1, false},
        {"Enter on Übernehmen", IDC_APPLY, VK_RETURN, -1, true},
        {"Enter on Abbrechen", IDC_CANCEL, VK_RETURN, 0, false},
    };
    for (const CASE& c : cases) {
        kt_test::LAUNCHER_FIXTURE f(gtk(), original.c_str(), "gtk_keys");
        MAINDIALOG* d = f.open();
        HWND h = d->get_hwnd();
        ASSERT_TRUE(f.choose(IDC_VIDEO_MODE, 2));
        if (c.focus) {
            ASSERT_TRUE(gtk()->set_focus(f.item(c.focus)));
            ASSERT_EQ(gtk()->get_focus(h), f.item(c.focus)) << c.name;
        }
        ASSERT_TRUE(c.key ? gtk()->drive_key(h, c.key) : gtk()->drive_close(h)) << c.name;
        // A button pressed by key clicks at the latest when its press times out.
        for (int i = 0; i < 50 && c.saved && f.game_ini() == original; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gtk()->pump(false);
        }
        EXPECT_EQ(d->get_state(), c.state_after) << c.name;
        EXPECT_EQ(d->shadows.get_check(), BST_UNCHECKED) << c.name;
        EXPECT_EQ(f.game_ini() != original, c.saved) << c.name << ": " << f.game_ini();
    }
}

TEST_F(GtkDialog, SavingUnderAGermanLocaleWritesTheBytesOfTheCLocale)
{
    const char* before = "[Settings]\nSoundVolume=0.800000\n";
    if (const char* dir = std::getenv("KT_LOCALE_CHILD_DIR")) {
        // The child: GTK takes the locale from the environment.
        platform::set_dialog_backend(gtk());
        kt_test::SCOPED_CWD cwd(dir);
        {
            MAINDIALOG d;
            d.create(IDD_OPTIONS, nullptr);
            ASSERT_NE(d.get_hwnd(), nullptr);
            ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), std::getenv("LC_ALL"));
            char number[16];
            std::snprintf(number, sizeof number, "%.1f", 1.5);
            ASSERT_STREQ(number, std::strcmp(std::getenv("LC_ALL"), "C") ? "1,5" : "1.5");
            HWND h = d.get_hwnd();
            ASSERT_TRUE(gtk()->drive_choose(gtk()->get_item(h, IDC_VIDEO_MODE), 2));
            ASSERT_TRUE(gtk()->drive_choose(gtk()->get_item(h, IDC_ANTIALIASING), 2));
            ASSERT_TRUE(gtk()->drive_choose(gtk()->get_item(h, IDC_SOUND_QUALITY), 3));
            ASSERT_TRUE(gtk()->drive_click(gtk()->get_item(h, IDC_REFLEXIONS)));
            ASSERT_TRUE(gtk()->drive_click(gtk()->get_item(h, IDC_APPLY)));
        }
        platform::set_dialog_backend(nullptr);
        return;
    }
    std::string locales = kt_test::make_temp_folder("locales");
    std::string made = locales + "/de_DE.UTF-8";
    std::string command = "localedef -c -i de_DE -f UTF-8 '" + made + "' >/dev/null 2>&1";
    std::system(command.c_str());
    ASSERT_TRUE(std::filesystem::exists(made + "/LC_NUMERIC")) << "localedef made no locale in " << made;

    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string bytes[2];
    const char* names[2] = {"C", "de_DE.UTF-8"};
    for (int i = 0; i < 2; ++i) {
        std::string dir = kt_test::make_temp_folder("locale_run");
        kt_test::write_file(dir + "/Game.ini", before);
        std::string run = "LOCPATH='" + locales + "' LC_ALL=" + names[i] + " KT_LOCALE_CHILD_DIR='" + dir + "' '" +
                          self + "' --gtest_filter=GtkDialog.SavingUnderAGermanLocaleWritesTheBytesOfTheCLocale";
        int status = std::system((run + " >'" + dir + "/child.log' 2>&1").c_str());
        ASSERT_EQ(status, 0) << names[i] << ":\n" << kt_test::read_file(dir + "/child.log");
        bytes[i] = kt_test::read_file(dir + "/Game.ini");
    }
    EXPECT_NE(bytes[0].find("XRes=1024"), std::string::npos) << bytes[0];
    EXPECT_NE(bytes[0].find("SoundVolume=0.800000"), std::string::npos) << bytes[0];
    EXPECT_EQ(bytes[1], bytes[0]);
}

TEST_F(GtkDialog, TheOpenIdleDialogUsesUnderOnePercentOfACore)
{
    kt_test::LAUNCHER_FIXTURE f(gtk(), nullptr, "gtk_idle");
    MAINDIALOG* d = f.open();
    HWND h = d->get_hwnd();
    // The first drawing is done before the measurement starts.
    platform::IMAGE shot;
    ASSERT_TRUE(gtk()->capture(h, &shot));
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gtk()->pump(false);
    }
    auto cpu_seconds = [] {
        rusage u;
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        gtk()->post_command(h, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    double cpu0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    d->run();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = cpu_seconds() - cpu0;
    closer.join();
    std::printf("idle dialog: %.4f s of CPU in %.2f s (%.3f %% of a core)\n", cpu, wall, 100.0 * cpu / wall);
    EXPECT_EQ(d->get_state(), 0);
    EXPECT_GE(wall, 4.9);
    EXPECT_LT(cpu / wall, 0.01);
}
