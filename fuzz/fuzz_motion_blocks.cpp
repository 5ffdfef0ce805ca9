// fuzz-seconds: 30
// Any bytes as the motion and action blocks of a descriptor: each reader in turn
// from the start of the file, then a few frames of stepping what it loaded. The
// actions that draw (the scroll text) have what the game gives them before any
// level: the renderer on the recording fake with the start-up pool and a camera,
// and each frame's render list drawn before the actions go.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "effects/action.h"
#include "effects/font3d.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "graphics/render_list.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "motion/color_interpolator.h"
#include "motion/pos_interpolator.h"
#include "motion/spline_ip.h"
#include "motion/trigger.h"
#include "platform/d3dx_math.h"
#include "platform/device_fake.h"

namespace {

constexpr int FRAMES = 4;

struct DRAWING_WORLD {
    DRAWING_WORLD()
    {
        // Texture names come from the input: no cache file is ever written beside one.
        UseCompressedTextures = FALSE;
        fuzz_start_fake_renderer(&graphics, &camera);
    }
    platform::FAKE_GRAPHICS graphics;
    CAMERA camera;
};

// An action with one key of its own, made by the creater below.
class FUZZ_ACTION : public ACTION::AC_LOOP_BASE {
public:
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override
    {
        AC_LOOP_BASE::load(file, id, paths);
        LIGHTS::DESC_READER r(file, nullptr);
        r.floats("Value=", &value_, 1);
        return r.ok();
    }
    void save(FILE_DESC* file, int) override
    {
        write_entry_head(file, "AC_FUZZ");
        file->write_string("Value=", TRUE);
        file->write_float(value_);
    }
    void update() override { value_ += 1.0f; }
    AC_LOOP_BASE* clone() override { return new FUZZ_ACTION; }
    void transform(const D3DXMATRIX*) override {}
    int get_type() override { return 100; }

private:
    float value_ = 0.0f;
};

class FUZZ_CREATER : public ACTION::CREATER_BASE {
public:
    ACTION::AC_LOOP_BASE* create(const char* keyword) override
    {
        return str_equal(keyword, "AC_FUZZ") ? new FUZZ_ACTION : nullptr;
    }
};

void step(TRIGGER::TRIG_BASE* t)
{
    if (!t) return;
    t->start();
    for (int i = 0; i < FRAMES; ++i) {
        BOOL wrapped = FALSE;
        t->check(&wrapped);
    }
    std::unique_ptr<TRIGGER::TRIG_BASE> copy(t->clone());
    if (copy) copy->check(nullptr);
}

// A game kind of its own and a real-time path, as the game's creaters make them.
class FUZZ_IP : public POS_INTERPOLATOR::POS_IP_BASE {
public:
    void load(FILE_DESC* file, PATH_INTERFACE*) override
    {
        char word[16];
        file->read_word(word, sizeof word);
    }
    BOOL update(D3DXMATRIX*) override { return FALSE; }
    int get_type() const override { return 100; }
};

class FUZZ_POSIP_CREATER : public POS_INTERPOLATOR::CREATER_BASE {
public:
    POS_INTERPOLATOR::POS_IP_BASE* create(const char* kind) override
    {
        if (str_equal(kind, "FUZZ_IP")) return new FUZZ_IP;
        if (str_equal(kind, "MBUTTON_SIMPLE_IP")) {
            POS_INTERPOLATOR::SPLINE_IP* ip = new POS_INTERPOLATOR::SPLINE_IP;
            ip->set_real_time(TRUE);
            return ip;
        }
        return nullptr;
    }
};

// Frames of an interpolator as its owner drives it, then the operations that
// move, copy, turn round and save it.
void step_posip(POS_INTERPOLATOR::POS_IP_BASE* ip, const char* scratch)
{
    if (!ip) return;
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    ip->reset(&m);
    for (int i = 0; i < FRAMES; ++i) ip->update(&m);
    POS_INTERPOLATOR::POS_IP_BASE* copy = ip->clone();
    D3DXMATRIX moved;
    D3DXMatrixRotationYawPitchRoll(&moved, 0.5f, 0.25f, 0.0f);
    moved._41 = 3.0f;
    ip->place_at(&moved);
    ip->change_speed(-1.0f);
    if (ip->get_type() == POS_INTERPOLATOR::KIND_SPLINE_IP) static_cast<POS_INTERPOLATOR::SPLINE_IP*>(ip)->reverse();
    for (int i = 0; i < FRAMES; ++i) ip->update(&m);
    if (copy) {
        copy->reset(&m);
        copy->update(&m);
    }
    FILE_DESC out;
    if (out.open_write(scratch)) ip->save(&out, 0, TRUE);
    out.close();
    POS_INTERPOLATOR::delete_posip(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DRAWING_WORLD* world = new DRAWING_WORLD;
    (void)world;
    const char* path = write_fuzz_input("fuzz_motion_blocks", data, size);
    if (!path) return 0;
    FILE_DESC desc;
    if (!desc.open_read(path)) return 0;
    FRAMETIMER* timer = D3D_RENDERER::get_instance()->get_frametimer();
    timer->update();

    std::unique_ptr<TRIGGER::TRIG_BASE> trigger(TRIGGER::load_trigger(&desc));
    step(trigger.get());

    desc.seek(0);
    TRIGGER::TRIG_TIMEDEXT list;
    list.load_list(&desc);
    list.set_real_time(TRUE);
    step(&list);

    desc.seek(0);
    COLOR_INTERPOLATOR colours;
    colours.load(&desc);
    colours.set_real_time(TRUE);
    for (int i = 0; i < FRAMES; ++i) {
        D3DCOLOR c;
        float v;
        colours.get(&c, &v);
        timer->update();
    }
    // A second, shorter or longer block over the first one's state.
    colours.load(&desc);
    COLOR_INTERPOLATOR copy;
    colours.copy_to(&copy);
    for (int i = 0; i < FRAMES; ++i) {
        D3DCOLOR c;
        float v;
        copy.get(&c, &v);
    }

    PATH_INTERFACE paths;
    FUZZ_CREATER creater;
    for (ACTION::CREATER_BASE* c : {static_cast<ACTION::CREATER_BASE*>(&creater), static_cast<ACTION::CREATER_BASE*>(nullptr)}) {
        desc.seek(0);
        ACTION::CREATER_BASE* previous = ACTION::get_creater();
        ACTION::set_creater(c);
        ACTION::ACTION_LIST actions;
        ACTION::load_actions(&desc, &actions, &paths);
        ACTION::set_creater(previous);
        D3D_RENDERER* r = D3D_RENDERER::get_instance();
        for (int i = 0; i < FRAMES; ++i) {
            r->begin_scene();
            actions.for_each(ACTION::update_cb);
            RENDER_LIST::get_instance()->render();
            r->end_scene();
        }
        actions.for_each_arg(ACTION::set_paused_cb, TRUE);
    }
    // Fonts and textures named by the input are not kept from run to run.
    FONT3D_MNGR::get_instance()->clear();
    if (D3D_RENDERER::get_instance()->get_texture_manager()->get_texture_count() > 32) {
        D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    }
    const std::string scratch = std::string(path) + ".out";
    FUZZ_POSIP_CREATER posip_creater;
    for (POS_INTERPOLATOR::CREATER_BASE* c :
         {static_cast<POS_INTERPOLATOR::CREATER_BASE*>(&posip_creater), static_cast<POS_INTERPOLATOR::CREATER_BASE*>(nullptr)}) {
        desc.seek(0);
        POS_INTERPOLATOR::CREATER_BASE* previous = POS_INTERPOLATOR::get_creater();
        POS_INTERPOLATOR::set_creater(c);
        POS_INTERPOLATOR::POS_IP_BASE* ip = POS_INTERPOLATOR::load_posip(&desc, nullptr);
        POS_INTERPOLATOR::set_creater(previous);
        step_posip(ip, scratch.c_str());
        POS_INTERPOLATOR::delete_posip(ip);
    }
    std::remove(scratch.c_str());
    return 0;
}
