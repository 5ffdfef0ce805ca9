/*
 * Builds meshes from simple shapes by appending to one vertex array and one index array. Each
 * shape call runs between begin_shape and end_shape, which applies the transform to just the
 * vertices added since the start mark, so earlier shapes stay put. Winding is settled per triangle
 * by add_triangle from an outward direction, which leaves the shape code free to list corners in
 * either order. to_mesh then copies the result into file data with 16-bit indices. The tween
 * functions at the end run a fresh builder for each keyframe of each level, deform its shape by
 * the keyframe's angle and link the keyframes into a looping clip list.
 */
#include "graphics/mesh_builder.h"

#include <cmath>
#include <cstring>

#include "foundation/log_file.h"
#include "platform/d3dx_math.h"

// Value-style forms of the vector maths and the rotations the shapes are turned by.
namespace {

const float PI = 3.1415927f;

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    return *D3DXVec3Cross(&out, &a, &b);
}
D3DXVECTOR3 normalize(const D3DXVECTOR3& a)
{
    D3DXVECTOR3 out;
    return *D3DXVec3Normalize(&out, &a);
}

// Row-vector rotations of the left-handed system, angles in radians.
D3DXVECTOR3 rotate_x(const D3DXVECTOR3& v, float a)
{
    // A quarter turn takes +y to +z here, +z to +x in rotate_y and +x to +y in rotate_z.
    float c = std::cos(a), s = std::sin(a);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
D3DXVECTOR3 rotate_y(const D3DXVECTOR3& v, float a)
{
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
D3DXVECTOR3 rotate_z(const D3DXVECTOR3& v, float a)
{
    float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

float radians(float degrees) { return degrees * PI / 180.0f; }
int at_least(int n, int minimum) { return n < minimum ? minimum : n; }

}  // namespace

// The order matters: with scale 2, yaw 90 and translation (5, 0, 0), the point (0, 0, 1) becomes
// (0, 0, 2), then (2, 0, 0), then (7, 0, 0).
D3DXVECTOR3 SHAPE_TRANSFORM::apply_point(const D3DXVECTOR3& p) const
{
    D3DXVECTOR3 v(p.x * scale.x, p.y * scale.y, p.z * scale.z);
    v = rotate_y(rotate_x(rotate_z(v, radians(rotation.z)), radians(rotation.x)), radians(rotation.y));
    return v + translation;
}

D3DXVECTOR3 SHAPE_TRANSFORM::apply_normal(const D3DXVECTOR3& n) const
{
    // Normals take the inverse scale; a flattened axis makes them point along it.
    auto inverse = [](float s) { return s != 0.0f ? 1.0f / s : 1.0e6f; };
    // The inverse keeps normals perpendicular under uneven scale: with scale (2, 1, 1), the normal
    // (1, 1, 0) becomes (0.5, 1, 0), about (0.45, 0.89, 0) once normalised. Rotation applies to
    // normals unchanged, and translation does not apply at all.
    D3DXVECTOR3 v(n.x * inverse(scale.x), n.y * inverse(scale.y), n.z * inverse(scale.z));
    v = rotate_y(rotate_x(rotate_z(v, radians(rotation.z)), radians(rotation.x)), radians(rotation.y));
    return normalize(v);
}

void MESH_BUILDER::clear()
{
    vertices_.clear();
    indices_.clear();
}

// Must run before the shape adds anything, because end_shape treats all that lies past these two
// marks as the shape.
void MESH_BUILDER::begin_shape()
{
    shape_first_vertex_ = vertices_.size();
    shape_first_index_ = indices_.size();
}

void MESH_BUILDER::end_shape(const SHAPE_TRANSFORM* t)
{
    if (!t) {
        return;
    }
    for (size_t i = shape_first_vertex_; i < vertices_.size(); ++i) {
        vertices_[i].position = t->apply_point(vertices_[i].position);
        vertices_[i].normal = t->apply_normal(vertices_[i].normal);
    }
    // Mirroring reverses the winding, and swapping two corners of each triangle restores it. Scale
    // (-1, 1, 1) needs this; (-1, -1, 1) does not, as two flips amount to a half turn.
    if (t->mirrors()) {
        for (size_t i = shape_first_index_; i + 2 < indices_.size(); i += 3) {
            std::swap(indices_[i + 1], indices_[i + 2]);
        }
    }
}

// Normals may come in at any length, which add_cone relies on. The returned index is what
// add_triangle expects.
int MESH_BUILDER::add_vertex(const D3DXVECTOR3& p, const D3DXVECTOR3& n, float u, float v)
{
    vertices_.push_back(MESH_VERTEX{p, normalize(n), u, v});
    return static_cast<int>(vertices_.size()) - 1;
}

void MESH_BUILDER::add_triangle(int a, int b, int c, const D3DXVECTOR3& outward)
{
    // Clockwise seen from the front means the left-handed cross product of the
    // two edges from the first corner points at the viewer.
    const D3DXVECTOR3& pa = vertices_[a].position;
    D3DXVECTOR3 n = cross(vertices_[b].position - pa, vertices_[c].position - pa);
    // Just the sign counts, so outward need not be of unit length, only on the correct side of the
    // face. A triangle without area gives 0 and keeps the order it was passed in.
    if (dot(n, outward) < 0.0f) {
        std::swap(b, c);
    }
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

// Lays a lattice of (cells_w + 1) * (cells_h + 1) vertices, row 0 along the top edge, where v is
// 0. front and up must be perpendicular unit vectors, since right is their plain cross product and
// would otherwise change the width. Cells share vertices within a face but not with other faces,
// which keeps the edges between faces hard.
void MESH_BUILDER::add_face(const D3DXVECTOR3& centre, const D3DXVECTOR3& front, const D3DXVECTOR3& up,
                            float half_w, float half_h, int cells_w, int cells_h)
{
    // The viewer looks along -front with `up` up: right is front x up.
    D3DXVECTOR3 right = cross(front, up);
    int first = get_vertex_count();
    for (int j = 0; j <= cells_h; ++j) {
        for (int i = 0; i <= cells_w; ++i) {
            float u = static_cast<float>(i) / cells_w;
            float v = static_cast<float>(j) / cells_h;
            D3DXVECTOR3 p = centre + (right * ((2.0f * u - 1.0f) * half_w) + up * ((1.0f - 2.0f * v) * half_h));
            add_vertex(p, front, u, v);
        }
    }
    int row = cells_w + 1;
    for (int j = 0; j < cells_h; ++j) {
        for (int i = 0; i < cells_w; ++i) {
            // With cells_w = 2 a row holds 3 vertices, so the second cell of the top row has
            // corners 1, 2, 5 and 4 counted from first, and gives triangles 1-2-5 and 1-5-4.
            int tl = first + j * row + i;
            add_triangle(tl, tl + 1, tl + row + 1, front);
            add_triangle(tl, tl + row + 1, tl + row, front);
        }
    }
}

// Makes a fan around a centre vertex. The rim has segments + 1 points, the last on top of the
// first, so the triangle loop needs no wrap-around: with 4 segments the last triangle uses centre,
// centre + 4 and centre + 5. The cap has its own vertices so that its flat normal does not mix
// with the side normals.
void MESH_BUILDER::add_cap(float radius, float y, int segments, BOOL top, float angle_offset)
{
    D3DXVECTOR3 normal(0.0f, top ? 1.0f : -1.0f, 0.0f);
    int centre = add_vertex(D3DXVECTOR3(0.0f, y, 0.0f), normal, 0.5f, 0.5f);
    for (int i = 0; i <= segments; ++i) {
        float a = angle_offset + 2.0f * PI * i / segments;
        float c = std::cos(a), s = std::sin(a);
        add_vertex(D3DXVECTOR3(radius * c, y, radius * s), normal, 0.5f + 0.5f * c, 0.5f - 0.5f * s);
    }
    for (int i = 0; i < segments; ++i) {
        add_triangle(centre, centre + 1 + i, centre + 2 + i, normal);
    }
}

void MESH_BUILDER::add_box(float size_x, float size_y, float size_z, const SHAPE_TRANSFORM* t)
{
    begin_shape();
    const D3DXVECTOR3 half(size_x * 0.5f, size_y * 0.5f, size_z * 0.5f);
    const D3DXVECTOR3 fronts[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const D3DXVECTOR3& front : fronts) {
        // The top and bottom faces take +z as up, because +y would be parallel to their front and
        // the cross product would vanish.
        D3DXVECTOR3 up = front.y != 0.0f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
        D3DXVECTOR3 right = cross(front, up);
        // Picks the half size that lies along an axis of either sign. For a box of 2 x 4 x 6 the
        // +x face sits 1 from the origin, with half width 3 along z and half height 2 along y.
        auto extent = [&](const D3DXVECTOR3& axis) {
            return std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z;
        };
        add_face(front * extent(front), front, up, extent(right), extent(up));
    }
    end_shape(t);
}

void MESH_BUILDER::add_inward_cube(float size, const SHAPE_TRANSFORM* t)
{
    begin_shape();
    const float half = size * 0.5f;
    const D3DXVECTOR3 outwards[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const D3DXVECTOR3& out : outwards) {
        D3DXVECTOR3 up = out.y != 0.0f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
        // The face lies on the outer side but its front points back to the centre, so normals and
        // winding both turn inward.
        add_face(out * half, out * -1.0f, up, half, half);
    }
    end_shape(t);
}

void MESH_BUILDER::add_cylinder(float radius, float height, int segments, int rings, const SHAPE_TRANSFORM* t)
{
    segments = at_least(segments, 3);
    rings = at_least(rings, 1);
    begin_shape();
    const float half = height * 0.5f;
    int first = get_vertex_count();
    for (int r = 0; r <= rings; ++r) {
        // The last column repeats the first at the same place with u = 1 instead of 0; without it
        // the final segment would squeeze the whole texture in backwards.
        for (int i = 0; i <= segments; ++i) {
            float a = 2.0f * PI * i / segments;
            D3DXVECTOR3 n(std::cos(a), 0.0f, std::sin(a));
            add_vertex(D3DXVECTOR3(radius * n.x, half - height * r / rings, radius * n.z), n,
                       static_cast<float>(i) / segments, static_cast<float>(r) / rings);
        }
    }
    int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int i = 0; i < segments; ++i) {
            int tl = first + r * row + i;
            // The direction through the middle of the segment serves both triangles of the cell as
            // their outward side.
            float mid = 2.0f * PI * (i + 0.5f) / segments;
            D3DXVECTOR3 out(std::cos(mid), 0.0f, std::sin(mid));
            add_triangle(tl, tl + 1, tl + row + 1, out);
            add_triangle(tl, tl + row + 1, tl + row, out);
        }
    }
    add_cap(radius, half, segments, TRUE, 0.0f);
    add_cap(radius, -half, segments, FALSE, 0.0f);
    end_shape(t);
}

void MESH_BUILDER::add_cone(float radius, float height, int segments, const SHAPE_TRANSFORM* t)
{
    segments = at_least(segments, 3);
    begin_shape();
    const float half = height * 0.5f;
    // Perpendicular to the line from tip to base edge: with radius 3 and height 4 the normal has 4
    // parts outward and 3 up, which add_vertex normalises to 0.8 and 0.6.
    auto slope = [&](float a) { return D3DXVECTOR3(height * std::cos(a), radius, height * std::sin(a)); };
    for (int i = 0; i < segments; ++i) {
        float a0 = 2.0f * PI * i / segments;
        float a1 = 2.0f * PI * (i + 1) / segments;
        float mid = 0.5f * (a0 + a1);
        // Each segment has its own tip vertex, since the tip has no single normal; this one takes
        // the normal of the segment's middle. The base normals use the exact edge angle, so
        // neighbouring segments agree there and shade smoothly.
        int tip = add_vertex(D3DXVECTOR3(0.0f, half, 0.0f), slope(mid), (i + 0.5f) / segments, 0.0f);
        int b0 = add_vertex(D3DXVECTOR3(radius * std::cos(a0), -half, radius * std::sin(a0)), slope(a0),
                            static_cast<float>(i) / segments, 1.0f);
        int b1 = add_vertex(D3DXVECTOR3(radius * std::cos(a1), -half, radius * std::sin(a1)), slope(a1),
                            static_cast<float>(i + 1) / segments, 1.0f);
        add_triangle(tip, b0, b1, normalize(slope(mid)));
    }
    add_cap(radius, -half, segments, FALSE, 0.0f);
    end_shape(t);
}

void MESH_BUILDER::add_sphere(float radius, int slices, int stacks, const SHAPE_TRANSFORM* t)
{
    slices = at_least(slices, 3);
    // Two stacks are the least that leave a ring between the poles; with one, both pole tests
    // below would drop every triangle.
    stacks = at_least(stacks, 2);
    begin_shape();
    int first = get_vertex_count();
    for (int j = 0; j <= stacks; ++j) {
        float polar = PI * j / stacks;
        for (int i = 0; i <= slices; ++i) {
            float a = 2.0f * PI * i / slices;
            D3DXVECTOR3 n(std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a));
            add_vertex(n * radius, n, static_cast<float>(i) / slices, static_cast<float>(j) / stacks);
        }
    }
    int row = slices + 1;
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            int tl = first + j * row + i;
            // The sum of the four corner normals points out of the cell, also next to a pole,
            // where two of the corners coincide.
            D3DXVECTOR3 out = (vertices_[tl].normal + vertices_[tl + 1].normal) +
                              (vertices_[tl + row].normal + vertices_[tl + row + 1].normal);
            // The rows at the poles meet in one point: one triangle per cell there.
            if (j != 0) {
                add_triangle(tl, tl + 1, tl + row + 1, out);
            }
            if (j != stacks - 1) {
                add_triangle(tl, tl + row + 1, tl + row, out);
            }
        }
    }
    end_shape(t);
}

