/*
 * Defines the constants, enums and plain records that pass between the game and its device. The
 * state enums double as array indices: DEVICE_STATE keeps one DWORD per render state and one per
 * stage and stage state, sized by the COUNT constants here. Each value travels as a raw DWORD, so
 * a float setting is packed with float_state before it is stored and unpacked with state_float
 * after it is read. Enums have a DWORD base so that they match those tables and record fields in
 * width, and the two records with a fixed layout have their sizes asserted.
 */
#pragma once
// The vocabulary of the graphics device: render states, texture stage states,
// formats, flags and the records the device takes. The numbers are the ones the
// game's data files store ("Game.ini" formats, blend factors of descriptors,
// vertex format bits of meshes), so they must never change.
#include "platform/d3dx_types.h"
#include "platform/pixel_format.h"
#include "platform/vertex_format.h"
#include "platform/win_types.h"

namespace platform {

// Result codes of the device beside S_OK / E_FAIL / E_OUTOFMEMORY / E_INVALIDARG.
constexpr HRESULT device_error(unsigned code) { return static_cast<HRESULT>(0x88760000u | code); }
// The top bit of 0x88760000 makes these codes negative as an HRESULT, so a plain sign test sees
// failure. The code fills the low bits: 2072 is 0x818, which gives 0x88760818.
constexpr HRESULT ERR_WRONGTEXTUREFORMAT = device_error(2072);
constexpr HRESULT ERR_UNSUPPORTEDCOLOROPERATION = device_error(2073);
constexpr HRESULT ERR_UNSUPPORTEDCOLORARG = device_error(2074);
constexpr HRESULT ERR_UNSUPPORTEDALPHAOPERATION = device_error(2075);
constexpr HRESULT ERR_UNSUPPORTEDALPHAARG = device_error(2076);
constexpr HRESULT ERR_TOOMANYOPERATIONS = device_error(2077);
constexpr HRESULT ERR_CONFLICTINGTEXTUREFILTER = device_error(2078);
constexpr HRESULT ERR_UNSUPPORTEDFACTORVALUE = device_error(2079);
constexpr HRESULT ERR_CONFLICTINGRENDERSTATE = device_error(2081);
constexpr HRESULT ERR_UNSUPPORTEDTEXTUREFILTER = device_error(2082);
constexpr HRESULT ERR_CONFLICTINGTEXTUREPALETTE = device_error(2086);
constexpr HRESULT ERR_DRIVERINTERNALERROR = device_error(2087);
constexpr HRESULT ERR_NOTFOUND = device_error(2150);
constexpr HRESULT ERR_MOREDATA = device_error(2151);
constexpr HRESULT ERR_DEVICELOST = device_error(2152);
constexpr HRESULT ERR_DEVICENOTRESET = device_error(2153);
constexpr HRESULT ERR_NOTAVAILABLE = device_error(2154);
// 380 lies apart from the 2072 to 2157 run of the other codes and comes out as 0x8876017C.
constexpr HRESULT ERR_OUTOFVIDEOMEMORY = device_error(380);
constexpr HRESULT ERR_INVALIDDEVICE = device_error(2155);
// The answer of the DEVICE_STATE setters and getters for a state, stage or index out of range.
constexpr HRESULT ERR_INVALIDCALL = device_error(2156);
constexpr HRESULT ERR_DRIVERINVALIDCALL = device_error(2157);

// Each number is used directly as an index into DEVICE_STATE::render. The numbering has gaps, such
// as 11 to 13, which simply remain as unnamed slots in that table.
enum RENDER_STATE : DWORD {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_LINEPATTERN = 10,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_ZVISIBLE = 30,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,  // float bits
    RS_FOGEND = 37,    // float bits
    RS_FOGDENSITY = 38,  // float bits
    RS_EDGEANTIALIAS = 40,
    RS_ZBIAS = 47,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_WRAP0 = 128,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_LOCALVIEWER = 142,
    RS_NORMALIZENORMALS = 143,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_AMBIENTMATERIALSOURCE = 147,
    RS_EMISSIVEMATERIALSOURCE = 148,
    RS_VERTEXBLEND = 151,
    RS_CLIPPLANEENABLE = 152,
    RS_SOFTWAREVERTEXPROCESSING = 153,
    RS_POINTSIZE = 154,  // float bits
    // Like RS_POINTSIZE, the size limits and the three point scale factors are floats in Direct3D,
    // so they need float_state and state_float as well.
    RS_POINTSIZE_MIN = 155,
    RS_POINTSPRITEENABLE = 156,
    RS_POINTSCALEENABLE = 157,
    RS_POINTSCALE_A = 158,
    RS_POINTSCALE_B = 159,
    RS_POINTSCALE_C = 160,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_MULTISAMPLEMASK = 162,
    RS_PATCHEDGESTYLE = 163,
    RS_PATCHSEGMENTS = 164,
    RS_DEBUGMONITORTOKEN = 165,
    RS_POINTSIZE_MAX = 166,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
    RS_TWEENFACTOR = 170,
    RS_BLENDOP = 171,
};
// The highest number, 171, plus one. A state numbered 172 or more needs this raised first, or it
// would index past the end of the table.
constexpr DWORD RENDER_STATE_COUNT = 172;  // table size: every state number is below it

// One stage holds both its combiner settings (operations and arguments) and its sampling settings
// (addressing and filters), so these numbers index a single row of DEVICE_STATE::stage. Numbers 0
// and 12 have no name here.
enum TEXTURE_STAGE_STATE : DWORD {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_BUMPENVMAT00 = 7,
    TSS_BUMPENVMAT01 = 8,
    TSS_BUMPENVMAT10 = 9,
    TSS_BUMPENVMAT11 = 10,
    TSS_TEXCOORDINDEX = 11,
    TSS_ADDRESSU = 13,
    TSS_ADDRESSV = 14,
    TSS_BORDERCOLOR = 15,
    TSS_MAGFILTER = 16,
    TSS_MINFILTER = 17,
    TSS_MIPFILTER = 18,
    TSS_MIPMAPLODBIAS = 19,
    TSS_MAXMIPLEVEL = 20,
    TSS_MAXANISOTROPY = 21,
    TSS_BUMPENVLSCALE = 22,
    TSS_BUMPENVLOFFSET = 23,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    TSS_ADDRESSW = 25,
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
    TSS_RESULTARG = 28,
};
// The highest number, 28, plus one; it sizes each stage's row and must grow with the enum.
constexpr DWORD TEXTURE_STAGE_STATE_COUNT = 29;
constexpr DWORD MAX_TEXTURE_STAGES = 8;

// The same operations serve TSS_COLOROP and TSS_ALPHAOP. Numbering starts at 1, so a zeroed stage
// entry is not TOP_DISABLE.
enum TEXTURE_OP : DWORD {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    TOP_ADDSIGNED = 8,
    TOP_ADDSIGNED2X = 9,
    TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11,
    // The blend operations up to TOP_BLENDCURRENTALPHA mix arg1 * a + arg2 * (1 - a) and differ in
    // where a comes from. The PM form takes arg1 as already multiplied by its alpha, so it
    // computes arg1 + arg2 * (1 - a).
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR = 18,
    TOP_MODULATECOLOR_ADDALPHA = 19,
    TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    TOP_MODULATEINVCOLOR_ADDALPHA = 21,
    TOP_BUMPENVMAP = 22,
    TOP_BUMPENVMAPLUMINANCE = 23,
    TOP_DOTPRODUCT3 = 24,
    // This and TOP_LERP take three inputs, which is what TSS_COLORARG0 and TSS_ALPHAARG0 are for.
    TOP_MULTIPLYADD = 25,
    TOP_LERP = 26,
};

// Texture stage arguments: a source in the low bits plus modifier flags.
enum TEXTURE_ARG : DWORD {
    // Masks off the modifiers before sources are compared: 0x12 & 0x0F is 2, TA_TEXTURE, while the
    // remaining 0x10 asks for its complement.
    TA_SELECTMASK = 0x0F,
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_TEMP = 5,
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20,
};

enum TEXTURE_FILTER : DWORD {
    // As the mip filter this turns mipmapping off, so only the base level is sampled.
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
    TEXF_FLATCUBIC = 4,
    TEXF_GAUSSIANCUBIC = 5,
};

enum TEXTURE_ADDRESS : DWORD {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TADDRESS_MIRRORONCE = 5,
};

// TSS_TEXTURETRANSFORMFLAGS
enum TEXTURE_TRANSFORM_FLAGS : DWORD {
    // The count is a plain number in the low bits, with TTFF_PROJECTED or'ed on top: 256 | 3 = 259
    // asks for three coordinates with the first two divided by the third. TTFF_COUNT3 equals 1 |
    // 2, so compare the count and don't test its bits.
    TTFF_DISABLE = 0,
    TTFF_COUNT1 = 1,
    TTFF_COUNT2 = 2,
    TTFF_COUNT3 = 3,
    TTFF_COUNT4 = 4,
    TTFF_PROJECTED = 256,
};

// High bits of TSS_TEXCOORDINDEX: generated texture coordinates.
enum TEXCOORD_GENERATION : DWORD {
    TCI_PASSTHRU = 0x00000,
    // Combined with a coordinate set index in the low half: 0x20001 is the camera space position
    // with set 1. These are values of one field, not separate flags; 0x30000 contains the bits of
    // both others, so compare the whole high half.
    TCI_CAMERASPACENORMAL = 0x10000,
    TCI_CAMERASPACEPOSITION = 0x20000,
    TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};

enum BLEND_FACTOR : DWORD {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,     // source SRCALPHA and destination INVSRCALPHA
    BLEND_BOTHINVSRCALPHA = 13,  // source INVSRCALPHA and destination SRCALPHA
};

enum BLEND_OP : DWORD {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

// The value minus one reads as three bits: 1 passes less, 2 passes equal, 4 passes greater.
// CMP_LESSEQUAL is 1 + (1 | 2) = 4 and CMP_NOTEQUAL is 1 + (1 | 4) = 6.
enum COMPARE_FUNC : DWORD {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};

enum STENCIL_OP : DWORD {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    // The SAT forms stop at the ends of the stencil range, while STENCILOP_INCR and STENCILOP_DECR
    // wrap around.
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};

// The name tells which winding is thrown away, not which one is drawn.
enum CULL_MODE : DWORD { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum FILL_MODE : DWORD { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum SHADE_MODE : DWORD { SHADE_FLAT = 1, SHADE_GOURAUD = 2, SHADE_PHONG = 3 };
enum ZBUFFER_TYPE : DWORD { ZB_FALSE = 0, ZB_TRUE = 1, ZB_USEW = 2 };
enum FOG_MODE : DWORD { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };
enum MATERIAL_COLOR_SOURCE : DWORD { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };
// Bits to be or'ed together: 1 | 2 | 4 | 8 = 15 writes all four channels.
enum COLOR_WRITE : DWORD { COLORWRITE_RED = 1, COLORWRITE_GREEN = 2, COLORWRITE_BLUE = 4, COLORWRITE_ALPHA = 8 };

// FORMAT and its size rules: platform/pixel_format.h.

enum POOL : DWORD { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };

enum USAGE : DWORD {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_SOFTWAREPROCESSING = 0x10,
    USAGE_DONOTCLIP = 0x20,
    USAGE_POINTS = 0x40,
    USAGE_DYNAMIC = 0x200,
};

enum LOCK_FLAGS : DWORD {
    LOCK_READONLY = 0x10,
    LOCK_NOSYSLOCK = 0x800,
    LOCK_NOOVERWRITE = 0x1000,
    LOCK_DISCARD = 0x2000,
    LOCK_NO_DIRTY_UPDATE = 0x8000,
};

enum RESOURCE_TYPE : DWORD {
    RTYPE_SURFACE = 1,
    RTYPE_VOLUME = 2,
    RTYPE_TEXTURE = 3,
    RTYPE_VOLUMETEXTURE = 4,
    RTYPE_CUBETEXTURE = 5,
    RTYPE_VERTEXBUFFER = 6,
    RTYPE_INDEXBUFFER = 7,
};

// Draws count primitives, not vertices: 4 triangles take 12 vertices as a list but 6 as a strip or
// fan.
enum PRIMITIVE_TYPE : DWORD {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

// Transform slots; the world matrices count up from TS_WORLD.
enum TRANSFORM_TYPE : DWORD {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    // The matrix of stage n is numbered 16 + n, so the eight stages take 16 to 23 and stay clear
    // of TS_WORLD.
    TS_TEXTURE0 = 16,
    TS_WORLD = 256,
};
// Does not check the index. With MAX_WORLD_MATRICES at 256, the valid results run from 256 to 511.
constexpr DWORD transform_world(DWORD index) { return TS_WORLD + index; }

enum DEVICE_TYPE : DWORD { DEVTYPE_HAL = 1, DEVTYPE_REF = 2, DEVTYPE_SW = 3 };

enum CREATE_FLAGS : DWORD {
    CREATE_FPU_PRESERVE = 0x02,
    CREATE_MULTITHREADED = 0x04,
    CREATE_PUREDEVICE = 0x10,
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    CREATE_MIXED_VERTEXPROCESSING = 0x80,
};

enum SWAP_EFFECT : DWORD { SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3 };

enum PRESENT_INTERVAL : DWORD {
    PRESENT_INTERVAL_DEFAULT = 0,
    PRESENT_INTERVAL_ONE = 1,
    PRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};

enum CLEAR_FLAGS : DWORD { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

enum LIGHT_TYPE : DWORD { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

// Multisample counts are plain numbers of samples (0 none, 2 to 16).
using MULTISAMPLE_TYPE = DWORD;

// Size code of texture coordinate set `set` (bits 16 + 2 * set): 0 two floats,
// 1 three, 2 four, 3 one.
constexpr DWORD fvf_texcoord_size_code(DWORD fvf, DWORD set) { return (fvf >> (16 + 2 * set)) & 3; }

// ---- Records ----------------------------------------------------------------

struct DISPLAY_MODE {
    UINT width;
    UINT height;
    UINT refresh_rate;  // Hz, 0 = default
    FORMAT format;
};

struct ADAPTER_IDENTIFIER {
    char driver[512];
    char description[512];
    DWORD vendor_id;
    DWORD device_id;
};

struct PRESENT_PARAMETERS {
    UINT back_buffer_width;   // 0 in windowed mode: the window's client size
    UINT back_buffer_height;
    FORMAT back_buffer_format;
    UINT back_buffer_count;
    MULTISAMPLE_TYPE multisample_type;
    SWAP_EFFECT swap_effect;
    HWND device_window;
    BOOL windowed;
    // This request also decides the default of RS_ZENABLE, through the `has_depth` argument of
    // DEVICE_STATE::set_defaults.
    BOOL enable_auto_depth_stencil;
    FORMAT auto_depth_stencil_format;
    DWORD flags;
    UINT fullscreen_refresh_rate;
    DWORD presentation_interval;
};

struct SURFACE_DESC {
    FORMAT format;
    RESOURCE_TYPE type;
    DWORD usage;
    POOL pool;
    UINT size;
    MULTISAMPLE_TYPE multisample_type;
    UINT width;
    UINT height;
};

struct VERTEX_BUFFER_DESC {
    DWORD usage;
    POOL pool;
    UINT size;
    DWORD fvf;
};

struct INDEX_BUFFER_DESC {
    FORMAT format;
    DWORD usage;
    POOL pool;
    UINT size;
};

struct LOCKED_RECT {
    // Step from row to row by this value and not by the width, since rows may carry padding.
    int pitch;  // bytes per row; for block-compressed formats bytes per row of 4x4 blocks
    void* bits;
};

// The capabilities the game reads of its device.
struct DEVICE_CAPS {
    DWORD max_texture_width;
    DWORD max_texture_height;
    DWORD max_anisotropy;
    DWORD max_active_lights;
    DWORD max_user_clip_planes;
    DWORD max_texture_blend_stages;
    DWORD max_simultaneous_textures;
    DWORD max_primitive_count;
    DWORD max_vertex_index;
    DWORD max_streams;
    float max_point_size;
};

// Same layout as the 68 bytes a mesh file stores for its material.
struct DEVICE_MATERIAL {
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE ambient;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE emissive;
    float power;
};
// Four colours of four floats and the power: 4 * 16 + 4 = 68. An added or reordered field would no
// longer match the stored bytes, and reordering would pass this check unnoticed.
static_assert(sizeof(DEVICE_MATERIAL) == 68);

// A light in world space. Angles in radians (theta inner, phi outer cone).
struct DEVICE_LIGHT {
    LIGHT_TYPE type;
    D3DCOLORVALUE diffuse;
    D3DCOLORVALUE specular;
    D3DCOLORVALUE ambient;
    D3DXVECTOR3 position;
    D3DXVECTOR3 direction;
    float range;
    float falloff;
    // The three terms divide the light's strength at distance d by attenuation0 + attenuation1 * d
    // + attenuation2 * d * d. For terms 1, 0, 0 and range 10, attenuation_within_range raises the
    // last to (8 - 1) / 100 = 0.07, so the divisor at the range is 8.
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta;
    float phi;
};
// The type takes 4 bytes, three colours 48, two vectors 24 and seven floats 28, which makes 104
// without padding.
static_assert(sizeof(DEVICE_LIGHT) == 104);

// Float render states (fog range, point size) carry the bits of a float.
inline float state_float(DWORD bits)
{
    // The bytes are copied because reading a DWORD through a float pointer would break the
    // aliasing rules. 0x3F800000 becomes 1.0f.
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}
inline DWORD float_state(float f)
{
    // The inverse of state_float. A plain conversion would store 1 for 1.0f, where the state
    // tables need 0x3F800000.
    DWORD bits;
    __builtin_memcpy(&bits, &f, sizeof f);
    return bits;
}

// Stencil bits of a depth-stencil format: 8 for D24S8 and D15S1, 4 for D24X4S4, else 0.
UINT format_stencil_bits(FORMAT f);

}  // namespace platform
