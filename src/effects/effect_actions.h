#pragma once
// Four small actions that attach an effect to their owner and follow its world
// matrix:
//   AC_TEXTURE_ANIM  a sprite-sheet quad whose frame advances each time its
//                    timed trigger fires; triggered, it plays the sheet once and
//                    hides. The menus derive a variant that runs on real time.
//   AC_BBOX          an oriented box drawn as coloured edges around the owner;
//                    one read from a file is never drawn (a debug aid of code).
//   AC_LENSFLARE     a lens flare at a point of the owner, drawn while the
//                    camera looks toward it.
//   AC_SHADOW_CASTER a shadow light that moves with the owner and registers with
//                    the stencil shadow manager every frame (refused while the
//                    manager is off, as it is in the game).
// The first three draw through a render job of their own, queued while the
// owner updates them and drawn in that frame's pass: the owner keeps the action
// alive until then. Main thread only.
//
// Entries in an action list, after "Action=" keyword and "ID=" id:
//   AC_TEXTURE_ANIM   Trigger= kind values, then the texture-animation block
//   AC_BBOX           the box block (local values), ShowBB= Yes|No
//   AC_LENSFLARE      the lens-flare block, its light position the local one
//   AC_SHADOW_CASTER  Data= position range flag, the position the local one
#include "effects/action.h"
#include "effects/lens_flare.h"
#include "effects/texture_anim.h"
#include "graphics/render_list.h"
#include "graphics/shadow_registry.h"
#include "motion/geometry.h"
#include "motion/trigger.h"

namespace ACTION {

// A render job that draws its action.
template <class OWNER>
class ACTION_JOB : public RENDER_LIST::RENDER_JOB {
public:
    ACTION_JOB(OWNER* owner, float depth_, int layer_) : owner_(owner)
    {
        depth = depth_;
        transparent = TRUE;
        layer = layer_;
    }
    void render() override { owner_->draw(); }

private:
    OWNER* owner_;
};

class AC_TEXTURE_ANIM : public AC_LOOP_BASE {
public:
    AC_TEXTURE_ANIM() : job_(this, 0.0f, 0) {}
    ~AC_TEXTURE_ANIM() override;

    // An unknown trigger kind leaves the action without a trigger (logged): it
    // loads, draws and saves, but never advances its sheet.
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // Without a trigger, the line of one that never fires ("TRIG_TIMEDEXT" 0).
    void save(FILE_DESC* file, int flags) override;
    // The trigger armed and the first frame (nothing without a trigger).
    void start() override;
    // While active: the next frame each time the trigger fires (unless paused),
    // then the quad is queued; paused, it stays on its frame and is drawn.
    void update() override;
    // start, then one pass of the sheet, after which the action hides.
    BOOL trigger() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_TEXTURE_ANIM; }
    void set_paused(BOOL paused) override { paused_ = paused ? TRUE : FALSE; }
    BOOL is_paused() override { return paused_; }
    // The quad's place scales; its size stays.
    void scale(float s) override;

    // FALSE hides the action at once; TRUE shows it again from its frame.
    virtual void set_active(BOOL active) { active_ = active ? TRUE : FALSE; }

    BOOL is_active() const { return active_; }
    BOOL is_triggered() const { return triggered_; }
    // Null without one. The menus set its real-time flag after loading.
    TRIGGER::TRIG_BASE* get_trigger() { return trigger_; }
    OTHER_FX::TEX_ANIM* get_anim() { return &anim_; }
    RENDER_LIST::RENDER_JOB* get_render_job() { return &job_; }
    // The job's drawing: the quad by the owner's matrix.
    void draw();

private:
    TRIGGER::TRIG_BASE* trigger_ = nullptr;  // owned
    OTHER_FX::TEX_ANIM anim_;
    ACTION_JOB<AC_TEXTURE_ANIM> job_;
    BOOL paused_ = FALSE;
    BOOL active_ = TRUE;  // FALSE: nothing stepped or drawn
    BOOL triggered_ = FALSE;
};

class AC_BBOX : public AC_LOOP_BASE {
public:
    // The unit box, shown.
    AC_BBOX();

    // Whatever "ShowBB=" says, a loaded box is not shown.
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // The box follows the owner and is queued when shown.
    void update() override;
    // Shown, whatever this one's flag.
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_BBOX; }

    // The box's edges and faces in its debug colours.
    virtual void render_box();

    COLL::BBOX* get_box() { return &box_; }
    BOOL is_shown() const { return show_; }
    void set_shown(BOOL on) { show_ = on ? TRUE : FALSE; }
    RENDER_LIST::RENDER_JOB* get_render_job() { return &job_; }
    void draw() { render_box(); }

    static constexpr D3DCOLOR LINE_COLOUR = 0xC8FF6464;
    static constexpr D3DCOLOR FACE_COLOUR = 0x64FFFFFF;

private:
    ACTION_JOB<AC_BBOX> job_;
    COLL::BBOX box_{};
    BOOL show_ = TRUE;
};

class AC_LENSFLARE : public AC_LOOP_BASE {
public:
    // The flare draws over the scene: in front of everything of its layer.
    static constexpr float JOB_DEPTH = 0.01f;
    static constexpr int JOB_LAYER = 120;

    AC_LENSFLARE() : job_(this, JOB_DEPTH, JOB_LAYER) {}

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // The block with the local position as the light's.
    void save(FILE_DESC* file, int flags) override;
    // Unless paused: the light to the owner's point, queued while in view.
    void update() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_LENSFLARE; }
    void set_paused(BOOL paused) override { paused_ = paused ? TRUE : FALSE; }
    BOOL is_paused() override { return paused_; }

    virtual BOOL is_flare_visible() { return flare_.is_visible(); }

    OTHER_FX::LENSFLARE* get_flare() { return &flare_; }
    const D3DXVECTOR3* get_offset() const { return &offset_; }
    RENDER_LIST::RENDER_JOB* get_render_job() { return &job_; }
    void draw() { flare_.render(); }

private:
    OTHER_FX::LENSFLARE flare_;
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};  // in the owner's space
    ACTION_JOB<AC_LENSFLARE> job_;
    BOOL paused_ = FALSE;
};

class AC_SHADOW_CASTER : public AC_LOOP_BASE {
public:
    static constexpr float DEFAULT_RANGE = 1000.0f;

    AC_SHADOW_CASTER() { light_.range = DEFAULT_RANGE; }
    // The light leaves the shadow manager's list, which would otherwise keep it.
    ~AC_SHADOW_CASTER() override;

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    // The "Data=" line with the local position.
    void save(FILE_DESC* file, int flags) override;
    // Unless paused: the light to the owner's point and registered.
    void update() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_SHADOW_CASTER; }
    void set_paused(BOOL paused) override { paused_ = paused ? TRUE : FALSE; }
    BOOL is_paused() override { return paused_; }

    STENCIL_SHADOW_MANAGER::REG_LIGHT* get_light() { return &light_; }
    const D3DXVECTOR3* get_offset() const { return &offset_; }

private:
    BOOL paused_ = FALSE;
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};  // in the owner's space
    STENCIL_SHADOW_MANAGER::REG_LIGHT light_;
};

}  // namespace ACTION