void MESH_BUILDER::add_prism(float radius, float height, int sides, const SHAPE_TRANSFORM* t)
{
    sides = at_least(sides, 3);
    begin_shape();
    // The sides are flat, so they lie nearer the axis than the corners: with radius 2 and 6 sides
    // the half width is 1 and the distance about 1.73. Centring them on half steps puts the
    // corners on whole steps, where the rim points of the caps are.
    const float chord_half = radius * std::sin(PI / sides);
    const float apothem = radius * std::cos(PI / sides);
    for (int s = 0; s < sides; ++s) {
        float mid = 2.0f * PI * (s + 0.5f) / sides;
        D3DXVECTOR3 front(std::cos(mid), 0.0f, std::sin(mid));
        add_face(front * apothem, front, D3DXVECTOR3(0, 1, 0), chord_half, height * 0.5f);
    }
    add_cap(radius, height * 0.5f, sides, TRUE, 0.0f);
    add_cap(radius, -height * 0.5f, sides, FALSE, 0.0f);
    end_shape(t);
}

void MESH_BUILDER::add_quad(float width, float height, const SHAPE_TRANSFORM* t)
{
    begin_shape();
    add_face(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, -1), D3DXVECTOR3(0, 1, 0), width * 0.5f, height * 0.5f);
    end_shape(t);
}

