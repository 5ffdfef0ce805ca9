// fuzz-seconds: 30
// Any bytes as the action list of an object collection (every built-in
// keyword: sounds, lights, particles, texture animations, scroll texts, boxes,
// lens flares, shadow casters) and as a screen blender's event block, on the recording fake
// device with the start-up pool of dynamic buffers and the sound "Off". The
// list is loaded, given the collection's frame, started and driven a few
// frames (moved, paused, triggered, drawn), cloned with its collection, saved,
// reloaded and run once more, then cleared. Nothing read may be fatal, and a
// texture animation's frame must stay inside its sheet.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "effects/action.h"
#include "effects/effect_actions.h"
#include "effects/font3d.h"
#include "effects/particles.h"
#include "effects/screen_blender.h"
#include "effects/sound_actions.h"
#include "effects/sound_manager.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/obj_collection.h"
#include "graphics/render_list.h"
#include "graphics/render_states.h"
#include "graphics/shadow_registry.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "platform/device_fake.h"
#include "platform/message_box.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"

namespace {

// The fake renderer with the particle layer, the stencil shadow manager on (so
// that shadow casters register) and the sound manager running mute.
struct WORLD : FUZZ_FAKE_RENDERER {
    WORLD()
    {
        PS2::PMANAGER::get_instance()->set_render_layer(1010);
        STENCIL_SHADOW_MANAGER::get_instance()->set_enabled(TRUE);
        const std::string ini = "/tmp/kt_fuzz_action_blocks_" + std::to_string(::getpid()) + ".ini";
        if (FILE* f = std::fopen(ini.c_str(), "w")) {
            std::fputs("[Settings]\nSoundQuality=Off\n", f);
            std::fclose(f);
        }
        SOUND_MNGR::get_instance()->init(44100, nullptr, ini.c_str());
        SOUND_MNGR::get_instance()->start();
        std::remove(ini.c_str());
    }
};

// One frame of the game: the particle manager, the collections, the pass; then
// the clock moves on by 0.05 s.
void frame(OBJ_COLLECTION* a, OBJ_COLLECTION* b = nullptr)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (r->begin_scene()) {
        PS2::PMANAGER::get_instance()->update();
        if (a) a->update(nullptr);
        if (b) b->update(nullptr);
        RENDER_LIST::get_instance()->render();
        r->end_scene();
    }
    RENDER_LIST::get_instance()->clear();
    platform::advance_manual_clock(0.05);
    r->present(0);
}

// A collection of the engine whose action list is read from path.
OBJ_COLLECTION* collection_with_actions(const char* path, PATH_INTERFACE* paths)
{
    OBJ_COLLECTION* c = new OBJ_COLLECTION;
    FILE_DESC f;
    if (f.open_read(path)) ACTION::load_actions(&f, c->get_actions(), paths);
    c->get_actions()->for_each([c](ACTION::AC_LOOP_BASE* a) { a->set_frame(c->get_action_frame()); });
    return c;
}

void check_sheets(OBJ_COLLECTION* c)
{
    c->get_actions()->for_each([](ACTION::AC_LOOP_BASE* a) {
        if (a->get_type() != ACTION::TYPE_TEXTURE_ANIM) return;
        const OTHER_FX::TEX_ANIM* anim = static_cast<ACTION::AC_TEXTURE_ANIM*>(a)->get_anim();
        if (anim->get_frame() < 0 || (anim->get_frame_count() > 0 && anim->get_frame() >= anim->get_frame_count()) ||
            (anim->get_frame_count() == 0 && anim->get_frame() != 0)) {
            __builtin_trap();
        }
    });
}

void run_actions(const std::string& path, PATH_INTERFACE* paths)
{
    OBJ_COLLECTION* owner = collection_with_actions(path.c_str(), paths);
    owner->reset();
    for (int i = 0; i < 6; ++i) {
        // Along x, then behind the camera and back.
        owner->get_local_matrix()->_41 = static_cast<float>(i);
        owner->get_local_matrix()->_43 = i == 3 ? -40.0f : 0.0f;
        if (i == 2) owner->set_all_actions_paused(TRUE);
        if (i == 3) owner->get_actions()->for_each([](ACTION::AC_LOOP_BASE* a) { a->trigger(); });
        if (i == 4) owner->set_all_actions_paused(FALSE);
        frame(owner);
        check_sheets(owner);
    }
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 0, 1, 0);
    owner->get_actions()->for_each([&](ACTION::AC_LOOP_BASE* a) {
        a->transform(&shift);
        a->scale(2.0f);
    });

    OBJ3D_BASE* copy = owner->clone();
    if (copy) copy->reset();
    frame(owner, static_cast<OBJ_COLLECTION*>(copy));

    const std::string saved = path + ".saved";
    {
        FILE_DESC f;
        if (f.open_write(saved.c_str())) ACTION::save_actions(&f, owner->get_actions(), 0);
    }
    OBJ_COLLECTION* again = collection_with_actions(saved.c_str(), paths);
    again->reset();
    frame(again);
    check_sheets(again);

    owner->stop();
    again->stop();
    delete copy;
    delete owner;
    delete again;
    std::remove(saved.c_str());
}

// The screen blender's event block: label, id, the blender, its render states;
// run on real time while the game is paused until it ends.
void run_blender(const std::string& path, PATH_INTERFACE* paths)
{
    OTHER_FX::SCREEN_BLENDER blender;
    RENDERSTATES states;
    states.set_transparent();
    FILE_DESC f;
    if (!f.open_read(path.c_str())) return;
    char word[FILE_DESC::NAME_LENGTH];
    f.read_word(word);
    f.read_word(word);
    blender.load(&f, paths);
    states.read(&f);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->get_frametimer()->pause(TRUE);
    blender.start();
    BOOL active = TRUE;
    for (int i = 0; i < 4 && active; ++i) {
        if (r->begin_scene()) {
            states.apply();
            active = blender.render(-1.0f);
            r->end_scene();
        }
        platform::advance_manual_clock(0.5);
        r->present(0);
    }
    r->get_frametimer()->pause(FALSE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD* world = new WORLD;
    const char* input = write_fuzz_input("fuzz_action_blocks", data, size);
    if (!input) {
        return 0;
    }
    const std::string path = input;
    run_actions(path, &world->paths);
    run_blender(path, &world->paths);

    // What a level's end releases.
    PS2::PMANAGER::get_instance()->clear();
    FONT3D_MNGR::get_instance()->clear();
    SOUND_MNGR::get_instance()->release_all();
    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    if (ACTION::AC_LOOPSOUND::get_active_list()->get_count() != 0) __builtin_trap();
    if (STENCIL_SHADOW_MANAGER::get_instance()->get_lights()->get_count() != 0) __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
