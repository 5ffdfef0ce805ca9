#pragma once
// The renderer's resources: the texture cache, the pool of dynamic vertex
// buffers (one per vertex format of the geometry rebuilt every frame, shared by
// all its users) and the listeners of device loss and reset.
// Main thread, except that buffers and textures may be made and registered by
// the level loader while the main thread draws (one thread at a time).
#include "foundation/list.h"
#include "graphics/device_notify.h"
#include "graphics/vertex_buffer.h"

class TEXTURE_MANAGER;

class RESOURCE_MANAGER {
public:
    RESOURCE_MANAGER();
    virtual ~RESOURCE_MANAGER();
    RESOURCE_MANAGER(const RESOURCE_MANAGER&) = delete;
    RESOURCE_MANAGER& operator=(const RESOURCE_MANAGER&) = delete;

    // A new pooled buffer at the head of the pool.
    VERTEXBUFFER_DYN* create_vb_dyn(const VFORMAT* format, int count);
    // The pool the game makes at start-up: one buffer of FRAME_POOL_VERTICES for
    // each vertex format of the geometry rebuilt every frame.
    static constexpr int FRAME_POOL_VERTICES = 65535;
    void create_frame_pool();
    // The first pooled buffer of that format holding at least min_count
    // vertices. None: an error box and the end of the program (null when the
    // exit is intercepted).
    VERTEXBUFFER_DYN* get_vb_dyn(DWORD fvf, DWORD min_count);
    // Vertices of the largest pooled buffer of that format (0 when none), for
    // users whose size comes from a file and must not ask for more.
    int get_vb_dyn_capacity(DWORD fvf);
    // Every pooled buffer starts the frame empty.
    void begin_frame();

    void add_notify(NOTIFY_BASE* listener);
    void remove_notify(NOTIFY_BASE* listener);
    int get_notify_count() const { return m_notify.get_count(); }
    // Listeners first (newest first), then the pool when release_pool.
    void on_device_lost(BOOL release_pool);
    // The pool first, then the listeners.
    void on_device_reset();
    // The pool (when delete_pool) and the texture cache deleted, the listeners
    // forgotten. When the renderer is destroyed.
    void release_all(BOOL delete_pool);

    // Made on first use; null when the program has no texture code linked in.
    TEXTURE_MANAGER* get_texture_manager();
    int get_pool_count() const { return m_pool.get_count(); }

private:
    TEXTURE_MANAGER* m_textures = nullptr;
    LIST<VERTEXBUFFER_DYN*> m_pool;
    NOTIFY_MANAGER m_notify;
};

// The texture cache's life, defined with TEXTURE_MANAGER (texture_manager.cpp).
// The resource manager holds the cache by pointer so that the buffer code does
// not depend on the texture code; a program without textures links the empty
// fall-backs of resource_manager.cpp.
TEXTURE_MANAGER* texture_manager_create();
void texture_manager_clear(TEXTURE_MANAGER* manager);    // TEXTURE_MANAGER::clear
void texture_manager_destroy(TEXTURE_MANAGER* manager);  // delete
