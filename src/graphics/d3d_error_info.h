#pragma once
// Error boxes of the graphics device, naming a failure by its symbolic code.
// The fatal ones end the process at once with exit code 0: no destructors run
// and nothing is saved (tests intercept the exit through the process layer).
#include "platform/win_types.h"

class D3D_ERRORINFO {
public:
    static D3D_ERRORINFO* get_instance();

    // "D3D_OK", a device or COM error's name, or "Unbekannter Error".
    static const char* get_error_name(HRESULT hr);
    // caption null: "D3D Error (Title)".
    void show(HRESULT hr, const char* caption);
    void fatal(HRESULT hr, const char* caption);
    // text null: "D3D Error"; captioned "D3D Error (Title)".
    void message(const char* text);
    void fatal_text(const char* text);
};
