// The OpenGL device's fixed-function state: setters record into the table and
// mark a group dirty; the groups go to GL together just before a draw.
#include <algorithm>
#include <cstring>

#include "platform/device_gl.h"
#include "platform/log_hook.h"

namespace platform {
namespace {

// Maps a render state to the group that sends it to GL. A state that yields 0 is kept in the table
// but makes nothing dirty. A state newly read by an emit function must be listed under that
// function's group, or a change to it would not reach GL until something else made the group
// dirty.
uint32_t dirty_group_of(DWORD state)
{
    using D = DEVICE_GL;
    switch (state) {
    // The depth group sends the mask, function and bias. Whether the test is on is worked out by
    // emit_test_switches at each draw, and the same goes for RS_STENCILENABLE.
    case RS_ZENABLE:
    case RS_ZWRITEENABLE:
    case RS_ZFUNC:
    case RS_ZBIAS:
        return D::D_DEPTH;
    case RS_ALPHABLENDENABLE:
    case RS_SRCBLEND:
    case RS_DESTBLEND:
    case RS_BLENDOP:
        return D::D_BLEND;
    case RS_ALPHATESTENABLE:
    case RS_ALPHAFUNC:
    case RS_ALPHAREF:
        return D::D_ALPHATEST;
    case RS_CULLMODE:
        return D::D_CULL;
    case RS_FILLMODE:
        return D::D_FILL;
    case RS_STENCILENABLE:
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILMASK:
    case RS_STENCILWRITEMASK:
        return D::D_STENCIL;
    case RS_FOGENABLE:
    case RS_FOGCOLOR:
    case RS_FOGTABLEMODE:
    case RS_FOGVERTEXMODE:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY:
    case RS_RANGEFOGENABLE:
        return D::D_FOG;
    case RS_LIGHTING:
    case RS_AMBIENT:
    case RS_COLORVERTEX:
    case RS_LOCALVIEWER:
    case RS_NORMALIZENORMALS:
    case RS_SPECULARENABLE:
    case RS_DIFFUSEMATERIALSOURCE:
    case RS_AMBIENTMATERIALSOURCE:
    case RS_SPECULARMATERIALSOURCE:
    case RS_EMISSIVEMATERIALSOURCE:
        return D::D_LIGHTING;
    // Handled in emit_transforms and not in emit_render_states, because plane equations depend on
    // the modelview matrix.
    case RS_CLIPPLANEENABLE:
        return D::D_CLIP;
    case RS_COLORWRITEENABLE:
        return D::D_COLORWRITE;
    // GL keeps the constant colour per texture unit, so a new factor means sending the stages
    // again.
    case RS_TEXTUREFACTOR:
        return D::D_STAGES;
    case RS_DITHERENABLE:
    case RS_SHADEMODE:
    case RS_POINTSIZE:
    case RS_MULTISAMPLEANTIALIAS:
        return D::D_MISC;
    default:
        return 0;
    }
}

// The two "both" factors have no GL counterpart and must be resolved before this is called, as
// emit_render_states does; here they would fall to GL_ONE.
GLenum gl_blend(DWORD b)
{
    switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Lights and materials take the same four floats through different GL calls; `is_light` picks the
// call and with it the meaning of the first argument.
void set_color(GLenum light_or_face, GLenum what, const D3DCOLORVALUE& c, bool is_light)
{
    const float v[4] = {c.r, c.g, c.b, c.a};
    if (is_light) {
        glLightfv(light_or_face, what, v);
    } else {
        glMaterialfv(light_or_face, what, v);
    }
}

// Splits 0xAARRGGBB into red, green, blue, alpha from 0 to 1. 0x80FF4000 gives 1.0, 0.251, 0 and
// 0.502.
void color_of(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// One texture stage argument as a combiner source and operand.
void combiner_arg(DWORD arg, bool alpha, GLenum* source, GLenum* operand)
{
    switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE: *source = GL_PRIMARY_COLOR; break;
    case TA_TEXTURE: *source = GL_TEXTURE; break;
    case TA_TFACTOR: *source = GL_CONSTANT; break;
    case TA_SPECULAR: *source = GL_PRIMARY_COLOR; break;
    // TA_CURRENT ends here. On unit 0 GL_PREVIOUS is the primary colour, so the first stage starts
    // from the vertex colour.
    default: *source = GL_PREVIOUS; break;
    }
    const bool complement = (arg & TA_COMPLEMENT) != 0;
    // An alpha combiner accepts alpha operands only, so `alpha` forces them. For colour,
    // TA_ALPHAREPLICATE spreads the alpha over all three channels.
    if (alpha || (arg & TA_ALPHAREPLICATE)) {
        *operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    } else {
        *operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
}

// One colour or alpha operation of a stage on the active texture unit.
void emit_combiner(const DWORD* s, bool alpha)
{
    // `s` is one stage's row of states, indexed by TEXTURE_STAGE_STATE. The GL calls act on the
    // active unit, so the caller selects it first. Colour and alpha are separate combiners, hence
    // two calls for each stage.
    const DWORD op = s[alpha ? TSS_ALPHAOP : TSS_COLOROP];
    DWORD arg1 = s[alpha ? TSS_ALPHAARG1 : TSS_COLORARG1];
    DWORD arg2 = s[alpha ? TSS_ALPHAARG2 : TSS_COLORARG2];
    GLenum mode = GL_MODULATE;
    float scale = 1.0f;
    GLenum third_source = 0;  // the interpolation weight of the blend ops
    switch (op) {
    case TOP_SELECTARG1: mode = GL_REPLACE; break;
    // GL_REPLACE reads source 0 alone, so the second argument is moved into the first one's place.
    case TOP_SELECTARG2: mode = GL_REPLACE; arg1 = arg2; break;
    case TOP_MODULATE2X: scale = 2.0f; break;
    case TOP_MODULATE4X: scale = 4.0f; break;
    case TOP_ADD:
    case TOP_ADDSMOOTH: mode = GL_ADD; break;
    case TOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
    case TOP_ADDSIGNED2X: mode = GL_ADD_SIGNED; scale = 2.0f; break;
    case TOP_SUBTRACT: mode = GL_SUBTRACT; break;
    // The four blend operations differ only in whose alpha is the weight. With a diffuse alpha of
    // 0.25 the result is 0.25 * arg1 + 0.75 * arg2.
    case TOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE; third_source = GL_PRIMARY_COLOR; break;
    case TOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE; third_source = GL_TEXTURE; break;
    case TOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE; third_source = GL_CONSTANT; break;
    case TOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE; third_source = GL_PREVIOUS; break;
    // GL_DOT3_RGBA exists for the colour combiner only. It writes the dot product to alpha too, so
    // the alpha combiner's result is ignored for that unit.
    case TOP_DOTPRODUCT3: mode = alpha ? GL_MODULATE : GL_DOT3_RGBA; break;
    default: break;  // MODULATE and the operations fixed-function GL lacks
    }
    GLenum src0, op0, src1, op1;
    combiner_arg(arg1, alpha, &src0, &op0);
    combiner_arg(arg2, alpha, &src1, &op1);
    if (alpha) {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(mode));
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, static_cast<GLint>(src0));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, static_cast<GLint>(op0));
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, static_cast<GLint>(src1));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, static_cast<GLint>(op1));
        // Only GL_INTERPOLATE reads source 2, so the other modes can leave an old value in it.
        if (third_source) {
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_ALPHA, static_cast<GLint>(third_source));
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
        }
        // Sent even when it is 1, because the unit keeps the scale of the last stage it ran: a
        // plain modulate after a 2X one would come out twice as bright.
        glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, scale);
    } else {
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(mode));
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, static_cast<GLint>(src0));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, static_cast<GLint>(op0));
        glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, static_cast<GLint>(src1));
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, static_cast<GLint>(op1));
        if (third_source) {
            // INTERPOLATE is arg0 * w + arg1 * (1 - w): the classic blend ops weight arg1.
            glTexEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, static_cast<GLint>(third_source));
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
        }
        // Kept apart from the alpha scale, so a stage can double its colour and leave its alpha as
        // it is.
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
    }
}

