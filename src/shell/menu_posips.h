#pragma once
// The level's interpolators of menu objects, given to a menu's objects by its
// start hook: a button that presses in (108), a button that flies in along the
// reversed fly-out path, acts as a button at rest and flies out when the menu
// closes (109), a knob's range and step (110) and any object that flies in and
// out (111). Each binds only when attached to a menu (type 205) and registers
// for the menu's closing; the paths run on the real clock. Main thread only.
#include "motion/spline_ip.h"
#include "shell/menu_controls.h"
#include "world/level.h"
#include "world/level_posips.h"

// The common part of the kinds bound to a menu: the name, the menu, the
// object's rest matrix and the notify that hands the menu's close to `owner`.
class MENU_POSIP_BINDING {
public:
    template <class OWNER>
    class NOTIFY : public MENU_MNGR::MENU::NOTIFY {
    public:
        explicit NOTIFY(OWNER* owner) : owner_(owner) {}
        void on_menu_closing() override { owner_->on_closing(); }
        void on_menu_closed() override { owner_->reset_position(); }

    private:
        OWNER* owner_;
    };

    // The menu the actor is, or null (the kind then stays unbound).
    static MENU_MNGR::MENU* as_menu(OBJ3D_BASE* actor);
};

class LEVEL::MBUTTON_SIMPLE_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 108;
    MBUTTON_SIMPLE_IP() : notify_(this) {}
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    // The level's readers name it (the pool finds it by that name).
    const char* get_id() const override { return name_.c_str(); }
    void reset_position();
    void on_closing() {}
    MENU_MNGR::BUTTON* get_button() const { return button_; }

private:
    MENU_POSIP_BINDING::NOTIFY<MBUTTON_SIMPLE_IP> notify_;
    MENU_MNGR::MENU* menu_ = nullptr;
    MENU_MNGR::BUTTON* button_ = nullptr;
    D3DXMATRIX start_;
    MENU_MNGR::BUTTON_POS_IP spring_;
};

class LEVEL::MBUTTON_EXPLODE_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 109;
    enum STATE { FLYING_IN = 0, AT_REST = 1, FLYING_OUT = 2, DONE = 3 };
    MBUTTON_EXPLODE_IP();
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    void place_at(const D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    // The level's readers name it (the pool finds it by that name).
    const char* get_id() const override { return name_.c_str(); }
    void set_paused(BOOL paused) override { paused_ = paused; }
    void explode();
    void reset_position();
    void on_closing() { explode(); }
    int get_state() const { return state_; }
    MENU_MNGR::BUTTON* get_button() const { return button_; }
    POS_INTERPOLATOR::SPLINE_IP* get_fly_out() { return &fly_out_; }

private:
    MENU_POSIP_BINDING::NOTIFY<MBUTTON_EXPLODE_IP> notify_;
    MENU_MNGR::MENU* menu_ = nullptr;
    MENU_MNGR::BUTTON* button_ = nullptr;
    D3DXMATRIX start_;
    MENU_MNGR::BUTTON_POS_IP spring_;
    POS_INTERPOLATOR::SPLINE_IP fly_in_;
    POS_INTERPOLATOR::SPLINE_IP fly_out_;
    int state_ = DONE;
    BOOL paused_ = FALSE;
};

class LEVEL::MEXPLODE_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 111;
    MEXPLODE_IP();
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX* m) override;
    void place_at(const D3DXMATRIX* m) override;
    int get_type() const override { return TYPE; }
    // The level's readers name it (the pool finds it by that name).
    const char* get_id() const override { return name_.c_str(); }
    void explode();
    void reset_position();
    void on_closing() { explode(); }
    int get_state() const { return state_; }

private:
    MENU_POSIP_BINDING::NOTIFY<MEXPLODE_IP> notify_;
    MENU_MNGR::MENU* menu_ = nullptr;
    OBJ3D_BASE* target_ = nullptr;
    D3DXMATRIX start_;
    POS_INTERPOLATOR::SPLINE_IP fly_in_;
    POS_INTERPOLATOR::SPLINE_IP fly_out_;
    int state_ = LEVEL::MBUTTON_EXPLODE_IP::DONE;
};

class LEVEL::MROTKNOB_IP : public POS_INTERPOLATOR::POS_IP_BASE, public LEVEL_POSIP_NAME {
public:
    static constexpr int TYPE = 110;
    // The minimum and maximum angle, then the click step, in degrees.
    void load(FILE_DESC* file, PATH_INTERFACE* paths) override;
    void attach(D3DXMATRIX* start, OBJ3D_BASE* actor, OBJ3D_BASE* object) override;
    BOOL update(D3DXMATRIX*) override { return FALSE; }
    int get_type() const override { return TYPE; }
    // The level's readers name it (the pool finds it by that name).
    const char* get_id() const override { return name_.c_str(); }

private:
    float min_angle_ = 0.0f;
    float max_angle_ = 0.0f;
    float click_step_ = 0.0f;
};

// The four kinds by their keyword (any case), for the level's interpolator
// factory; null for any other keyword.
POS_INTERPOLATOR::POS_IP_BASE* create_menu_posip(const char* keyword);
