#pragma once
// The flight-path interpolator: moves its owner along a SPLINE at speeds set at
// pivots along the path, turning it between the pivots' orientations with one
// of five easing shapes, optionally with its nose (z axis) along the path.
// Enemies, helicopters and the menu buttons fly on it, and the game derives
// kinds of its own from it.
//
// Block after "Interpolator= SPLINE_IP" (labels skipped unread on input):
//   Nose= Yes/No / PivotCount= p / p lines "Pivot=" x axis, y axis, z axis,
//   parameter, speed, blend word / then the spline block.
// A broken block (a count out of bounds, a missing pivot or point, a word where a
// number stands) loads nothing: such a path reports finished at once and saves
// as "NO_IP". Main thread only.
#include "foundation/buffers.h"
#include "foundation/list.h"
#include "motion/pos_interpolator.h"
#include "motion/spline.h"

namespace LIGHTS {
class DESC_READER;
}

namespace POS_INTERPOLATOR {

class SPLINE_IP : public POS_IP_BASE {
public:
    static constexpr int MAX_PIVOTS = 1024;

    // How the orientation (never the speed) is eased from a pivot to the next.
    enum BLEND { BLEND_LIN = 0, BLEND_SIN = 1, BLEND_COS = 2, BLEND_COSSIN = 3, BLEND_SINCOS = 4 };

    struct PIVOT {
        PIVOT() : orientation(0, 0, 0, 1) {}

        // "Pivot=" and its values. Axes that make no rotation give their
        // orientation normalised (identity when they are zero) and a log line.
        BOOL load(LIGHTS::DESC_READER* r);
        void save(FILE_DESC* f) const;
        void transform(const D3DXMATRIX* m);

        float speed = 0.0f;      // length units per second here
        float parameter = 0.0f;  // curve parameter t where the pivot sits
        D3DXQUATERNION orientation;
        int blend = BLEND_LIN;
    };

    // Told when a path passes the pivot `pivot_index`. Owned by whoever adds it,
    // who removes it before destroying it.
    class PIVOT_CALLBACK {
    public:
        virtual ~PIVOT_CALLBACK() = default;
        virtual void on_pivot() = 0;

        int pivot_index = 0;
        PIVOT_CALLBACK* next = nullptr;  // written by the callback list only
    };

    struct CURSOR {
        void reset();
        void step();

        SPLINE_IP* owner = nullptr;
        D3DXMATRIX* out = nullptr;  // what the next step writes
        float parameter = 0.0f;     // reached by the last step
        float distance = 0.0f;      // arc length since the start
        float speed = 0.0f;         // of the last step
        BOOL finished = FALSE;
    };

    SPLINE_IP();
    ~SPLINE_IP() override;

    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    // No pivot or fewer than 4 control points saves as "NO_IP".
    void save(FILE_DESC* file, int arg, BOOL header) override;
    // Not paused, the path from its start, the start placement into m.
    void reset(D3DXMATRIX* m) override;
    // True once the end was passed, and from then on until reset while the
    // path starts over.
    BOOL update(D3DXMATRIX* m) override;
    void transform(const D3DXMATRIX* t) override;
    // The frame of pivot 0 at control point 1 (the start of a Catmull-Rom path) lands on m.
    void place_at(const D3DXMATRIX* m) override;
    int get_type() const override { return KIND_SPLINE_IP; }
    POS_IP_BASE* clone() override;
    // Every pivot's speed changes by delta, never below 0.
    void change_speed(float delta) override;
    void set_paused(BOOL paused) override { paused_ = paused; }

    virtual void step_cursor(CURSOR* c);
    // Spline, pivots and nose flag; not the callbacks, cursor, paused flag or clock.
    virtual void copy_to(SPLINE_IP* dst);
    virtual void reverse();
    virtual void add_callback(PIVOT_CALLBACK* callback);
    // Whether it was there; it is not deleted.
    virtual BOOL remove_callback(PIVOT_CALLBACK* callback);

    // On: the path advances by the real frame time and keeps flying while the
    // game is paused (menu buttons). Off after construction.
    void set_real_time(BOOL on) { real_time_ = on; }
    BOOL is_real_time() const { return real_time_; }
    void set_nose(BOOL on) { nose_ = on; }
    BOOL get_nose() const { return nose_; }
    BOOL is_paused() const { return paused_; }

    SPLINE* get_spline() { return &spline_; }
    MEMBUFFER<PIVOT>* get_pivots() { return &pivots_; }
    const CURSOR* get_cursor() const { return &cursor_; }

    // Blend words "Sin", "Cos", "SinCos", "CosSin" in any case; any other is "Lin".
    static int parse_blend(const char* word);
    static const char* get_blend_name(int blend);
    // The fraction w in [0, 1] as the blend shapes it.
    static float shape_blend(int blend, float w);

protected:
    // next: the first pivot beyond t, or 0; prev: the one before it, cyclically.
    void find_pivots(float t, int* prev, int* next) const;
    void place_on_path(D3DXMATRIX* out, int a, int b, float w, float t) const;
    void fire_callbacks(int pivot_index);
    void clear_path();

    LIST<PIVOT_CALLBACK*> callbacks_;  // not owned
    MEMBUFFER<PIVOT> pivots_;
    SPLINE spline_;
    CURSOR cursor_;
    BOOL paused_ = FALSE;
    BOOL nose_ = FALSE;
    BOOL real_time_ = FALSE;
};

}  // namespace POS_INTERPOLATOR
