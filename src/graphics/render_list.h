#pragma once
// The per-frame queue of everything a 3D pass draws. Objects, particles, fonts,
// actions and screens fill in their job's sort keys and queue it while they
// update; the owner of the pass then draws the queue in an order that suits the
// depth buffer and alpha blending, and the queue is left empty.
//
// The list never owns a job: each one lives in the object that queues it and
// must stay alive until the pass that draws or clears it. A job is drawn at
// most once per pass: queuing it again before the pass (an object updated twice
// in one frame, as while a menu runs over the paused game) leaves it where it
// is. Queuing is a push onto an intrusive list, so it never allocates; the sort
// table keeps 1024 places inside the list and grows past that once, keeping the
// larger block. Main thread only.
#include <cstdint>
#include <vector>

#include "foundation/container.h"
#include "foundation/list.h"
#include "platform/d3dx_types.h"

class RENDER_LIST {
public:
    class RENDER_JOB {
    public:
        // Called between the begin and end of the scene, with alpha blending and
        // alpha test already set for the job's group.
        virtual void render() = 0;

        // depth := the squared distance from the active camera (0 without one).
        void calc_depth(const D3DXVECTOR3* pos);

        float depth = 0.0f;        // squared distance from the camera
        BOOL transparent = FALSE;  // blended and alpha-tested when non-zero
        int layer = 0;             // lower layers draw first (the opaque pass ignores it)
        // Among transparent jobs of one layer whose depths differ by at most 1.0
        // in render(): lower first.
        int sub_order = 0;
        RENDER_JOB* next = nullptr;  // written by the list that holds the job

        // The pass of the list that holds the job, 0 for none; written by the
        // list. A copy of a job is a job of its own, queued in no pass.
        struct PASS_MARK {
            uint64_t pass = 0;
            PASS_MARK() = default;
            PASS_MARK(const PASS_MARK&) {}
            PASS_MARK& operator=(const PASS_MARK&) { return *this; }
        };
        PASS_MARK queued_in;

        // The list never deletes a job; the owner does.
        virtual ~RENDER_JOB() = default;
    };

    static RENDER_LIST* get_instance();

    RENDER_LIST();
    RENDER_LIST(const RENDER_LIST&) = delete;
    RENDER_LIST& operator=(const RENDER_LIST&) = delete;
    virtual ~RENDER_LIST();

    // At the head of the opaque or the transparent list by the job's flag; a
    // job queued already since the last clear stays where it is.
    void add_job(RENDER_JOB* job);
    // Opaque near to far with alpha off, then transparent by layer and far to
    // near with alpha on (switched on even when none is queued), then clear.
    void render();
    // Both kinds in one run: by layer, each layer's opaque jobs near to far
    // before its transparent ones far to near; the alpha states switch only where
    // the kind changes from one job to the next. Then clear.
    void render_sorted();
    // Forgets every queued job, deleting none.
    void clear();
    void render_opaque();
    void render_transparent();

    int get_opaque_count() const { return opaque_.get_count(); }
    int get_transparent_count() const { return transparent_.get_count(); }

    // Appends the list's jobs from its head on (newest first) to the sort table.
    void collect(LIST<RENDER_JOB*>* list, BOOL clear_table);
    LIST<RENDER_JOB*>* get_opaque_list() { return &opaque_; }
    LIST<RENDER_JOB*>* get_transparent_list() { return &transparent_; }
    CONTAINER_BASE<RENDER_JOB*>* get_table() { return &table_; }

    // Orders of the passes in C sort form on places of job pointers: negative
    // when *a draws first, 0 when either may.
    static int compare_opaque(RENDER_JOB* const* a, RENDER_JOB* const* b);
    static int compare_transparent(RENDER_JOB* const* a, RENDER_JOB* const* b);
    static int compare_sorted(RENDER_JOB* const* a, RENDER_JOB* const* b);
    // *current := !*current, then alpha blending and alpha test both := *current.
    static void toggle_alpha(BOOL* current);

private:
    struct KEYED_JOB;
    struct SORT_ENTRY;
    template <unsigned __int128 (*KEY)(const RENDER_JOB*)>
    void sort_table_by_key();
    template <class KEY_OF>
    void sort_table_packed(int index_bits, KEY_OF key_of);
    void sort_table_opaque();
    void sort_table_sorted();
    void sort_table_transparent();
    void draw_table();

    // Numbers every pass of every list apart, so a job's mark names one.
    static uint64_t new_pass();

    LIST<RENDER_JOB*> opaque_;
    LIST<RENDER_JOB*> transparent_;
    uint64_t pass_ = new_pass();  // the pass the queued jobs are marked with
    CONTAINER<RENDER_JOB*, 1024, 512> table_;
    // The sort's copies of the keys and its merge space, kept between frames.
    std::vector<uint64_t> packed_;
    std::vector<RENDER_JOB*> unsorted_;
    std::vector<KEYED_JOB> keyed_;
    std::vector<SORT_ENTRY> entries_;
    std::vector<SORT_ENTRY> scratch_;
};
