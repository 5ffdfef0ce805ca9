#pragma once
// The game's one graphics device and its frame clock. create() makes the device
// from the [Grafics] keys of the settings file; begin_scene() finds a lost
// device and carries out the reset; present() shows the frame, holds the frame
// limit, advances the frame timer and moves the active camera. The renderer owns
// the resource manager (buffers, texture cache, device listeners), the frame
// timer, the debug font and the texture-loading settings.
//
// The device comes from a graphics system: OpenGL unless a test hands in another
// one (set_graphics_system) before create().
//
// Threads: everything here is for the main thread. The level loader makes
// textures and buffers meanwhile, which the device layer allows.
#include "foundation/frame_timer.h"
#include "graphics/adapter_info.h"
#include "graphics/device_notify.h"
#include "graphics/resource_manager.h"
#include "platform/d3dx_types.h"
#include "platform/device.h"

class CAMERA;

class D3D_FONT;
class TEXTURE_MANAGER;

// The settings texture loading applies; read by the texture loader.
class TEXTURELOAD_MANIPULATOR {
public:
    virtual ~TEXTURELOAD_MANIPULATOR() = default;
    // 0: the size of the image file.
    virtual int get_width() const { return 0; }
    virtual int get_height() const { return 0; }
    virtual platform::FORMAT get_format_opaque() const { return format_opaque; }
    virtual platform::FORMAT get_format_alpha() const { return format_alpha; }
    virtual BOOL get_mipmaps() const { return mipmaps; }

    platform::FORMAT format_opaque = platform::FMT_DXT1;
    platform::FORMAT format_alpha = platform::FMT_DXT5;
    BOOL mipmaps = TRUE;
};

class D3D_RENDERER {
public:
    static D3D_RENDERER* get_instance();
    // True from the end of a successful create() to destroy(). Resources test it
    // before they talk to the device while they are released.
    static BOOL device_exists();

    D3D_RENDERER();
    virtual ~D3D_RENDERER();
    D3D_RENDERER(const D3D_RENDERER&) = delete;
    D3D_RENDERER& operator=(const D3D_RENDERER&) = delete;

    // Not owned; must outlive the device. Null: create() makes the OpenGL system.
    void set_graphics_system(platform::GRAPHICS_SYSTEM* system);

    // Fatal (box, then the end of the process) when no device can be made.
    void create(HWND window, const char* ini_file);
    // Releases everything the device holds; a second call finds nothing.
    void destroy();

    // False while the device is lost or was just reset: draw nothing this frame.
    BOOL begin_scene();
    void end_scene();
    // 0 = no frame limit.
    void present(unsigned max_fps);

    HRESULT set_render_state(platform::RENDER_STATE state, DWORD value);
    HRESULT get_render_state(platform::RENDER_STATE state, DWORD* out);
    HRESULT set_texture_stage_state(DWORD stage, platform::TEXTURE_STAGE_STATE state, DWORD value);
    static HRESULT clear_texture(DWORD stage);
    HRESULT clear_target(D3DCOLOR color);
    HRESULT clear_zbuffer();
    HRESULT clear_zbuffer_stencil();
    // On: the renderer's fixed depth mode (W-buffering); off: no depth test.
    HRESULT enable_zbuffer(BOOL on);
    HRESULT enable_lighting(BOOL on);
    // Sent to the device only when it changes.
    void set_stencil_ref(DWORD ref);
    // Index 0 is also kept as the current world matrix.
    HRESULT set_world(const D3DXMATRIX* m, int index = 0);
    HRESULT set_world_identity();
    HRESULT set_view(const D3DXMATRIX* m);
    HRESULT set_projection(const D3DXMATRIX* m);
    void set_default_states();

    // Debug text in back-buffer pixels, between begin and end of a scene.
    void draw_text(int x, int y, const char* text, D3DCOLOR color);

