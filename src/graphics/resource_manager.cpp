#include "graphics/resource_manager.h"

#include "foundation/memory.h"
#include "graphics/d3d_error_info.h"

// Fall-backs for a program without the texture code: there is no cache to make
// or empty. texture_manager.cpp defines the real ones, which take precedence.
[[gnu::weak]] TEXTURE_MANAGER* texture_manager_create() { return nullptr; }
[[gnu::weak]] void texture_manager_clear(TEXTURE_MANAGER*) {}
[[gnu::weak]] void texture_manager_destroy(TEXTURE_MANAGER*) {}

RESOURCE_MANAGER::RESOURCE_MANAGER() { m_pool.set_owner(TRUE); }

RESOURCE_MANAGER::~RESOURCE_MANAGER()
{
    release_all(TRUE);
    texture_manager_destroy(m_textures);
    m_textures = nullptr;
}

VERTEXBUFFER_DYN* RESOURCE_MANAGER::create_vb_dyn(const VFORMAT* format, int count)
{
    VERTEXBUFFER_DYN* vb = NEW VERTEXBUFFER_DYN;
    if (!vb) {
        D3D_ERRORINFO::get_instance()->fatal(E_OUTOFMEMORY, "VERTEXBUFFER_DYN::create(...)");
        return nullptr;
    }
    vb->create(format, count);
    m_pool.push_front(vb);
    return vb;
}

void RESOURCE_MANAGER::create_frame_pool()
{
    for (const VFORMAT* f : {&VF_XYZ_NORMAL_TEX1, &VF_XYZ_DIFFUSE, &VF_XYZ_DIFFUSE_TEX1, &VF_XYZ_TEX1}) {
        create_vb_dyn(f, FRAME_POOL_VERTICES);
    }
}

VERTEXBUFFER_DYN* RESOURCE_MANAGER::get_vb_dyn(DWORD fvf, DWORD min_count)
{
    // Along the links, not with the pool's cursor: the level loader asks from its
    // thread while the main thread's begin_frame walks the pool.
    VERTEXBUFFER_DYN* found = nullptr;
    for (VERTEXBUFFER_DYN* vb = m_pool.get_first(); vb && !found; vb = vb->next) {
        if (vb->has_fvf(fvf) && vb->is_large_enough(min_count)) {
            found = vb;
        }
    }
    if (!found) {
        D3D_ERRORINFO::get_instance()->fatal_text(
            "VERTEXBUFFER_DYN* RESOURCE_MANAGER::get_vb_dyn(DWORD vformat, DWORD minsize)");
    }
    return found;
}

int RESOURCE_MANAGER::get_vb_dyn_capacity(DWORD fvf)
{
    // Along the links, as get_vb_dyn: the level loader asks from its thread.
    int largest = 0;
    for (VERTEXBUFFER_DYN* vb = m_pool.get_first(); vb; vb = vb->next) {
        if (vb->has_fvf(fvf) && vb->get_count() > largest) {
            largest = vb->get_count();
        }
    }
    return largest;
}

void RESOURCE_MANAGER::begin_frame()
{
    m_pool.for_each([](VERTEXBUFFER_DYN* vb) { vb->begin_frame(); });
}

void RESOURCE_MANAGER::add_notify(NOTIFY_BASE* listener) { m_notify.add(listener); }

void RESOURCE_MANAGER::remove_notify(NOTIFY_BASE* listener) { m_notify.remove(listener); }

void RESOURCE_MANAGER::on_device_lost(BOOL release_pool)
{
    m_notify.notify(FALSE);
    if (release_pool) {
        m_pool.for_each([](VERTEXBUFFER_DYN* vb) { vb->release(); });
    }
}

void RESOURCE_MANAGER::on_device_reset()
{
    m_pool.for_each([](VERTEXBUFFER_DYN* vb) { vb->on_device_reset(); });
    m_notify.notify(TRUE);
}

void RESOURCE_MANAGER::release_all(BOOL delete_pool)
{
    if (delete_pool) {
        m_pool.clear();
    }
    if (m_textures) {
        texture_manager_clear(m_textures);
    }
    m_notify.clear();
}

TEXTURE_MANAGER* RESOURCE_MANAGER::get_texture_manager()
{
    if (!m_textures) {
        m_textures = texture_manager_create();
    }
    return m_textures;
}
