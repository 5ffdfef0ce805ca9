// fuzz-seconds: 30
// Any bytes as a particle description block followed by an emitter block with
// its own description: whatever is read, five frames of the game's order
// (manager update, one emission mode a frame, the render list stepping, sorting
// and drawing on the fake device) and a save and reload of the emitter must stay
// inside their memory, end, and draw only what fits the pooled buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "effects/particle_emitter.h"
#include "effects/particles.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/render_list.h"
#include "fuzz_input_file.h"
#include "platform/device_fake.h"
#include "platform/system_clock.h"

namespace {

std::string g_log;

void remove_log() { std::remove(g_log.c_str()); }

// The renderer on the fake with the game's pooled buffers, a camera, the
// particle layer, and a frame time of 0.1 s on a clock that does not move.
void set_up()
{
    static bool done = false;
    if (done) return;
    done = true;
    g_log = "/tmp/kt_fuzz_particles_log_" + std::to_string(::getpid());
    LOGFILE::redirect_for_tests(g_log.c_str());
    std::atexit(&remove_log);
    static platform::FAKE_GRAPHICS graphics;
    graphics.set_recording(false);
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->set_graphics_system(&graphics);
    r->create(nullptr, "NoSuchSettings.ini");
    r->get_resource_manager()->create_frame_pool();
    platform::use_manual_clock_for_tests();
    r->get_frametimer()->reset();
    for (int i = 0; i < 10; ++i) {
        platform::advance_manual_clock(0.1);
        r->get_frametimer()->update();
    }
    static CAMERA camera;
    camera.init(nullptr, 0.0f, 5.0f, -20.0f, 0.1f, 1000.0f);
    camera.activate();
    PS2::PMANAGER::get_instance()->set_render_layer(1010);
}

void frames(PS2::PEMITTER_CONE_LOOP* emitter)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    for (int i = 0; i < 5; ++i) {
        if (!r->begin_scene()) __builtin_trap();
        PS2::PMANAGER::get_instance()->update();
        D3DXMATRIX m;
        D3DXMatrixRotationY(&m, 0.7f * static_cast<float>(i));
        m._41 = 40.0f * static_cast<float>(i);
        emitter->set_matrix(&m);
        switch (i) {
            case 0: emitter->reset_chain(); emitter->emit(); break;
            case 1: emitter->emit_chain(); break;
            case 2: emitter->emit_shot(); break;
            case 3: emitter->emit_burst(); break;
            default: break;
        }
        RENDER_LIST::get_instance()->render();
        r->end_scene();
        if (VERTEXBUFFER_DYN* vb = r->get_resource_manager()->get_vb_dyn(VF_XYZ_DIFFUSE_TEX1.fvf, 1000)) {
            if (vb->get_write_position() > vb->get_count()) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    set_up();
    const char* path = write_fuzz_input("fuzz_particles", data, size);
    if (!path) {
        return 0;
    }
    PATH_INTERFACE paths;
    {
        FILE_DESC f;
        if (f.open_read(path)) {
            PS2::PDESC_BASE* alone = PS2::load_desc(&f, &paths, "fuzz input");
            PS2::PEMITTER_CONE_LOOP emitter;
            emitter.load(&f, &paths, "fuzz input");
            if (alone) {
                alone->set_sorted(TRUE);
                PS2::PBASE* p = alone->new_particle();
                if (p) {
                    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
                    p->set_pos_vel(&at, &up);
                }
                alone->kill();
            }
            if (PS2::PDESC_BASE* d = emitter.get_desc()) {
                d->set_sorted(TRUE);
            }
            frames(&emitter);

            const std::string copy = std::string(path) + ".saved";
            FILE_DESC out;
            if (out.open_write(copy.c_str())) {
                emitter.save(&out);
                out.close();
                FILE_DESC in;
                PS2::PEMITTER_CONE_LOOP again;
                if (in.open_read(copy.c_str())) {
                    again.load(&in, &paths, "saved fuzz input");
                }
                frames(&again);
            }
            std::remove(copy.c_str());
        }
    }
    PS2::PMANAGER::get_instance()->clear();
    std::remove(path);
    return 0;
}
