// The OpenGL device's geometry: vertex formats as client arrays or buffer
// objects, and the draw calls.
#include "platform/device_gl.h"

namespace platform {
namespace {

// Anything other than the five listed types, the triangle list included, is drawn as separate
// triangles.
GLenum gl_primitive(PRIMITIVE_TYPE t)
{
    switch (t) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Byte offsets of the elements of a vertex format.
struct FVF_LAYOUT {
    // An offset means something only when the format has that element. Zero is also what an absent
    // element leaves, so setup_arrays tests the format bits and never the offset.
    UINT normal = 0, diffuse = 0, specular = 0;
    UINT texcoord[8] = {};
    GLint texcoord_size[8] = {};
    DWORD sets = 0;
    GLint position_size = 3;
};

// Walks the elements in their fixed order in memory, adding up sizes as it goes. With a 12-byte
// position, a normal, a diffuse colour and one two-float coordinate set, the normal lies at 12,
// the colour at 24 and the set at 28.
FVF_LAYOUT layout_of(DWORD fvf)
{
    FVF_LAYOUT l;
    UINT at = fvf_vertex_size(fvf & FVF_POSITION_MASK);
    if (fvf & FVF_NORMAL) { l.normal = at; at += 12; }
    // The point size gets no array of its own, but its four bytes must be stepped over or every
    // later offset would be wrong.
    if (fvf & FVF_PSIZE) at += 4;
    if (fvf & FVF_DIFFUSE) { l.diffuse = at; at += 4; }
    if (fvf & FVF_SPECULAR) { l.specular = at; at += 4; }
    l.sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    // The offset and size arrays have room for eight sets.
    if (l.sets > 8) l.sets = 8;
    // Indexed by the size code of a set: code 0 means two floats, 1 three, 2 four and 3 a single
    // one.
    static constexpr GLint floats_of_code[4] = {2, 3, 4, 1};
    for (DWORD s = 0; s < l.sets; ++s) {
        l.texcoord[s] = at;
        l.texcoord_size[s] = floats_of_code[fvf_texcoord_size_code(fvf, s)];
        at += 4 * static_cast<UINT>(l.texcoord_size[s]);
    }
    return l;
}

}  // namespace

HRESULT DEVICE_GL::set_vertex_shader(DWORD fvf)
{
    // Nothing goes to GL here. The next draw hands the format to flush_state and setup_arrays,
    // which compare it with the one they last set up.
    m_fvf = fvf;
    return S_OK;
}

HRESULT DEVICE_GL::set_stream_source(UINT stream, VERTEX_BUFFER* buffer, UINT stride)
{
    // Vertices come from one stream, so stream 0 is the only one accepted.
    if (stream != 0) return ERR_INVALIDCALL;
    apply_releases();
    // A null buffer is stored too; the draws from buffers then return ERR_INVALIDCALL.
    m_stream = static_cast<VERTEX_BUFFER_GL*>(buffer);
    m_stride = stride;
    return S_OK;
}

HRESULT DEVICE_GL::set_indices(INDEX_BUFFER* buffer, UINT base_vertex)
{
    apply_releases();
    m_indices = static_cast<INDEX_BUFFER_GL*>(buffer);
    // Takes effect in draw_indexed_primitive alone, where GL adds it to each index. The arrays are
    // set up without it, so changing it does not force them to be set up again.
    m_base_vertex = base_vertex;
    return S_OK;
}

// Points the GL arrays at the vertices, unless the last call had the same five inputs. The owner
// counts beside the base because two buffers can give equal base values for different data. GL
// ties each pointer to the array buffer bound at the time of the call, so the right one must be
// bound before this runs.
void DEVICE_GL::setup_arrays(const void* owner, const BYTE* base, DWORD fvf, UINT stride)
{
    // Which coordinate set each active unit reads.
    DWORD coords = 0;
    // Three bits for each unit: unit 0 reading set 1 and unit 1 reading set 2 give 1 + (2 << 3) =
    // 17. The upper bits of the state choose generated coordinates, which emit_stages handles, and
    // are masked off.
    for (int u = 0; u < m_max_units; ++u) coords |= (m_state.stage[u][TSS_TEXCOORDINDEX] & 7u) << (3 * u);
    if (owner == m_array_owner && base == m_array_base && fvf == m_array_fvf && stride == m_array_stride && coords == m_array_coords) return;
    m_array_owner = owner;
    m_array_base = base;
    m_array_fvf = fvf;
    m_array_stride = stride;
    m_array_coords = coords;

    const FVF_LAYOUT l = layout_of(fvf);
    const GLsizei s = static_cast<GLsizei>(stride);
    // Three floats are read in pre-transformed formats as well; the fourth, the reciprocal w, is
    // skipped and the matrix of emit_transforms maps the pixels.
    glVertexPointer(3, GL_FLOAT, s, base);
    if (fvf & FVF_NORMAL) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, s, base + l.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // With the array off, each vertex takes this current normal. Zero gives no diffuse light
        // from any source, which leaves ambient and emissive.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    // Colours are 0xAARRGGBB words: the bytes B, G, R, A in memory.
    if (fvf & FVF_DIFFUSE) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + l.diffuse);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);  // no colour in the format: white
    }
    if (fvf & FVF_SPECULAR) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + l.specular);
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        // Black, so that a colour sum adds nothing.
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    for (int u = 0; u < m_max_units; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        // Several units may read the same set; each then gets its own pointer to the same offset.
        const DWORD set = m_state.stage[u][TSS_TEXCOORDINDEX] & 7u;
        if (set < l.sets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(l.texcoord_size[set], GL_FLOAT, s, base + l.texcoord[set]);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    glClientActiveTexture(GL_TEXTURE0);
}

// The pass a draw belongs to, as its states tell (for the draw profile).
DRAW_PASS DEVICE_GL::pass_of_draw(DWORD fvf) const
{
    // The tests below run in order and the first match wins, so a blended draw with flipped
    // culling counts as a reflection. With the profile off the answer is not used, since begin
    // returns at once.
    if (!m_profile.on()) return PASS_OPAQUE;
    const DWORD* rs = m_state.render;
    if ((fvf & FVF_POSITION_MASK) == FVF_XYZRHW) return PASS_SCREEN_2D;
    // How many scenes this frame will have is not known yet during its first one, so the last
    // frame's count stands in.
    if (m_scene_in_frame == 1 && m_scenes_last_frame > 1) return PASS_SKY;
    if (rs[RS_STENCILENABLE] && rs[RS_STENCILPASS] == STENCILOP_INVERT) return PASS_FLAT_SHADOWS;
    // Rests on the numeric order of the operations: those from STENCILOP_INCRSAT up derive the new
    // value from the old one.
    if (rs[RS_STENCILENABLE] && (rs[RS_STENCILPASS] >= STENCILOP_INCRSAT || rs[RS_STENCILZFAIL] >= STENCILOP_INCRSAT) &&
        rs[RS_STENCILPASS] != STENCILOP_INVERT) {
        return PASS_STENCIL_SHADOWS;
    }
    if (rs[RS_CULLMODE] == CULL_CW) return PASS_REFLECTIONS;
    if (rs[RS_ALPHABLENDENABLE] && rs[RS_DESTBLEND] == BLEND_ONE) return PASS_ADDITIVE;
    if (rs[RS_ALPHABLENDENABLE]) return PASS_TRANSPARENT;
    return PASS_OPAQUE;
}

// Brings GL in line with the device's tables just before a draw. The caller binds the vertex
// buffer, or unbinds it for caller memory, beforehand, since setup_arrays captures that binding.
// On false the callers skip the draw and still return S_OK.
bool DEVICE_GL::prepare_draw(const void* owner, const BYTE* base, DWORD fvf, UINT stride)
{
    keep_back_buffer_size();
    if (m_loss != S_OK) return false;
    flush_state(fvf);
    setup_arrays(owner, base, fvf, stride);
#ifndef NDEBUG
    log_new_hazards();
#endif
    return true;
}

HRESULT DEVICE_GL::draw_primitive(PRIMITIVE_TYPE type, UINT start_vertex, UINT primitive_count)
{
    const auto hold = hold_resources_for_draw();
    if (!m_stream || !m_stride) return ERR_INVALIDCALL;
    const UINT n = primitive_vertex_count(type, primitive_count);
    if (static_cast<uint64_t>(start_vertex + n) * m_stride > m_stream->store.bytes.size()) return ERR_INVALIDCALL;
    const BYTE* base = m_stream->bind_for_draw();
    if (!prepare_draw(m_stream, base, m_fvf, m_stride)) return S_OK;
    // Begun after prepare_draw, so the cost of setting states and binding stays out of the draw's
    // figures.
    m_profile.begin(pass_of_draw(m_fvf));
    glDrawArrays(gl_primitive(type), static_cast<GLint>(start_vertex), static_cast<GLsizei>(n));
    m_profile.end();
    return S_OK;
}

HRESULT DEVICE_GL::draw_indexed_primitive(PRIMITIVE_TYPE type, UINT min_index, UINT vertex_count, UINT start_index,
                                          UINT primitive_count)
{
    const auto hold = hold_resources_for_draw();
    if (!m_stream || !m_stride || !m_indices) return ERR_INVALIDCALL;
    const UINT n = primitive_vertex_count(type, primitive_count);
    const UINT index_size = m_indices->format == FMT_INDEX32 ? 4 : 2;
    if (static_cast<uint64_t>(start_index + n) * index_size > m_indices->store.bytes.size()) return ERR_INVALIDCALL;
    const BYTE* base = m_stream->bind_for_draw();
    const BYTE* indices = m_indices->bind_for_draw();
    if (!prepare_draw(m_stream, base, m_fvf, m_stride)) return S_OK;
    // The last index is inclusive: min_index 10 with 4 vertices gives 13. The range holds for the
    // indices as stored, before m_base_vertex is added.
    const GLuint last = vertex_count ? min_index + vertex_count - 1 : min_index;
    m_profile.begin(pass_of_draw(m_fvf));
    glDrawRangeElementsBaseVertex(gl_primitive(type), min_index, last, static_cast<GLsizei>(n),
                                  index_size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                  indices + static_cast<size_t>(start_index) * index_size,
                                  static_cast<GLint>(m_base_vertex));
    m_profile.end();
    return S_OK;
}

HRESULT DEVICE_GL::draw_primitive_up(PRIMITIVE_TYPE type, UINT primitive_count, const void* vertices, UINT stride)
{
    if (!vertices || !stride) return ERR_INVALIDCALL;
    const auto hold = hold_resources_for_draw();
    // A draw from caller memory drops the stream and the indices, so a later draw from buffers
    // needs set_stream_source again. The argument check comes first and leaves them alone when it
    // rejects the call.
    m_stream = nullptr;
    m_indices = nullptr;
    // With no buffer bound, GL reads the array pointers as addresses and not as offsets into a
    // buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!prepare_draw(vertices, static_cast<const BYTE*>(vertices), m_fvf, stride)) return S_OK;
    m_profile.begin(pass_of_draw(m_fvf));
    glDrawArrays(gl_primitive(type), 0, static_cast<GLsizei>(primitive_vertex_count(type, primitive_count)));
    m_profile.end();
    m_array_base = nullptr;  // caller memory: never trust the pointer again
    // No real format has this value, so the next setup_arrays cannot match even when its base is
    // null as well.
    m_array_fvf = 0xFFFFFFFFu;
    return S_OK;
}

HRESULT DEVICE_GL::draw_indexed_primitive_up(PRIMITIVE_TYPE type, UINT min_index, UINT vertex_count,
                                             UINT primitive_count, const void* indices, FORMAT index_format,
                                             const void* vertices, UINT stride)
{
    if (!vertices || !indices || !stride) return ERR_INVALIDCALL;
    const auto hold = hold_resources_for_draw();
    m_stream = nullptr;
    m_indices = nullptr;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The same holds for the indices: while an element buffer is bound, GL would take `indices` as
    // an offset into it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!prepare_draw(vertices, static_cast<const BYTE*>(vertices), m_fvf, stride)) return S_OK;
    // No base vertex applies here: the indices count from the start of `vertices`.
    const GLuint last = vertex_count ? min_index + vertex_count - 1 : min_index;
    m_profile.begin(pass_of_draw(m_fvf));
    glDrawRangeElements(gl_primitive(type), min_index, last,
                        static_cast<GLsizei>(primitive_vertex_count(type, primitive_count)),
                        index_format == FMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    m_profile.end();
    m_array_base = nullptr;
    m_array_fvf = 0xFFFFFFFFu;
    return S_OK;
}

}  // namespace platform
