#pragma once
// The meshes of the demo data, made with the engine's mesh builder: the sky box,
// flat grounds for the three areas, water, rocks, trees, houses, a bunker, a
// ramp, the vehicles (helicopter body and rotor, jeep body and tyre, boat hull)
// and a flapping tweened bird with two levels of detail. Each is read back
// through the mesh readers and checked for the engine's conventions: front faces
// wound clockwise (their winding agrees with their normals), see-through
// materials on ".tga" textures, every texture in the tree, grounds flat at
// y = 0 and the sky inside the far clip.
#include "demo_tree.h"
#include "graphics/mesh_file.h"

namespace demo_meshes {

// Side of the sky box: its farthest corner lies 108 units from the camera, well
// inside the far clip plane of 200.
constexpr float SKY_SIZE = 125.0f;
constexpr float SKY_REACH = 110.0f;  // no vertex of the sky lies further out
constexpr int SKY_FACES = 6;
// "Front" (+z), "Right" (+x), "Back", "Left", "Top", "Bottom".
const char* sky_face_name(int face);
// The sky is drawn as a band of the box: the part of each face above
// SKY_BAND_DEPTH under the eye, which reaches 14 degrees below the horizon at
// the box's corners and 20 in the middle of a face. Further down the ground
// fills the view of every demo level (the campaign's camera sees the haze only
// at about 12 degrees), so the sky's pixels there would all be drawn over; the
// bottom face lies wholly below and is not drawn at all.
constexpr float SKY_BAND_DEPTH = 22.5f;
// The drawn part of one face of the sky box as seen from its centre, textured
// "Sky<name>.bmp"; false for a face the band leaves out (or no face). Its
// texture coordinates stop half a pixel of the 256-pixel picture short of the
// edges, so filtering never fetches the far edge of a wrapping texture.
bool build_sky_face(int face, MESH_FILE_DATA* out);
bool sky_face_drawn(int face);
constexpr int SKY_PICTURE_SIZE = 256;
// Where the whole face (as its picture is painted) shows texture coordinate
// (u, v): origin + along_u * u + along_v * v.
struct SKY_FRAME {
    D3DXVECTOR3 origin, along_u, along_v;
    D3DXVECTOR3 point(float u, float v) const;
};
bool get_sky_frame(int face, SKY_FRAME* out);

// What a mesh is, beyond its shape: grounds must lie flat at y = 0, the sky
// within SKY_REACH.
enum class ROLE { SCENERY, GROUND, SKY };

// Writes one static mesh into the mesh folder after the checks above; the tree
// then expects its texture. Later kinds (tile grounds, pieces of scenes) write
// their meshes through it.
void write_mesh(DEMO_TREE* tree, const char* name, const MESH_FILE_DATA& mesh, ROLE role = ROLE::SCENERY);

// A strip of water `width` wide along z from -length / 2 to length / 2 in
// cells of about 4 units, its middle at x = centre_x(z), flat at y = 0 (the
// placement lifts it to the level's water height).
void write_river(DEMO_TREE* tree, const char* name, float width, float length, float (*centre_x)(float z));

void write_meshes(DEMO_TREE* tree);

}  // namespace demo_meshes
