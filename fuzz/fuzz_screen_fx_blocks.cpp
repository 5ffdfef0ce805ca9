// fuzz-seconds: 30
// Any bytes as the block of a screen blender, a texture animation, a lens flare
// and a mini sprite, each read on the recording fake device with the start-up
// pool of dynamic buffers: nothing read may be fatal, frames and elements must
// stay drawable, and what is saved must load back with as many frames and
// elements.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "effects/lens_flare.h"
#include "effects/mini_sprite.h"
#include "effects/screen_blender.h"
#include "effects/texture_anim.h"
#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/path_interface.h"
#include "fuzz_fake_renderer.h"
#include "fuzz_input_file.h"
#include "graphics/camera.h"
#include "graphics/d3d_renderer.h"
#include "graphics/texture.h"
#include "graphics/texture_manager.h"
#include "platform/device_fake.h"
#include "platform/message_box.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"

namespace {

using WORLD = FUZZ_FAKE_RENDERER;

template <class T>
void read_from(const char* path, T* effect, PATH_INTERFACE* paths)
{
    FILE_DESC f;
    if (f.open_read(path)) effect->load(&f, paths);
}

// What the effect saves, in a file beside the input.
template <class T>
std::string saved_to(T* effect, const std::string& input)
{
    const std::string path = input + ".saved";
    FILE_DESC f;
    if (f.open_write(path.c_str())) effect->save(&f);
    return path;
}

void frame(const std::function<void()>& draw)
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (r->begin_scene()) {
        draw();
        r->end_scene();
    }
    platform::advance_manual_clock(0.02);
    r->present(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WORLD* world = new WORLD;
    const char* input = write_fuzz_input("fuzz_screen_fx", data, size);
    if (!input) {
        return 0;
    }
    const std::string path = input;
    PATH_INTERFACE* paths = &world->paths;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);

    OTHER_FX::SCREEN_BLENDER blender;
    read_from(path.c_str(), &blender, paths);
    blender.start();
    for (int i = 0; i < 3; ++i) frame([&] { blender.render(i == 1 ? 50.0f : -1.0f); });

    OTHER_FX::TEX_ANIM anim;
    read_from(path.c_str(), &anim, paths);
    for (int i = 0; i < 3; ++i) {
        anim.next_frame();
        frame([&] { anim.render(&identity); });
    }
    if (anim.get_frame_count() < 0 || anim.get_frame_count() > OTHER_FX::TEX_ANIM::MAX_FRAMES ||
        (anim.get_frame_count() > 0 && anim.get_frame() >= anim.get_frame_count())) {
        __builtin_trap();
    }
    OTHER_FX::TEX_ANIM anim_again;
    read_from(saved_to(&anim, path).c_str(), &anim_again, paths);
    if (anim_again.get_frame_count() != anim.get_frame_count()) __builtin_trap();

    OTHER_FX::LENSFLARE flare;
    read_from(path.c_str(), &flare, paths);
    frame([&] {
        if (flare.is_visible()) flare.render();
    });
    if (flare.get_sub_texture_count() < 1 || flare.get_sub_texture_count() > OTHER_FX::LENSFLARE::MAX_SUB_TEXTURES) {
        __builtin_trap();
    }
    OTHER_FX::LENSFLARE flare_again;
    read_from(saved_to(&flare, path).c_str(), &flare_again, paths);
    if (flare_again.get_flare_count() != flare.get_flare_count()) __builtin_trap();

    OTHER_FX::MINISPRITE::DESC sprite;
    read_from(path.c_str(), &sprite, paths);
    frame([&] { OTHER_FX::MINISPRITE::DESC::render(&sprite); });

    D3D_RENDERER::get_instance()->get_texture_manager()->clear();
    std::remove((path + ".saved").c_str());
    std::remove(path.c_str());
    return 0;
}