void load_fixed_projection(const D3DXMATRIX& p)
{
    // Depth 0..1 of the classic clip space becomes GL's -1..1: z' = 2z - w.
    static const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
    // GL multiplies on the right, so vertices meet `p` first and the depth fix after it. With w =
    // 1, depth 0 goes to -1, 0.5 to 0 and 1 to 1. The matrix is loaded without transposing: row
    // vectors stored by rows have the same memory layout as GL's column vectors stored by columns.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(fix);
    glMultMatrixf(&p._11);
}

}  // namespace

// Shared by the depth, alpha and stencil tests. An unknown value compares as "always", which
// agrees with the default of stencil_compare in the cleared-buffer tracking; the two must stay in
// step.
GLenum gl_compare(DWORD cmp)
{
    switch (cmp) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// GL's names are easily mistaken: GL_INCR stops at the top and GL_INCR_WRAP goes round. At 255,
// STENCILOP_INCRSAT leaves 255 and STENCILOP_INCR gives 0. stencil_after predicts these results,
// so a change here needs the same change there.
GLenum gl_stencil_op(DWORD op)
{
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// ---- Setters ----------------------------------------------------------------

HRESULT DEVICE_GL::set_render_state(RENDER_STATE state, DWORD value)
{
    HRESULT hr = m_state.set_render_state(state, value);
    // A rejected state leaves the groups as they were.
    if (SUCCEEDED(hr)) m_dirty |= dirty_group_of(state);
    return hr;
}

HRESULT DEVICE_GL::set_texture_stage_state(DWORD stage, TEXTURE_STAGE_STATE state, DWORD value)
{
    HRESULT hr = m_state.set_stage_state(stage, state, value);
    // One flag covers all stages: a change to any of them makes emit_stages send every active unit
    // again.
    if (SUCCEEDED(hr)) m_dirty |= D_STAGES;
    return hr;
}

HRESULT DEVICE_GL::set_texture(DWORD stage, TEXTURE_2D* texture)
{
    if (stage >= MAX_TEXTURE_STAGES) return ERR_INVALIDCALL;
    apply_releases();
    // Null is allowed and ends the chain of stages at this one. The pointer must come from this
    // device, since the cast is not checked.
    m_textures[stage] = static_cast<TEXTURE_GL*>(texture);
    m_dirty |= D_STAGES;
    return S_OK;
}

HRESULT DEVICE_GL::set_transform(DWORD type, const D3DXMATRIX* m)
{
    // A null slot means the table has no matrix for this type.
    D3DXMATRIX* slot = m_state.transform_slot(type);
    if (!slot || !m) return ERR_INVALIDCALL;
    *slot = *m;
    // Only the first world matrix marks D_WORLD, as emit_transforms uses no other. Further ones
    // are stored and can be read back through get_transform.
    if (type == TS_VIEW) m_dirty |= D_VIEW;
    else if (type == TS_PROJECTION) m_dirty |= D_PROJECTION;
    else if (type == transform_world(0)) m_dirty |= D_WORLD;
    else if (type >= TS_TEXTURE0 && type < TS_TEXTURE0 + MAX_TEXTURE_STAGES) m_dirty |= D_STAGES;
    return S_OK;
}

// Reads the table and not GL, so it returns the matrix as it was set, without the depth fix or the
// view and world product.
HRESULT DEVICE_GL::get_transform(DWORD type, D3DXMATRIX* out) const
{
    const D3DXMATRIX* slot = m_state.transform_slot(type);
    if (!slot || !out) return ERR_INVALIDCALL;
    *out = *slot;
    return S_OK;
}

HRESULT DEVICE_GL::set_material(const DEVICE_MATERIAL* m)
{
    if (!m) return ERR_INVALIDCALL;
    m_state.material = *m;
    // Material colours go out with the lighting group, not with the lights.
    m_dirty |= D_LIGHTING;
    return S_OK;
}

HRESULT DEVICE_GL::get_material(DEVICE_MATERIAL* out) const
{
    if (!out) return ERR_INVALIDCALL;
    *out = m_state.material;
    return S_OK;
}

HRESULT DEVICE_GL::set_light(DWORD index, const DEVICE_LIGHT* light)
{
    if (!light) return ERR_INVALIDCALL;
    // Makes the slot if the index is new. Only the description is replaced, so a light that is on
    // stays on and keeps its place in the enable order.
    m_state.lights[index].light = *light;
    m_dirty |= D_LIGHTS;
    return S_OK;
}

HRESULT DEVICE_GL::light_enable(DWORD index, BOOL on)
{
    HRESULT hr = m_state.light_enable(index, on);
    if (FAILED(hr)) {
        log_printf("graphics: light %u not enabled: %u lights are on already", static_cast<unsigned>(index),
                   static_cast<unsigned>(MAX_ACTIVE_LIGHTS));
    }
    m_dirty |= D_LIGHTS;
    return hr;
}

HRESULT DEVICE_GL::set_clip_plane(DWORD index, const float plane[4])
{
    if (index >= MAX_CLIP_PLANES || !plane) return ERR_INVALIDCALL;
    // The plane is copied as given, in world space; emit_transforms hands it to GL under the view
    // matrix.
    std::memcpy(m_state.clip_planes[index], plane, sizeof(float) * 4);
    m_dirty |= D_CLIP;
    return S_OK;
}

HRESULT DEVICE_GL::get_clip_plane(DWORD index, float out[4]) const
{
    if (index >= MAX_CLIP_PLANES || !out) return ERR_INVALIDCALL;
    std::memcpy(out, m_state.clip_planes[index], sizeof(float) * 4);
    return S_OK;
}

// ---- Emission ---------------------------------------------------------------

void DEVICE_GL::flush_state(DWORD fvf)
{
    const bool pretransformed = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    // Pre-transformed draws replace the projection and modelview and turn lighting and clip planes
    // off. A switch in either direction therefore makes these groups dirty, even when no setter
    // was called.
    if (pretransformed != m_pretransformed) {
        m_dirty |= D_VIEW | D_WORLD | D_PROJECTION | D_LIGHTING | D_CLIP;
    }
    // The lighting group depends on the format too: colour material needs a diffuse colour in the
    // vertices and the colour sum a specular one.
    if (fvf != m_lit_fvf) m_dirty |= D_LIGHTING;
    // Goes first because it updates m_pretransformed, which the lighting group reads in
    // emit_render_states.
    if (m_dirty & (D_VIEW | D_WORLD | D_PROJECTION | D_LIGHTS | D_CLIP)) emit_transforms(fvf);
    emit_render_states(m_dirty, fvf);
    // Runs at every draw, dirty or not: each draw can change what is known of the depth and
    // stencil buffers.
    emit_test_switches();
    emit_stages(fvf);
    // Cleared last, since emit_transforms and emit_stages read the flags from the member.
    m_dirty = 0;
}

// The depth and stencil tests go on in GL only where they can change a pixel
// (device_gl_cleared.h).
void DEVICE_GL::emit_test_switches()
{
    const DWORD* rs = m_state.render;
    const bool has_depth = m_params.enable_auto_depth_stencil != FALSE;
    // Stencil bits live in the depth buffer's format, so without a depth buffer there is no
    // stencil either.
    const bool has_stencil = has_depth && format_stencil_bits(m_params.auto_depth_stencil_format) > 0;
    DEPTH_STENCIL_STATES s;
    // Any mode but ZB_FALSE counts as on.
    s.depth_test = rs[RS_ZENABLE] != ZB_FALSE && has_depth;
    s.depth_write = rs[RS_ZWRITEENABLE] != FALSE;
    s.depth_func = rs[RS_ZFUNC];
    s.stencil_test = rs[RS_STENCILENABLE] && has_stencil;
    s.stencil_func = rs[RS_STENCILFUNC];
    s.stencil_ref = rs[RS_STENCILREF];
    s.stencil_mask = rs[RS_STENCILMASK];
    s.stencil_write_mask = rs[RS_STENCILWRITEMASK];
    s.stencil_fail = rs[RS_STENCILFAIL];
    s.stencil_zfail = rs[RS_STENCILZFAIL];
    s.stencil_pass = rs[RS_STENCILPASS];
    // Call it once per draw: it also records that the draw may write, so a later answer depends on
    // it. After a clear to 1.0, a CMP_LESSEQUAL draw with depth writes off gets depth_test false;
    // the first draw that tests and writes depth gets true and ends the knowledge.
    const TEST_SWITCHES on = m_cleared.for_draw(s);
    // m_gl_tests mirrors what GL has enabled, which saves calls when nothing changes. Code that
    // switches either test elsewhere must keep it up to date.
    if (on.depth_test != m_gl_tests.depth_test) {
        if (on.depth_test) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    if (on.stencil_test != m_gl_tests.stencil_test) {
        if (on.stencil_test) glEnable(GL_STENCIL_TEST);
        else glDisable(GL_STENCIL_TEST);
    }
    m_gl_tests = on;
}

void DEVICE_GL::emit_transforms(DWORD fvf)
{
    const bool pretransformed = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    // Remembered for the next flush_state, which compares it with the format of its own draw.
    m_pretransformed = pretransformed;
    if (pretransformed) {
        // Screen pixels, y down, depth 0..1.
        const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
        // Written column by column. At 640 by 480, pixel (320, 0) gives x = 2/640 * 320 - 1 = 0
        // and y = 1, the top edge; y = 480 gives -1. Depth 0.25 becomes -0.5.
        const float ortho[16] = {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 2, 0, -1, 1, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(ortho);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The planes belong to the 3D scene and would otherwise cut the screen-space vertices.
        for (DWORD i = 0; i < MAX_CLIP_PLANES; ++i) glDisable(GL_CLIP_PLANE0 + i);
        m_dirty |= D_VIEW | D_WORLD | D_PROJECTION | D_CLIP;  // back to the scene's at the next draw in 3D
        return;
    }
    // The projection has a matrix stack of its own and can stay when only the view or world
    // changed. The modelview below is rebuilt whenever this point is reached.
    if (m_dirty & D_PROJECTION) load_fixed_projection(m_state.projection);
    glMatrixMode(GL_MODELVIEW);
    // Lights and clip planes are world-space: GL takes them through the
    // modelview current at the call, so they go in with the view alone.
    glLoadMatrixf(&m_state.view._11);
    // GL stores light positions already transformed, so a new view means sending them again even
    // if no light changed.
    if (m_dirty & (D_VIEW | D_LIGHTS)) emit_lights();
    if (m_dirty & (D_VIEW | D_CLIP)) {
        const DWORD enabled = m_state.render[RS_CLIPPLANEENABLE];
        for (DWORD i = 0; i < MAX_CLIP_PLANES; ++i) {
            // A plane that is off keeps its old equation in GL. Switching it on marks D_CLIP, so
            // the current one is sent before it is used.
            if (enabled & (1u << i)) {
                const double eq[4] = {m_state.clip_planes[i][0], m_state.clip_planes[i][1], m_state.clip_planes[i][2],
                                      m_state.clip_planes[i][3]};
                glClipPlane(GL_CLIP_PLANE0 + i, eq);
                glEnable(GL_CLIP_PLANE0 + i);
            } else {
                glDisable(GL_CLIP_PLANE0 + i);
            }
        }
    }
    // Must come last: the product is view times world, so vertices go through world first, while
    // the lights and planes above have seen the view alone.
    glMultMatrixf(&m_state.world[0]._11);
}

void DEVICE_GL::emit_lights()
{
    // Up to eight enabled lights, whatever their indices, take the GL slots in
    // the order they were enabled.
    const DEVICE_STATE::LIGHT_SLOT* on[MAX_ACTIVE_LIGHTS];
    // Collects pointers into the table, so m_state.lights must not change while this runs. The
    // test on n keeps the writes within the array.
    int n = 0;
    for (const auto& [index, slot] : m_state.lights) {
        if (slot.enabled && n < static_cast<int>(MAX_ACTIVE_LIGHTS)) on[n++] = &slot;
    }
    // If light 12 was enabled before light 3, the table may list 3 first, but after sorting 12
    // takes GL_LIGHT0 and 3 takes GL_LIGHT1.
    for (int i = 1; i < n; ++i) {  // at most eight: insertion by enable order
        for (int j = i; j > 0 && on[j - 1]->order > on[j]->order; --j) std::swap(on[j - 1], on[j]);
    }
    for (int i = 0; i < static_cast<int>(MAX_ACTIVE_LIGHTS); ++i) {
        const GLenum gl = GL_LIGHT0 + i;
        // Slots past the enabled lights are switched off, as an earlier draw may have used them.
        if (i >= n) {
            glDisable(gl);
            continue;
        }
        const DEVICE_LIGHT& l = on[i]->light;
        glEnable(gl);
        set_color(gl, GL_DIFFUSE, l.diffuse, true);
        set_color(gl, GL_SPECULAR, l.specular, true);
        set_color(gl, GL_AMBIENT, l.ambient, true);
        if (l.type == LIGHT_DIRECTIONAL) {
            // The table holds the way the light travels and GL wants the way towards it, hence the
            // signs. A light shining down, (0, -1, 0), becomes (0, 1, 0), and the zero w makes it
            // a direction.
            const float dir[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
            glLightfv(gl, GL_POSITION, dir);
            // A slot keeps the cone and attenuation of the light it held before, so they are reset
            // here even though a directional light has neither. A cutoff of 180 means no cone.
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        // A w of 1 makes it a place in the world.
        const float pos[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
        glLightfv(gl, GL_POSITION, pos);
        // GL has no range: the attenuation darkens what lies beyond it.
        const ATTENUATION a = attenuation_within_range(l);
        glLightf(gl, GL_CONSTANT_ATTENUATION, a.constant);
        glLightf(gl, GL_LINEAR_ATTENUATION, a.linear);
        glLightf(gl, GL_QUADRATIC_ATTENUATION, a.quadratic);
        // `phi` is the full angle of the cone in radians and GL takes half of it in degrees:
        // 1.5708 gives 45. The clamps keep both values within the ranges GL accepts; a value
        // outside them would be refused and the slot would keep its old one.
        if (l.type == LIGHT_SPOT) {
            const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
            glLightfv(gl, GL_SPOT_DIRECTION, dir);
            // GL has one cone: the outer one, with the fall-off as its exponent.
            glLightf(gl, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
            glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
        } else {
            // A point light shines all round, so a cone left by an earlier spot light must go.
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
        }
    }
}

void DEVICE_GL::emit_render_states(uint32_t dirty, DWORD fvf)
{
    // Each group below is sent whole from the table when its bit is set, so one changed state
    // sends its neighbours again. The enables of the depth and stencil tests are left to
    // emit_test_switches.
    const DWORD* rs = m_state.render;
    if (dirty & D_DEPTH) {
        glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glDepthFunc(gl_compare(rs[RS_ZFUNC]));
        if (rs[RS_ZBIAS]) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // A negative offset pulls the surface towards the viewer: a bias of 4 moves it by four
            // of the smallest depth steps, whatever its slope.
            glPolygonOffset(0.0f, -static_cast<float>(rs[RS_ZBIAS]));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    if (dirty & D_BLEND) {
        if (rs[RS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        // The loop below runs over copies of the two factors, so it can assign to src and dst. The
        // first "both" factor found decides the pair and the other factor is dropped.
        DWORD src = rs[RS_SRCBLEND], dst = rs[RS_DESTBLEND];
        // The two "both" factors set source and destination at once.
        for (DWORD both : {src, dst}) {
            if (both == BLEND_BOTHSRCALPHA) { src = BLEND_SRCALPHA; dst = BLEND_INVSRCALPHA; break; }
            if (both == BLEND_BOTHINVSRCALPHA) { src = BLEND_INVSRCALPHA; dst = BLEND_SRCALPHA; break; }
        }
        glBlendFunc(gl_blend(src), gl_blend(dst));
        // Indexed by the blend operation, whose values start at 1; entry 0 makes an unset state
        // add.
        static const GLenum ops[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
        glBlendEquation(rs[RS_BLENDOP] <= BLENDOP_MAX ? ops[rs[RS_BLENDOP]] : GL_FUNC_ADD);
    }
    if (dirty & D_ALPHATEST) {
        if (rs[RS_ALPHATESTENABLE]) glEnable(GL_ALPHA_TEST);
        else glDisable(GL_ALPHA_TEST);
        // Half a step below the reference, so 8-bit alpha equal to it passes
        // "greater or equal" exactly; half above for the strict comparisons.
        const DWORD func = rs[RS_ALPHAFUNC];
        const float ref = static_cast<float>(rs[RS_ALPHAREF] & 0xFF);
        // With a reference of 128, "greater or equal" compares against 127.5: alpha 128 passes and
        // 127 fails. "Greater" compares against 128.5, so 128 fails and 129 passes. The other
        // functions use the reference as it is.
        const float offset = (func == CMP_GREATER || func == CMP_LESSEQUAL) ? 0.5f
                             : (func == CMP_GREATEREQUAL || func == CMP_LESS) ? -0.5f
                                                                              : 0.0f;
        glAlphaFunc(gl_compare(func), (ref + offset) / 255.0f);
    }
    if (dirty & D_CULL) {
        // Counter-clockwise culling keeps the clockwise faces: they are the front.
        const DWORD cull = rs[RS_CULLMODE];
        if (cull == CULL_NONE) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            // Back faces are always the ones removed; the cull mode only decides which winding is
            // the front. Materials are set for both sides, so flipping the front does not change
            // them.
            glFrontFace(cull == CULL_CCW ? GL_CW : GL_CCW);
        }
    }
    if (dirty & D_FILL) {
        const DWORD f = rs[RS_FILLMODE];
        // Both sides share the mode, and an unknown value fills.
        glPolygonMode(GL_FRONT_AND_BACK, f == FILL_POINT ? GL_POINT : f == FILL_WIREFRAME ? GL_LINE : GL_FILL);
    }
    if (dirty & D_STENCIL) {
        // The reference is cut to 8 bits because GL clamps instead of wrapping: 0x100 would become
        // 255 in an 8-bit buffer, where the cut gives 0, the value CLEARED_BUFFERS works with.
        glStencilFunc(gl_compare(rs[RS_STENCILFUNC]), static_cast<GLint>(rs[RS_STENCILREF] & 0xFF),
                      rs[RS_STENCILMASK]);
        glStencilOp(gl_stencil_op(rs[RS_STENCILFAIL]), gl_stencil_op(rs[RS_STENCILZFAIL]),
                    gl_stencil_op(rs[RS_STENCILPASS]));
        glStencilMask(rs[RS_STENCILWRITEMASK]);
    }
    if (dirty & D_FOG) {
        // The table mode wins when both are set. Either one ends up as GL's single fog, so a draw
        // with fog enabled but both modes at FOG_NONE gets none.
        const DWORD mode = rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
        if (rs[RS_FOGENABLE] && mode != FOG_NONE) {
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, mode == FOG_EXP ? GL_EXP : mode == FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
            float c[4];
            color_of(rs[RS_FOGCOLOR], c);
            glFogfv(GL_FOG_COLOR, c);
            // The table stores these as DWORDs; state_float gives back the float.
            glFogf(GL_FOG_START, state_float(rs[RS_FOGSTART]));
            glFogf(GL_FOG_END, state_float(rs[RS_FOGEND]));
            glFogf(GL_FOG_DENSITY, state_float(rs[RS_FOGDENSITY]));
        } else {
            glDisable(GL_FOG);
        }
    }
    if (dirty & D_LIGHTING) {
        // Noted here, where the group is really sent, so flush_state can tell when another format
        // needs it again.
        m_lit_fvf = fvf;
        // Pre-transformed vertices bring finished colours, so they stay unlit even with
        // RS_LIGHTING on.
        const bool lit = rs[RS_LIGHTING] && !m_pretransformed;
        if (lit) glEnable(GL_LIGHTING);
        else glDisable(GL_LIGHTING);
        float ambient[4];
        color_of(rs[RS_AMBIENT], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[RS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        if (rs[RS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE);
        else glDisable(GL_NORMALIZE);
        const DEVICE_MATERIAL& m = m_state.material;
        set_color(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuse, false);
        set_color(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambient, false);
        set_color(GL_FRONT_AND_BACK, GL_EMISSION, m.emissive, false);
        // With specular off the material reflects none, which removes the highlights of every
        // light without touching the lights.
        const D3DCOLORVALUE no_specular{0, 0, 0, 0};
        set_color(GL_FRONT_AND_BACK, GL_SPECULAR, rs[RS_SPECULARENABLE] ? m.specular : no_specular, false);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.power, 0.0f, 128.0f));
        // The vertex colour stands for the material where the sources say so.
        const bool vertex_colour = rs[RS_COLORVERTEX] && (fvf & FVF_DIFFUSE);
        // MCS_COLOR1 names the diffuse colour of the vertex. Without one in the format the
        // material's own colours are used, whatever the sources say.
        const bool diffuse = vertex_colour && rs[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1;
        const bool ambient_src = vertex_colour && rs[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1;
        if (diffuse || ambient_src) {
            glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient_src ? GL_AMBIENT_AND_DIFFUSE
                                                : diffuse             ? GL_DIFFUSE
                                                                      : GL_AMBIENT);
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
        // Adds the vertex specular after texturing. It is for unlit draws only: with lighting on,
        // the highlights come from the material and the lights.
        if (!lit && rs[RS_SPECULARENABLE] && (fvf & FVF_SPECULAR)) glEnable(GL_COLOR_SUM);
        else glDisable(GL_COLOR_SUM);
    }
    if (dirty & D_COLORWRITE) {
        const DWORD w = rs[RS_COLORWRITEENABLE];
        // Turns each bit into a GL boolean, so a mask with only the red and alpha bits leaves
        // green and blue in the target unchanged.
        glColorMask((w & COLORWRITE_RED) != 0, (w & COLORWRITE_GREEN) != 0, (w & COLORWRITE_BLUE) != 0,
                    (w & COLORWRITE_ALPHA) != 0);
    }
    if (dirty & D_MISC) {
        if (rs[RS_DITHERENABLE]) glEnable(GL_DITHER);
        else glDisable(GL_DITHER);
        glShadeModel(rs[RS_SHADEMODE] == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        // A size below one pixel, zero included, is raised to one; GL refuses a size of zero or
        // less.
        glPointSize(std::max(1.0f, state_float(rs[RS_POINTSIZE])));
        if (rs[RS_MULTISAMPLEANTIALIAS]) glEnable(GL_MULTISAMPLE);
        else glDisable(GL_MULTISAMPLE);
    }
}

void DEVICE_GL::emit_stages(DWORD fvf)
{
    // The chain runs from stage 0 to the first stage that is disabled or has no
    // texture; GL units past it are switched off.
    int active = 0;
    while (active < m_max_units && m_textures[active] && m_state.stage[active][TSS_COLOROP] != TOP_DISABLE) ++active;
    // Covers stage states, textures, texture matrices and the texture factor, not textures alone.
    const bool textures_changed = (m_dirty & D_STAGES) != 0;
    // Goes on to the units the last draw had on. With three on before and one active now, unit 0
    // is set up and units 1 and 2 are switched off.
    for (int unit = 0; unit < std::max(active, m_units_enabled); ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        if (unit >= active) {
            glDisable(GL_TEXTURE_2D);
            // Coordinate generation is switched on and off per unit and would otherwise still be
            // on when the unit is used again.
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            continue;
        }
        const DWORD* s = m_state.stage[unit];
        TEXTURE_GL* t = m_textures[unit];
        // Binding and sampler states are handled at every draw, ahead of the shortcut below, so
        // they do not depend on D_STAGES. The filter and address settings are stage states, hence
        // the row `s`.
        t->bind_for_draw(m_has_s3tc);
        t->apply_sampler(s, m_has_aniso, m_max_aniso);
        // The combiner, generation and matrix settings are still in the unit from an earlier draw.
        // A unit that was off is always set up in full.
        if (!textures_changed && unit < m_units_enabled) continue;
        glEnable(GL_TEXTURE_2D);
        // The combiner settings have no effect in any other environment mode.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        emit_combiner(s, false);
        // A disabled alpha operation passes the alpha on.
        if (s[TSS_ALPHAOP] == TOP_DISABLE) {
            // Laid out by the numbering of TEXTURE_STAGE_STATE: the entries from 4 on are the
            // alpha operation and its two arguments. It becomes GL_REPLACE with the alpha of
            // GL_PREVIOUS.
            const DWORD pass[TEXTURE_STAGE_STATE_COUNT] = {0, 0, 0, 0, TOP_SELECTARG1, TA_CURRENT, TA_CURRENT};
            emit_combiner(pass, true);
        } else {
            emit_combiner(s, true);
        }
        float factor[4];
        color_of(m_state.render[RS_TEXTUREFACTOR], factor);
        // The constant belongs to the active unit, so each unit gets its own copy of the one
        // factor.
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        // The upper half holds the generation mode, the lower half the number of the coordinate
        // set, which setup_arrays reads.
        const DWORD gen = s[TSS_TEXCOORDINDEX] & 0xFFFF0000u;
        if (gen == TCI_PASSTHRU) {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
        } else {
            // Any mode besides the two named becomes a reflection map. Generated coordinates
            // replace those of the unit's array.
            const GLint mode = gen == TCI_CAMERASPACENORMAL     ? GL_NORMAL_MAP
                               : gen == TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                                                                : GL_REFLECTION_MAP;
            if (mode == GL_EYE_LINEAR) {
                // Eye planes go through the modelview current now: load none.
                glMatrixMode(GL_MODELVIEW);
                // Saves the view and world product that emit_transforms left there; the draw still
                // needs it after the planes are set.
                glPushMatrix();
                glLoadIdentity();
                // One axis for each coordinate, so s, t and r are the eye-space x, y and z of the
                // vertex, ready for the texture matrix below.
                const float px[4] = {1, 0, 0, 0}, py[4] = {0, 1, 0, 0}, pz[4] = {0, 0, 1, 0};
                glTexGenfv(GL_S, GL_EYE_PLANE, px);
                glTexGenfv(GL_T, GL_EYE_PLANE, py);
                glTexGenfv(GL_R, GL_EYE_PLANE, pz);
                glPopMatrix();
            }
            for (GLenum c : {GL_S, GL_T, GL_R}) glTexGeni(c, GL_TEXTURE_GEN_MODE, mode);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
        }
        glMatrixMode(GL_TEXTURE);
        // Without the identity, the unit would keep the matrix of an earlier draw.
        if (s[TSS_TEXTURETRANSFORMFLAGS] != TTFF_DISABLE) glLoadMatrixf(&m_state.texture[unit]._11);
        else glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    // The next draw uses this to know which units are set up and which it must switch off.
    m_units_enabled = active;
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace platform
