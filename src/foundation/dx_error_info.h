#pragma once
// The error boxes of the input device set-up. Fatal ones end the process at once
// with exit code 0, without destructors and without saving anything.
#include "platform/win_types.h"

class DX_ERRORINFO {
public:
    static DX_ERRORINFO* get_instance();

    // The symbolic name of an error code; "Unknown error 0x%08X" for codes the
    // table lacks (one buffer per thread).
    static const char* get_error_name(HRESULT hr);
    void show(HRESULT hr, const char* context);
    void fatal(HRESULT hr, const char* context);
};

// A box with `text` (or "DX Error") captioned "DX Error (Title)".
void dx_error_box(const char* text);
void dx_error_exit(const char* text);