    // Listeners told after every reset (after the resource manager's), newest first. Not owned.
    void add_notify(NOTIFY_BASE* listener);
    void remove_notify(NOTIFY_BASE* listener);

    // CAMERA::activate makes itself the active camera.
    void set_camera(CAMERA* camera) { m_camera = camera; }
    CAMERA* get_camera() const { return m_camera; }
    FRAMETIMER* get_frametimer() { return &m_timer; }
    HWND get_hwnd() const { return m_window; }
    int get_width() const { return static_cast<int>(m_back_buffer.width); }
    int get_height() const { return static_cast<int>(m_back_buffer.height); }
    const D3DXMATRIX* get_world() const { return &m_world; }

    platform::DEVICE* get_device() const { return m_device; }
    platform::GRAPHICS_SYSTEM* get_graphics_system() const { return m_system; }
    RESOURCE_MANAGER* get_resource_manager() { return &m_resources; }
    TEXTURE_MANAGER* get_texture_manager() { return m_resources.get_texture_manager(); }
    TEXTURELOAD_MANIPULATOR* get_textureload_manipulator() const { return m_texture_settings; }
    const platform::DEVICE_CAPS* get_caps() const { return &m_caps; }
    const platform::PRESENT_PARAMETERS* get_present_parameters() const { return &m_params; }
    const platform::SURFACE_DESC* get_back_buffer_desc() const { return &m_back_buffer; }
    // The creation flags of the last attempt: 0x40 hardware, 0x80 mixed, 0x20 software.
    DWORD get_vertex_processing() const { return m_vertex_processing; }
    BOOL is_device_ok() const { return m_device_ok; }
    BOOL is_fullscreen() const { return m_fullscreen; }

    // The highest sample count from `requested` down to 2 that both formats
    // take; 0 (none) below 2 or when none does.
    static platform::MULTISAMPLE_TYPE check_multisample(ADAPTERINFO* adapter, platform::FORMAT back_buffer,
                                                        platform::FORMAT depth, BOOL windowed, int requested);

private:
    void create_windowed(HWND window, int multisampling, int vertex_processing, platform::FORMAT z_format);
    void create_fullscreen(HWND window, const VIDEOMODE& wanted, int multisampling,
                           int vertex_processing, platform::FORMAT z_format);
    bool open_system(const char* failure_text);
    void create_device(int vertex_processing);
    void reset();

    platform::GRAPHICS_SYSTEM* m_system = nullptr;
    platform::GRAPHICS_SYSTEM* m_own_system = nullptr;  // the OpenGL system made by create()
    platform::GRAPHICS_SYSTEM* m_given_system = nullptr;
    platform::DEVICE* m_device = nullptr;
    HWND m_window = nullptr;
    BOOL m_fullscreen = FALSE;
    platform::PRESENT_PARAMETERS m_params{};
    platform::SURFACE_DESC m_back_buffer{};
    platform::DEVICE_CAPS m_caps{};
    DWORD m_vertex_processing = 0;
    BOOL m_device_ok = TRUE;
    DWORD m_z_mode = platform::ZB_USEW;
    DWORD m_stencil_ref = 0;
    CAMERA* m_camera = nullptr;
    NOTIFY_MANAGER m_notify;
    RESOURCE_MANAGER m_resources;
    FRAMETIMER m_timer;
    D3D_FONT* m_font = nullptr;
    TEXTURELOAD_MANIPULATOR m_texture_settings_value;
    TEXTURELOAD_MANIPULATOR* m_texture_settings = &m_texture_settings_value;
    D3DXMATRIX m_world;
};

// The renderer's calls into its active camera, defined with CAMERA (camera.cpp):
// the per-frame update after present (CAMERA::update) and the fresh view and
// projection after a reset (CAMERA::activate). Only a program with camera code
// can have an active camera; the fall-backs of d3d_renderer.cpp do nothing.
void camera_update_for_renderer(CAMERA* camera);
void camera_activate_for_renderer(CAMERA* camera);