void MESH_BUILDER::add_grid(float width, float depth, int cells_x, int cells_z, const SHAPE_TRANSFORM* t)
{
    begin_shape();
    add_face(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 1), width * 0.5f, depth * 0.5f,
             at_least(cells_x, 1), at_least(cells_z, 1));
    end_shape(t);
}

// Works on everything in the builder with the shape transforms already applied, so add the shapes
// first. Indices stay as they are, so the topology does not change.
void MESH_BUILDER::deform(D3DXVECTOR3 (*fn)(const D3DXVECTOR3& p, const void* ctx), const void* ctx)
{
    for (MESH_VERTEX& v : vertices_) {
        v.position = fn(v.position, ctx);
    }
    recompute_normals();
}

// Sums are kept per vertex index, not per position, so vertices that coincide on a hard edge or a
// texture seam keep separate normals. The cross product is twice as long as the triangle's area,
// so a face three times larger counts three times as much.
void MESH_BUILDER::recompute_normals()
{
    std::vector<D3DXVECTOR3> sums(vertices_.size(), D3DXVECTOR3(0, 0, 0));
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const D3DXVECTOR3& a = vertices_[indices_[i]].position;
        // Area-weighted: the plain cross product of the two edges.
        D3DXVECTOR3 n = cross(vertices_[indices_[i + 1]].position - a, vertices_[indices_[i + 2]].position - a);
        for (int k = 0; k < 3; ++k) {
            sums[indices_[i + k]] += n;
        }
    }
    for (size_t i = 0; i < vertices_.size(); ++i) {
        // A vertex without triangles, or whose faces cancel out, keeps its old normal because a
        // zero sum has no direction.
        if (dot(sums[i], sums[i]) > 0.0f) {
            vertices_[i].normal = normalize(sums[i]);
        }
    }
}

