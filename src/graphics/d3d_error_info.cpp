/*
 * Turns a device result code into its symbolic name and shows it in a message box, with or without
 * ending the process. The name comes from a linear search of one fixed table, and the showing and
 * fatal calls share the same box and default caption. The object holds no data, so the single
 * instance is only a handle to call through.
 */
#include "graphics/d3d_error_info.h"

#include <cstdint>

#include "platform/device_types.h"
#include "platform/message_box.h"
#include "platform/system_process.h"

namespace {

struct ERROR_NAME {
    HRESULT code;
    const char* name;
};

// The failures the device reports, by the names a developer looks up.
constexpr ERROR_NAME ERROR_NAMES[] = {
    {S_OK, "D3D_OK"},
    {platform::ERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
    {platform::ERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {platform::ERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
    {platform::ERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {platform::ERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
    {platform::ERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
    {platform::ERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {platform::ERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {platform::ERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
    {platform::ERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {platform::ERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {platform::ERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
    {platform::ERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {platform::ERR_MOREDATA, "D3DERR_MOREDATA"},
    {platform::ERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {platform::ERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {platform::ERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {platform::ERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
    {platform::ERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {platform::ERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
};

constexpr const char* DEFAULT_CAPTION = "D3D Error (Title)";

}  // namespace

D3D_ERRORINFO* D3D_ERRORINFO::get_instance()
{
    static D3D_ERRORINFO instance;
    return &instance;
}

const char* D3D_ERRORINFO::get_error_name(HRESULT hr)
{
    // The first match wins. Whether found or not, the result is a string literal, so a caller may
    // keep the pointer and must not free it.
    for (const ERROR_NAME& e : ERROR_NAMES) {
        if (e.code == hr) {
            return e.name;
        }
    }
    return "Unbekannter Error";
}

void D3D_ERRORINFO::show(HRESULT hr, const char* caption)
{
    message_box(get_error_name(hr), caption ? caption : DEFAULT_CAPTION);
}

void D3D_ERRORINFO::fatal(HRESULT hr, const char* caption)
{
    // The box comes first because the exit does not return in a normal run. Where tests intercept
    // the exit, control does come back, which is why the renderer returns right after its fatal
    // calls.
    show(hr, caption);
    platform::exit_process(0);
}

void D3D_ERRORINFO::message(const char* text) { message_box(text ? text : "D3D Error", DEFAULT_CAPTION); }

void D3D_ERRORINFO::fatal_text(const char* text)
{
    message(text);
    platform::exit_process(0);
}
