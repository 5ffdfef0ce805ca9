#pragma once
// The small render-state record that drawn objects keep and that descriptor
// files carry as one "Renderstates=" line: Z test, Z write, blend and lighting,
// with the blend factors the device gets when blending is asked for.
// Whether a job is blended at all is the render list's business (from the job's
// transparent flag); the blend bit here only says whether to load the factors.
#include "platform/device_types.h"
#include "platform/win_types.h"

class FILE_DESC;

struct RENDERSTATES {
    enum FLAG : DWORD { Z_TEST = 1u << 0, Z_WRITE = 1u << 1, BLEND = 1u << 2, LIGHTING = 1u << 3 };
    static constexpr int FLAG_COUNT = 4;
    static constexpr int MAX_FLAGS = 32;

    DWORD flags = 0;
    int src_blend = platform::BLEND_SRCALPHA;
    int dest_blend = platform::BLEND_INVSRCALPHA;

    RENDERSTATES() { set_opaque(); }

    BOOL has(FLAG f) const { return (flags & f) ? TRUE : FALSE; }
    void set(FLAG f, BOOL on) { flags = on ? (flags | f) : (flags & ~static_cast<DWORD>(f)); }

    // Z test and write and lighting on, blend off.
    void set_opaque();
    // Z test and blend on, Z write and lighting off.
    void set_transparent();
    // Through the renderer: Z buffer, Z write, lighting, and the blend factors
    // only when the blend bit is set. Alpha blending itself is never switched here.
    void apply() const;

    // "\n\tRenderstates=\t<src>\t<dest>\tYes|No x4".
    void write(FILE_DESC* f) const;
    // The label is skipped unread. When the file ends before the last flag, one
    // log line names the file position and false is returned; the values not
    // read keep what they held.
    BOOL read(FILE_DESC* f);
    // The first n flags (at most 32), bit 0 first, "Yes" or "No" each; a flag is
    // set only by the word "Yes" in any case.
    void write_flags(FILE_DESC* f, int n) const;
    BOOL read_flags(FILE_DESC* f, int n);
};
