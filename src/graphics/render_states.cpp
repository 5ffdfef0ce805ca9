/*
 * Moves a small set of render flags and two blend factors between memory, the renderer and
 * descriptor files. Both presets change just the four named bits and leave the factors alone.
 * Writing and reading share one order, source factor, destination factor, then flags from bit 0
 * up, so they must change together.
 */
#include "graphics/render_states.h"

#include "foundation/file_desc.h"
#include "foundation/log_file.h"
#include "foundation/names.h"
#include "graphics/d3d_renderer.h"

void RENDERSTATES::set_opaque()
{
    set(Z_TEST, TRUE);
    set(Z_WRITE, TRUE);
    set(BLEND, FALSE);
    set(LIGHTING, TRUE);
}

void RENDERSTATES::set_transparent()
{
    set(Z_TEST, TRUE);
    set(Z_WRITE, FALSE);
    set(BLEND, TRUE);
    set(LIGHTING, FALSE);
}

void RENDERSTATES::apply() const
{
    D3D_RENDERER* r = D3D_RENDERER::get_instance();
    r->enable_zbuffer(has(Z_TEST));
    r->set_render_state(platform::RS_ZWRITEENABLE, has(Z_WRITE));
    r->enable_lighting(has(LIGHTING));
    // Without the blend bit, the renderer keeps whatever factors it was last given.
    if (has(BLEND)) {
        r->set_render_state(platform::RS_SRCBLEND, static_cast<DWORD>(src_blend));
        r->set_render_state(platform::RS_DESTBLEND, static_cast<DWORD>(dest_blend));
    }
}

void RENDERSTATES::write(FILE_DESC* f) const
{
    f->write_string("Renderstates=", TRUE);
    f->write_int(src_blend);
    f->write_int(dest_blend);
    write_flags(f, FLAG_COUNT);
}

BOOL RENDERSTATES::read(FILE_DESC* f)
{
    char label[FILE_DESC::NAME_LENGTH];
    f->read_word(label, sizeof label);
    f->read_int(&src_blend);
    f->read_int(&dest_blend);
    if (!read_flags(f, FLAG_COUNT)) {
        log_printf("RENDERSTATES: the file ends inside \"Renderstates=\" (byte %ld); the flags not read are kept",
                   f->tell());
        return FALSE;
    }
    return TRUE;
}

void RENDERSTATES::write_flags(FILE_DESC* f, int n) const
{
    // Keeps the shift below the 32 bits of the flag word. The opaque preset, 1 + 2 + 8 = 11, goes
    // out as Yes, Yes, No, Yes.
    if (n > MAX_FLAGS) n = MAX_FLAGS;
    for (int i = 0; i < n; ++i) {
        f->write_bool((flags >> i) & 1u);
    }
}

BOOL RENDERSTATES::read_flags(FILE_DESC* f, int n)
{
    if (n > MAX_FLAGS) n = MAX_FLAGS;
    for (int i = 0; i < n; ++i) {
        char word[FILE_DESC::NAME_LENGTH];
        // Flags read before the missing word stay changed; this one and those after it keep their
        // bits.
        if (!f->read_word(word, sizeof word)) {
            return FALSE;
        }
        set(static_cast<FLAG>(1u << i), str_equal(word, "Yes"));
    }
    return TRUE;
}
