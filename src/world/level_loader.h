#pragma once
// The loading screen every level is loaded behind. LEVEL::run builds a loader
// on its stack and drops it at once: the constructor shows the screen, loads
// the level (LEVEL::load) on the main thread with redraws between loaded
// objects, or on a worker thread while the main thread keeps drawing, and waits
// for the briefing and the minimum display time; the destructor writes the
// number of loaded files back for the next progress bar, exports the loaded
// assets when asked, and marks loading as finished.
//
// The level folder's files, all optional: "LevelLoader.Dsc" (the "Bg_"
// background objects and the collection "Loading" with "LoadingBar",
// "MARK_EndLoad" and "MARK_Line0" to "MARK_Line2"), "LevelLoader.txt" (the
// loader's events, then [Settings]) and "Briefing.txt" (three quoted lines).
// Without "LevelLoader.Dsc" the screen is black and the settings keep their
// defaults; the 3 s lead-in of a main-thread load still runs.
//
// Main thread, except load_thread (the worker), which reads only the game time.
#include <atomic>

#include "effects/sound_manager.h"
#include "foundation/names.h"
#include "graphics/bgobj_manager.h"
#include "graphics/obj3d_base.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"
#include "world/event_manager.h"

class FONT3D;
class OBJ_COLLECTION;

class LEVEL_LOADER {
public:
    static constexpr float LEAD_IN_SECONDS = 3.0f;
    static constexpr int BRIEFING_LINES = 3;
    static constexpr int LINE_LENGTH = 256;  // characters of a line, its end included
    static constexpr int FOLDER_LENGTH = 256;
    static constexpr unsigned char CURSOR_GLYPH = 0xF5;

    // 0 at program start and from the start of a loader's constructor until its
    // destructor (threaded: until the worker is done); read by the
    // camera mover, the input handler and the flip-texture event.
    static inline std::atomic<BOOL> loading_finished{FALSE};
    // The loader that runs, else null.
    static inline LEVEL_LOADER* current = nullptr;
    // Percent of the expected files loaded so far; 0 at the start of each load.
    static inline float progress = 0.0f;
    // Seconds the screen stays at least; kept from level to level when a
    // level's settings are not read.
    static inline float min_display_time = 0.0f;

    // Tests: the worker thread fails to start, so the level loads on the main thread.
    static inline bool fail_thread_start_for_tests = false;
    // Tests and fuzzing: no export, whatever the settings say.
    static inline bool skip_export_for_tests = false;
    // A longer minimum display time from a settings file is cut to this.
    static constexpr float MAX_DISPLAY_SECONDS = 30.0f;

    class MYLOADCALLBACK : public OBJ3D_BASE::LOAD_CALLBACK {
    public:
        explicit MYLOADCALLBACK(LEVEL_LOADER* loader) : loader_(loader) {}
        void on_load(const char* id) override { loader_->on_file_loaded(id); }

    private:
        LEVEL_LOADER* loader_;
    };

    // Types three lines at their markers one character at a time.
    class BRIEFING {
    public:
        enum STATE { IDLE = 0, TYPING = 1, LINE_PAUSE = 2, FINAL_PAUSE = 3, FINISHED = 4, NOTHING = 5 };
        static constexpr float STEP_SECONDS = 0.0625f;
        static constexpr float LINE_PAUSE_SECONDS = 1.0f;
        static constexpr float FINAL_PAUSE_SECONDS = 2.0f;
        static constexpr float BLINK_SECONDS = 0.25f;
        static constexpr float TEXT_SIZE = 0.2f;

        struct LINE {
            OBJ3D_BASE* marker = nullptr;  // not owned
            int typed = 0;
            char text[LINE_LENGTH] = "";
        };

        BRIEFING() = default;
        BRIEFING(const BRIEFING&) = delete;
        BRIEFING& operator=(const BRIEFING&) = delete;
        virtual ~BRIEFING() = default;

        // The font, "Briefing.txt", the typing sound and the markers; nothing
        // without a scene. A missing file or marker is logged once.
        void load(OBJ_COLLECTION* scene);
        void start();
        void update();
        void draw();
        BOOL is_done() const { return state_ == FINISHED || state_ == NOTHING; }

        int get_state() const { return state_; }
        int get_current_line() const { return current_line_; }
        const LINE* get_line(int i) const { return &lines_[i]; }
        BOOL is_cursor_visible() const { return cursor_visible_; }
        // The text draw gives line i (typed part and cursor); empty for none.
        void get_drawn_text(int i, char* out, int size) const;

    private:
        void next_line(float now);

        LINE lines_[BRIEFING_LINES];
        int current_line_ = 0;
        FONT3D* font_ = nullptr;
        SOUND_MNGR::SND_2DSETTINGS sound_;
        float next_step_time_ = 0.0f;
        float next_blink_time_ = 0.0f;
        BOOL cursor_visible_ = TRUE;
        int state_ = IDLE;
    };

    LEVEL_LOADER();
    virtual ~LEVEL_LOADER();
    LEVEL_LOADER(const LEVEL_LOADER&) = delete;
    LEVEL_LOADER& operator=(const LEVEL_LOADER&) = delete;

    // True on the worker of a threaded load.
    static BOOL is_loading_thread() { return on_worker_ ? TRUE : FALSE; }
    static OBJ_COLLECTION* get_loading_scene() { return current ? current->scene_ : nullptr; }
    // Counts one loaded object; on every N-th call redraws the screen.
    void on_file_loaded(const char* id);
    // Meshes plus textures in their caches.
    static int get_loaded_file_count();
    // FALSE for a quit message, a close request or the key-up of Escape (each
    // translated, not dispatched); every other message is dispatched. TRUE when
    // none is left.
    static BOOL pump_messages();

    BRIEFING* get_briefing() { return &briefing_; }
    int get_expected_files() const { return expected_files_; }
    BOOL is_threaded() const { return threaded_; }
    int get_redraw_interval() const { return redraw_interval_; }
    const char* get_export_folder() const { return export_folder_; }
    // Redraws of the screen (updates, renders and presents) since construction.
    int get_redraw_count() const { return redraws_; }

private:
    void load_screen();
    void load_settings();
    void start_screen();
    void load_on_main_thread();
    // FALSE when the worker could not be started (nothing was loaded then).
    BOOL run_threaded();
    void update_screen();
    void update_bar();
    void render_screen();
    void draw_progress();
    void redraw(BOOL with_progress);
    void export_assets();
    void write_expected_files();

    static inline thread_local bool on_worker_ = false;

    EVENT_MNGR events_;
    EVENT_MNGR::HOLDER start_holder_;
    BGOBJ_MANAGER background_;
    MYLOADCALLBACK callback_{this};
    BRIEFING briefing_;
    int expected_files_ = 0;
    BOOL threaded_ = FALSE;
    char export_folder_[FOLDER_LENGTH] = "none";
    int redraw_interval_ = 1;
    int redraw_counter_ = 0;
    OBJ_COLLECTION* scene_ = nullptr;  // owned
    OBJ3D_BASE* bar_ = nullptr;        // not owned
    OBJ3D_BASE* end_marker_ = nullptr; // not owned
    D3DXVECTOR3 bar_start_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 bar_travel_{0.0f, 0.0f, 0.0f};
    BOOL settings_read_ = FALSE;
    int redraws_ = 0;
};
