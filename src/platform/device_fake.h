#pragma once
// The recording fake of the graphics system and device: every call is logged in
// order, states answer from the same table as the real device, resources keep
// real memory, and a test can make any call fail, answer format and multisample
// checks its own way, list its own display modes, and report a lost device.
// Single-threaded; nothing is drawn.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"

namespace platform {

enum class FAKE_OP : uint8_t {
    // system
    GET_ADAPTER_IDENTIFIER,
    GET_ADAPTER_MODE_COUNT,
    ENUM_ADAPTER_MODES,
    GET_ADAPTER_DISPLAY_MODE,
    CHECK_DEVICE_FORMAT,
    CHECK_DEVICE_MULTISAMPLE_TYPE,
    GET_SYSTEM_CAPS,
    CREATE_DEVICE,
    // device
    TEST_COOPERATIVE_LEVEL,
    RESET,
    BEGIN_SCENE,
    END_SCENE,
    PRESENT,
    CLEAR,
    GET_BACK_BUFFER_DESC,
    GET_DEVICE_CAPS,
    GET_DISPLAY_MODE,
    SET_RENDER_STATE,
    GET_RENDER_STATE,
    SET_TEXTURE_STAGE_STATE,
    GET_TEXTURE_STAGE_STATE,
    SET_TEXTURE,
    SET_TRANSFORM,
    GET_TRANSFORM,
    SET_MATERIAL,
    GET_MATERIAL,
    SET_LIGHT,
    GET_LIGHT,
    LIGHT_ENABLE,
    GET_LIGHT_ENABLE,
    SET_CLIP_PLANE,
    GET_CLIP_PLANE,
    SET_VERTEX_SHADER,
    SET_STREAM_SOURCE,
    SET_INDICES,
    DRAW_PRIMITIVE,
    DRAW_INDEXED_PRIMITIVE,
    DRAW_PRIMITIVE_UP,
    DRAW_INDEXED_PRIMITIVE_UP,
    CREATE_VERTEX_BUFFER,
    CREATE_INDEX_BUFFER,
    CREATE_TEXTURE,
    READ_BACK_BUFFER,
    // resources
    VB_LOCK,
    VB_UNLOCK,
    VB_RELEASE,
    IB_LOCK,
    IB_UNLOCK,
    IB_RELEASE,
    TEX_LOCK,
    TEX_UNLOCK,
    TEX_RELEASE,
    COUNT
};

const char* fake_op_name(FAKE_OP op);

// One logged call: the operation and up to four of its numeric arguments in the
// order of the call (pointers as their resource id, 0 for null).
struct FAKE_CALL {
    FAKE_OP op;
    DWORD args[4];
    HRESULT result;
    // A fifth argument, not shown in the text: the primitive count of an indexed draw.
    DWORD extra = 0;
    // "set_render_state(7, 1)"; a failed call ends in " -> 0x88760868".
    std::string text() const;
};

class FAKE_GRAPHICS;

// What the fake answers, set by the test before it creates the device.
struct FAKE_CONFIG {
    std::vector<DISPLAY_MODE> modes;
    DISPLAY_MODE desktop{1024, 768, 60, FMT_X8R8G8B8};
    // Formats that pass check_device_format with USAGE_DEPTHSTENCIL.
    std::set<DWORD> depth_formats{FMT_D16, FMT_D24S8, FMT_D24X8};
    // (format, samples) pairs that pass check_device_multisample_type.
    std::set<std::pair<DWORD, DWORD>> multisample;
    // Textures asked for in a key's format are made in its value's (FMT_UNKNOWN:
    // refused), so a test can play a device that lacks a format (DXT1 ->
    // A8R8G8B8); other formats follow nearest_texture_format as on the GL device.
    std::map<DWORD, DWORD> texture_formats_made;
    DEVICE_CAPS caps{4096, 4096, 16, 8, 6, 8, 8, 0xFFFFF, 0xFFFFFF, 16, 64.0f};
};

class FAKE_GRAPHICS : public GRAPHICS_SYSTEM {
public:
    FAKE_GRAPHICS();
    ~FAKE_GRAPHICS() override;

    FAKE_CONFIG config;

    // Makes calls of `op` fail with `hr`: the next `times` of them (-1: all from
    // now on). `match`, when not ANY, restricts it to calls whose first argument
    // equals it under `match_mask` (for create_device: the creation flags, so a
    // test can refuse hardware vertex processing alone).
    static constexpr DWORD ANY = 0xFFFFFFFFu;
    void fail(FAKE_OP op, HRESULT hr, int times = -1, DWORD match = ANY, DWORD match_mask = 0xFFFFFFFFu);
    void clear_failures();

    const std::vector<FAKE_CALL>& calls() const { return m_calls; }
    void clear_calls() { m_calls.clear(); }
    std::vector<std::string> call_texts() const;
    // The logged calls of one operation, in order.
    std::vector<FAKE_CALL> calls_of(FAKE_OP op) const;
    size_t count_of(FAKE_OP op) const;
    // Switches the log off (for timing the layer itself); failures still apply.
    void set_recording(bool on) { m_recording = on; }

    // The live device (null before creation and after it is deleted).
    DEVICE* device() const { return m_device; }
    // Resources alive now, of the default pool only when `default_pool`.
    int live_resources(bool default_pool) const;

    UINT get_adapter_count() const override { return 1; }
    HRESULT get_adapter_identifier(UINT adapter, DWORD flags, ADAPTER_IDENTIFIER* out) override;
    UINT get_adapter_mode_count(UINT adapter) override;
    HRESULT enum_adapter_modes(UINT adapter, UINT mode, DISPLAY_MODE* out) override;
    HRESULT get_adapter_display_mode(UINT adapter, DISPLAY_MODE* out) override;
    HRESULT check_device_format(UINT adapter, DEVICE_TYPE type, FORMAT adapter_format, DWORD usage,
                                RESOURCE_TYPE resource_type, FORMAT check_format) override;
    HRESULT check_device_multisample_type(UINT adapter, DEVICE_TYPE type, FORMAT format, BOOL windowed,
                                          MULTISAMPLE_TYPE samples) override;
    HRESULT get_device_caps(UINT adapter, DEVICE_TYPE type, DEVICE_CAPS* out) override;
    HRESULT create_device(UINT adapter, DEVICE_TYPE type, HWND window, DWORD flags, PRESENT_PARAMETERS* params,
                          DEVICE** out) override;

    // Used by the fake device and its resources.
    HRESULT record(FAKE_OP op, HRESULT ok, DWORD a = 0, DWORD b = 0, DWORD c = 0, DWORD d = 0, DWORD e = 0);
    DWORD next_resource_id() { return ++m_resource_ids; }
    void resource_born(POOL pool, int delta);
    void device_gone() { m_device = nullptr; }

private:
    struct FAILURE {
        HRESULT hr;
        int times;
        DWORD match;
        DWORD mask;
    };
    std::vector<FAKE_CALL> m_calls;
    std::vector<FAILURE> m_failures[static_cast<int>(FAKE_OP::COUNT)];
    bool m_any_failure = false;
    bool m_recording = true;
    DWORD m_resource_ids = 0;
    int m_live = 0;
    int m_live_default = 0;
    DEVICE* m_device = nullptr;
    // Resources and devices hold a weak copy: they stop logging once the system is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace platform
