#pragma once
// One textured quad with its own colour at each corner: the window of the
// scroll text, which loads and saves it and sets render states, matrices and
// lights itself before drawing it. The vertex buffer belongs to the resource
// manager's pool and the texture to the texture manager; the sprite releases
// neither. Without a drawable texture nothing is drawn. Main thread only.
//
// Descriptor block, key words skipped unread:
//   Offset= x y z / XYDir= x edge, y edge / Texture= name ("None": no texture) /
//   StartUV= u v / DeltaUV= du dv / 4ColorsRGBA= top left, top right,
//   bottom right, bottom left, each R G B A
#include "platform/d3dx_types.h"

class FILE_DESC;
class PATH_INTERFACE;
class TEXTURE;
class VERTEXBUFFER_DYN;

namespace OTHER_FX::MINISPRITE {

class DESC {
public:
    enum CORNER { TOP_LEFT = 0, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT };

    DESC() = default;
    DESC(const DESC&) = delete;
    DESC& operator=(const DESC&) = delete;
    virtual ~DESC() = default;

    // A unit quad (edges (1, 0, 0) and (0, 1, 0)) at the origin showing the
    // whole texture, opaque white at every corner.
    void init_default(const char* texture, PATH_INTERFACE* paths);
    void load(FILE_DESC* f, PATH_INTERFACE* paths);
    void save(FILE_DESC* f) const;
    void copy_to(DESC* other) const { other->copy_fields(this); }
    void copy_fields(const DESC* source);
    // Texture, vertices and the draw call only: no render state, matrix or light.
    static void render(const DESC* d);

    D3DXVECTOR3 offset{0, 0, 0};  // centre of the quad in the caller's space
    D3DXVECTOR3 x_edge{1, 0, 0};  // half-edges: corners at offset +- x edge +- y edge
    D3DXVECTOR3 y_edge{0, 1, 0};
    TEXTURE* texture = nullptr;
    float start_u = 0.0f, start_v = 0.0f;  // top-left texture coordinates
    float delta_u = 1.0f, delta_v = 1.0f;  // bottom right = start + delta
    D3DCOLOR colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // by CORNER
    VERTEXBUFFER_DYN* vb = nullptr;
};

}  // namespace OTHER_FX::MINISPRITE
