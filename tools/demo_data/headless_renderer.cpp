/*
 * Sets up the engine's one renderer on a fake graphics device and takes it down again, in an order
 * that matters both ways.
 */
#include "headless_renderer.h"

#include "graphics/d3d_renderer.h"
#include "graphics/mesh_manager.h"
#include "graphics/resource_manager.h"
#include "graphics/texture_manager.h"
#include "graphics/vertex_buffer.h"

HEADLESS_RENDERER::HEADLESS_RENDERER()
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    // Set before create(), so that the renderer starts on the fake graphics.
    r->set_graphics_system(&graphics_);
    r->create(nullptr, "NoSuchSettings.ini");
    RESOURCE_MANAGER* resources = r->get_resource_manager();
    for (const VFORMAT* format : {&VF_XYZ_NORMAL_TEX1, &VF_XYZ_DIFFUSE, &VF_XYZ_DIFFUSE_TEX1, &VF_XYZ_TEX1}) {
        resources->create_vb_dyn(format, 65535);
    }
}

HEADLESS_RENDERER::~HEADLESS_RENDERER()
{
    // What the check loaded must not outlive the device it was made on.
    MESH_MANAGER::get_instance()->clear();
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    if (TEXTURE_MANAGER* textures = r->get_texture_manager()) {
        textures->clear();
    }
    // The renderer goes first, while graphics_ still exists; members are destroyed only after this
    // body.
    r->destroy();
    r->set_graphics_system(nullptr);
}