BOOL MESH_BUILDER::to_mesh(MESH_FILE_DATA* out, const MESH_FILE_HEAD* head) const
{
    out->clear();
    // The limit makes the narrowing to WORD below lossless: with 65535 vertices the highest index
    // is 65534.
    if (get_vertex_count() > MESH_FILE_DATA::MAX_VERTICES) {
        log_printf("MESH_BUILDER: %d vertices, more than a mesh holds (65535)", get_vertex_count());
        return FALSE;
    }
    if (head) {
        out->head = *head;
    }
    if (!out->vertices.resize(get_vertex_count()) || !out->indices.resize(static_cast<int>(indices_.size()))) {
        out->clear();
        return FALSE;
    }
    out->vertices.copy_from(vertices_.data());
    for (size_t i = 0; i < indices_.size(); ++i) {
        *out->indices.at(static_cast<int>(i)) = static_cast<WORD>(indices_[i]);
    }
    return TRUE;
}

namespace {

// Travels through deform's untyped ctx pointer to flap or bend. It borrows the shape, which must
// outlive the deform call.
struct DEFORM_CONTEXT {
    const TWEEN_SHAPE* shape;
    float angle;  // radians
};

// Wing tips outside the root rotate about hinges at 15 % of the span, both up
// for a positive angle.
D3DXVECTOR3 flap(const D3DXVECTOR3& p, const void* ctx)
{
    const DEFORM_CONTEXT* c = static_cast<const DEFORM_CONTEXT*>(ctx);
    float hinge = c->shape->size * 0.15f;
    if (std::fabs(p.x) <= hinge) {
        return p;
    }
    // The side flips both the hinge and the angle, so the wings mirror each other. With size 2 the
    // hinges are at x = 0.3 and -0.3; at 90 degrees the tips (1, 0, 0) and (-1, 0, 0) go to (0.3,
    // 0.7, 0) and (-0.3, 0.7, 0).
    float side = p.x > 0.0f ? 1.0f : -1.0f;
    float dx = p.x - side * hinge;
    float a = side * c->angle;
    return D3DXVECTOR3(side * hinge + dx * std::cos(a) - p.y * std::sin(a), dx * std::sin(a) + p.y * std::cos(a), p.z);
}

// The column bends about its foot towards +x, more the higher up.
D3DXVECTOR3 bend(const D3DXVECTOR3& p, const void* ctx)
{
    const DEFORM_CONTEXT* c = static_cast<const DEFORM_CONTEXT*>(ctx);
    float h = c->shape->size;
    float up = p.y + h * 0.5f;
    // The angle grows from 0 at the foot to its full value at the top, and the minus sign turns
    // the lean towards +x. With size 2 and 90 degrees the top centre (0, 1, 0) lands at (2, -1,
    // 0), and the middle, turned by 45, at about (0.71, -0.29, 0).
    float a = -c->angle * (up / h);
    return D3DXVECTOR3(p.x * std::cos(a) - up * std::sin(a), p.x * std::sin(a) + up * std::cos(a) - h * 0.5f, p.z);
}

float keyframe_angle(const TWEEN_SHAPE& shape, int keyframe)
{
    // With 3 keyframes and amplitude 40 a wing gets -40, 0 and 40 degrees and a column 0, 20 and
    // 40. A single keyframe takes f = 0: the wing fully down, the column straight.
    float f = shape.keyframes > 1 ? static_cast<float>(keyframe) / (shape.keyframes - 1) : 0.0f;
    // The wing sweeps from down to up, the column from straight to bent.
    return radians(shape.kind == TWEEN_SHAPE::FLAP ? shape.amplitude * (2.0f * f - 1.0f) : shape.amplitude * f);
}

}  // namespace

