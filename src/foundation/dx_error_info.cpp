/*
 * Turns an HRESULT into a symbolic name and shows it in a message box. show gets the name from
 * get_error_name, and fatal calls show and then ends the process. dx_error_box and dx_error_exit
 * take ready text instead of a code and use neither the table nor the instance. The class has no
 * fields, so the one instance carries no state; what changes at run time is the per-thread text
 * for codes the table lacks.
 */
#include "foundation/dx_error_info.h"

#include <cstdio>

#include "platform/message_box.h"
#include "platform/system_process.h"

namespace {

struct ERROR_NAME {
    // Unsigned, because a constant such as 0x80004005 does not fit a signed 32-bit field without a
    // narrowing error.
    uint32_t code;
    const char* name;
};

// The codes the input and COM layers report, by their usual names. Where
// DirectInput gives a COM or Win32 code a second name (DIERR_GENERIC is E_FAIL,
// DIERR_OTHERAPPHASPRIO and DIERR_READONLY are E_ACCESSDENIED, DI_NOTATTACHED is
// S_FALSE, ...), the first name listed for the code is the one shown.
constexpr ERROR_NAME ERROR_NAMES[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x00000002u, "DI_POLLEDDEVICE"},
    {0x00000003u, "DI_DOWNLOADSKIPPED"},
    {0x00000004u, "DI_EFFECTRESTARTED"},
    {0x00000008u, "DI_TRUNCATED"},
    {0x0000000Bu, "DI_SETTINGSNOTSAVED"},
    {0x0000000Cu, "DI_TRUNCATEDANDRESTARTED"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004005u, "E_FAIL"},
    {0x8000000Au, "E_PENDING"},
    {0x8000FFFFu, "E_UNEXPECTED"},
    {0x80070005u, "E_ACCESSDENIED"},
    {0x80070006u, "E_HANDLE"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x80040110u, "CLASS_E_NOAGGREGATION"},
    {0x80040154u, "DIERR_DEVICENOTREG"},
    {0x80070002u, "DIERR_OBJECTNOTFOUND"},  // also DIERR_NOTFOUND
    {0x8007000Cu, "DIERR_NOTACQUIRED"},
    {0x80070015u, "DIERR_NOTINITIALIZED"},
    {0x8007001Eu, "DIERR_INPUTLOST"},
    {0x80070077u, "DIERR_BADDRIVERVER"},
    {0x800700AAu, "DIERR_ACQUIRED"},
    {0x800704DFu, "DIERR_ALREADYINITIALIZED"},
    {0x8007047Eu, "DIERR_OLDDIRECTINPUTVERSION"},
    {0x80070481u, "DIERR_BETADIRECTINPUTVERSION"},
    {0x80040200u, "DIERR_INSUFFICIENTPRIVS"},
    {0x80040201u, "DIERR_DEVICEFULL"},
    {0x80040202u, "DIERR_MOREDATA"},
    {0x80040203u, "DIERR_NOTDOWNLOADED"},
    {0x80040204u, "DIERR_HASEFFECTS"},
    {0x80040205u, "DIERR_NOTEXCLUSIVEACQUIRED"},
    {0x80040206u, "DIERR_INCOMPLETEEFFECT"},
    {0x80040207u, "DIERR_NOTBUFFERED"},
    {0x80040208u, "DIERR_EFFECTPLAYING"},
    {0x80040209u, "DIERR_UNPLUGGED"},
    {0x8004020Au, "DIERR_REPORTFULL"},
    {0x8004020Bu, "DIERR_MAPFILEFAIL"},
};

}  // namespace

DX_ERRORINFO* DX_ERRORINFO::get_instance()
{
    static DX_ERRORINFO instance;
    return &instance;
}

const char* DX_ERRORINFO::get_error_name(HRESULT hr)
{
    // A linear search in which the first match wins, so the order of the table matters when a code
    // is listed twice.
    for (const ERROR_NAME& e : ERROR_NAMES) {
        // HRESULT is signed; the cast makes failure codes comparable with the unsigned table.
        if (e.code == static_cast<uint32_t>(hr)) {
            return e.name;
        }
    }
    // The text takes 24 characters and a terminator, so 32 bytes hold it. The next unknown code on
    // the same thread overwrites it.
    thread_local char unknown[32];
    std::snprintf(unknown, sizeof unknown, "Unknown error 0x%08X", static_cast<unsigned>(hr));
    return unknown;
}

void DX_ERRORINFO::show(HRESULT hr, const char* context) { message_box(get_error_name(hr), context); }

void DX_ERRORINFO::fatal(HRESULT hr, const char* context)
{
    // The box has to come first, since nothing after exit_process runs.
    show(hr, context);
    platform::exit_process(0);
}

void dx_error_box(const char* text) { message_box(text ? text : "DX Error", "DX Error (Title)"); }

void dx_error_exit(const char* text)
{
    dx_error_box(text);
    platform::exit_process(0);
}
