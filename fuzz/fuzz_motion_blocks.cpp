// fuzz-seconds: 30
// Any bytes as the motion and action blocks of a descriptor: each reader in turn
// from the start of the file, then a few frames of stepping what it loaded.
#include <cstdint>
#include <memory>

#include "effects/action.h"
#include "foundation/file_desc.h"
#include "foundation/path_interface.h"
#include "fuzz_input_file.h"
#include "graphics/d3d_renderer.h"
#include "graphics/lights.h"
#include "motion/color_interpolator.h"
#include "motion/trigger.h"

namespace {

constexpr int FRAMES = 4;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
        for (int i = 0; i < FRAMES; ++i) actions.for_each(ACTION::update_cb);
        actions.for_each_arg(ACTION::set_paused_cb, TRUE);
    }
    return 0;
}