BOOL build_tween_keyframe(const TWEEN_SHAPE& shape, int level, int keyframe, MESH_FILE_DATA* out)
{
    // Detail 16 gives 16, 8 and 4 for levels 0 to 2, then stays at 3. It depends on the level but
    // not on the keyframe, so the keyframes of one level have matching vertices in the same order,
    // as blending needs.
    int detail = at_least(shape.detail >> level, 3);
    MESH_BUILDER b;
    if (shape.kind == TWEEN_SHAPE::FLAP) {
        // Two sheets back to back, so the wing shows from above and below.
        b.add_grid(shape.size, shape.size * 0.4f, detail, at_least(detail / 4, 1));
        SHAPE_TRANSFORM under;
        // A half turn about z makes the sheet face down without mirroring it. It is applied before
        // deform, so both sheets bend together, and as they share no vertices their recomputed
        // normals stay opposite.
        under.rotation.z = 180.0f;
        b.add_grid(shape.size, shape.size * 0.4f, detail, at_least(detail / 4, 1), &under);
    } else {
        b.add_cylinder(shape.size * 0.1f, shape.size, detail, at_least(detail / 2, 1));
    }
    DEFORM_CONTEXT ctx{&shape, keyframe_angle(shape, keyframe)};
    b.deform(shape.kind == TWEEN_SHAPE::FLAP ? flap : bend, &ctx);
    return b.to_mesh(out);
}

