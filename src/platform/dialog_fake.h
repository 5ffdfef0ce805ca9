#pragma once
// The dialog layer of the tests: dialogs and controls in memory, with the same
// rules as the real toolkit (the user's changes notify, the program's do not;
// Enter clicks only a focused push button; disabled controls take no input).
// Controls lie at their template rectangles; a desktop of 1280 by 1024 unless a
// test gives another. run loops pump one queued step (or posted command) at a
// time; with nothing queued a waiting pump answers false, as no user is there.
// Main thread, except post_command.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

class DIALOG_FAKE : public DIALOG_BACKEND {
public:
    DIALOG_FAKE();
    ~DIALOG_FAKE() override;
    DIALOG_FAKE(const DIALOG_FAKE&) = delete;
    DIALOG_FAKE& operator=(const DIALOG_FAKE&) = delete;

    const char* last_error() const override { return last_error_.c_str(); }
    HWND create_dialog(const DIALOG_TEMPLATE* tpl, HWND owner, WNDPROC proc, LPARAM param) override;
    void destroy_dialog(HWND dialog) override;
    HWND get_item(HWND dialog, int id) override;
    bool owns(HWND dialog, HWND hwnd) override;
    void set_user_data(HWND hwnd, intptr_t data) override;
    intptr_t get_user_data(HWND hwnd) override;

    bool show(HWND hwnd, bool visible) override;
    bool is_visible(HWND hwnd) override;
    bool enable(HWND hwnd, bool enabled) override;
    bool is_enabled(HWND hwnd) override;
    bool set_text(HWND hwnd, const char* text) override;
    bool set_focus(HWND hwnd) override;
    HWND get_focus(HWND dialog) override;
    bool get_client_rect(HWND hwnd, RECT* out) override;
    bool get_window_rect(HWND hwnd, RECT* out) override;
    bool client_to_screen(HWND hwnd, POINT* p) override;
    bool set_window_pos(HWND hwnd, int x, int y, int w, int h, UINT flags) override;
    bool get_desktop_rect(RECT* out) override;

    int combo_add(HWND combo, const char* text) override;
    int combo_delete(HWND combo, int index) override;
    void combo_reset(HWND combo) override;
    int combo_count(HWND combo) override;
    int combo_get_sel(HWND combo) override;
    bool combo_set_sel(HWND combo, int index) override;
    int combo_find_exact(HWND combo, const char* text) override;
    int combo_get_text(HWND combo, int index, char* out, int size) override;

    int get_check(HWND box) override;
    bool set_check(HWND box, int state) override;
    int get_button_state(HWND button) override;
    bool set_button_state(HWND button, bool pushed) override;
    bool set_button_image(HWND button, HBITMAP bitmap) override;

    HBITMAP create_bitmap(const IMAGE& image) override;
    void delete_bitmap(HBITMAP bitmap) override;
    bool get_bitmap_size(HBITMAP bitmap, int* w, int* h) override;
    bool stretch_bitmap(HWND item, HBITMAP bitmap, const RECT* src, const RECT* dst) override;
    void set_program_icon(const IMAGE& icon) override;

    bool pump(bool wait) override;
    bool post_command(HWND dialog, WPARAM wparam, LPARAM lparam) override;

    bool drive_choose(HWND combo, int index) override;
    bool drive_click(HWND item) override;
    bool drive_key(HWND dialog, int vk) override;
    bool drive_close(HWND dialog) override;

    bool get_layout(HWND dialog, int index, CONTROL_LAYOUT* out) override;

    // Test controls.
    void set_desktop(int w, int h) { desktop_ = RECT{0, 0, w, h}; }
    // The next create_dialog fails with this reason.
    void fail_next_create(const char* reason);
    // The newest dialog still alive, null when none is.
    HWND get_last_dialog() const;
    // A step a waiting pump runs, in order, one per pump.
    void queue_step(std::function<void()> step);
    // Sends WM_PAINT to the dialog, as when its picture frame must be drawn.
    void paint(HWND dialog);

    // Read-outs.
    struct STRETCH {
        HWND item;
        int bitmap_width, bitmap_height;
        RECT src, dst;
        bool while_painting;
    };
    const std::vector<STRETCH>& get_stretches() const { return stretches_; }
    std::vector<std::string> get_entries(HWND combo);
    std::string get_text(HWND hwnd);
    const IMAGE& get_program_icon() const { return icon_; }
    int get_live_bitmaps() const { return static_cast<int>(bitmaps_.size()); }

private:
    struct NODE;
    NODE* find(HWND hwnd);
    NODE* find_kind(HWND hwnd, DIALOG_CONTROL_KIND kind);
    void send(NODE* dialog, UINT msg, WPARAM wparam, LPARAM lparam);
    void notify(NODE* item, WORD code);

    std::map<HWND, std::unique_ptr<NODE>> nodes_;
    std::map<HBITMAP, std::pair<int, int>> bitmaps_;
    uintptr_t next_handle_ = 0x10000;
    RECT desktop_ = {0, 0, 1280, 1024};
    std::string last_error_;
    std::string fail_reason_;
    HWND painting_ = nullptr;
    std::vector<STRETCH> stretches_;
    IMAGE icon_;
    std::deque<std::function<void()>> steps_;
    std::mutex posted_mutex_;
    struct POSTED {
        HWND dialog;
        WPARAM wparam;
        LPARAM lparam;
    };
    std::deque<POSTED> posted_;
};

}  // namespace platform