BOOL build_tween_shape(const TWEEN_SHAPE& shape, const MESH_FILE_HEAD* head, TWEEN_FILE_DATA* out)
{
    out->clear();
    if (head) {
        out->head = *head;
    }
    const int k = at_least(shape.keyframes, 1);
    const int level_count = at_least(shape.levels, 1);
    if (!out->levels.resize(level_count) || !out->clip_lists.resize(1)) {
        out->clear();
        return FALSE;
    }
    // Sized once before the pointers are taken, because a later growth would move the frames and
    // leave the pointers dangling. Each level overwrites the same frames, so build has to be
    // finished with them when it returns.
    std::vector<MESH_FILE_DATA> frames(static_cast<size_t>(k));
    std::vector<const MESH_FILE_DATA*> pointers;
    for (const MESH_FILE_DATA& f : frames) {
        pointers.push_back(&f);
    }
    for (int level = 0; level < level_count; ++level) {
        for (int j = 0; j < k; ++j) {
            if (!build_tween_keyframe(shape, level, j, &frames[static_cast<size_t>(j)])) {
                out->clear();
                return FALSE;
            }
        }
        // Distances grow evenly: with lod_distance 30, level 0 gets 30 and level 1 gets 60.
        if (!out->levels.at(level)->build(pointers.data(), k, shape.lod_distance * (level + 1))) {
            out->clear();
            return FALSE;
        }
    }
    // There and back again through the keyframes, looping.
    MEMBUFFER<MESHES::MESH_ANIMATION::ONE_ANIM>* clips = out->clip_lists.at(0)->get_clips();
    // Three keyframes need 4 clips: 0 to 1, 1 to 2, 2 to 1 and 1 to 0. The last ends where the
    // first begins, so the loop has no jump.
    int clip_count = k > 1 ? 2 * (k - 1) : 1;
    if (!clips->resize(clip_count)) {
        out->clear();
        return FALSE;
    }
    for (int i = 0; i < clip_count; ++i) {
        MESHES::MESH_ANIMATION::ONE_ANIM* clip = clips->at(i);
        *clip = MESHES::MESH_ANIMATION::ONE_ANIM();
        int from = i < k - 1 ? i : clip_count - i;
        int to = i < k - 1 ? i + 1 : clip_count - i - 1;
        // With one keyframe the formula above would give from = 1, which does not exist, so the
        // lone clip holds key 0 at both ends.
        clip->key_from = static_cast<DWORD>(k > 1 ? from : 0);
        clip->key_to = static_cast<DWORD>(k > 1 ? to : 0);
        // The clips split the period equally: 1 second over 4 clips is 0.25 each.
        clip->duration = shape.period / clip_count;
    }
    return TRUE;
}
