#pragma once
// The camera: its placement in the world, the view and projection it gives the
// device, the view frustum that culling tests against, and the pick rays of the
// menus. The renderer keeps one active camera; render jobs measure their depth
// from its position and the sound listener follows it.
//
// The camera matrix is the camera's own placement (rows right, up, look and the
// position, row vectors as everywhere); the view matrix is its rigid inverse.
// A camera may have a mover that places it once per frame; the camera does not
// own it. Main thread only.
#include "foundation/container.h"
#include "foundation/names.h"
#include "motion/geometry.h"

class CAMERA_MOVE;

class CAMERA {
public:
    // A named placement of the camera. The camera owns the ones it holds.
    struct CAMPOS {
        ID_STRING id;  // first member: the list finds places by it
        D3DXMATRIX matrix;
    };

    static constexpr float FOV_DEGREES = 45.0f;
    // Whatever the window's shape: the game is drawn for 4:3.
    static constexpr float ASPECT = 1.3333334f;

    CAMERA();
    CAMERA(const CAMERA&) = delete;
    CAMERA& operator=(const CAMERA&) = delete;
    virtual ~CAMERA();

    void init(CAMERA_MOVE* mover, float x, float y, float z, float near_plane, float far_plane);
    // 45 degrees, 4:3; the device gets it at once when this is the active camera.
    void set_projection(float near_plane, float far_plane);
    // A value <= 0 keeps the current plane; the projection is rebuilt either way.
    void set_clip(float near_plane, float far_plane);
    // Makes this the renderer's active camera and gives the device its view and
    // projection (again after a device reset).
    void activate();

    // Both re-synchronise the mover's angles with the new placement.
    void set_position(float x, float y, float z);
    void set_matrix(const D3DXMATRIX* m);
    // Matrix and view only, for movers: the axes and frustum follow at the next
    // update_axes, and the mover is not told.
    void set_placement(const D3DXMATRIX* m);
    // Frustum and axes from the matrix.
    void update_axes();

    // Once per frame for the active camera, after the frame is presented: the
    // mover's step, then the view transform on the device.
    void update();
    void update_mover();

    // The world point under pixel (sx, sy) of a width x height target, on the
    // plane one unit beyond the near plane. The short form uses the back buffer.
    D3DXVECTOR3* screen_to_world(D3DXVECTOR3* out, float sx, float sy, int width, int height) const;
    D3DXVECTOR3* screen_to_world(D3DXVECTOR3* out, float sx, float sy) const;
    // The active camera's points one pixel outside every edge of the back buffer,
    // through which full-screen quads are drawn. All four stay untouched when no
    // camera is active.
    static void get_screen_corners(D3DXVECTOR3* top_left, D3DXVECTOR3* top_right, D3DXVECTOR3* bottom_right,
                                   D3DXVECTOR3* bottom_left);
    // The ray from the eye through pixel (x, y); unit direction.
    RAY* get_pick_ray(RAY* out, int x, int y, int width, int height) const;
    RAY* get_pick_ray(RAY* out, int x, int y) const;

    CAMERA_MOVE* get_mover() const { return mover_; }
    void set_mover(CAMERA_MOVE* mover) { mover_ = mover; }
    const FRUSTUM* get_frustum() const { return &frustum_; }
    const D3DXMATRIX* get_matrix() const { return &matrix_; }
    const D3DXMATRIX* get_view() const { return &view_; }
    // The camera's own matrices, for callers that place it by hand: rows x axis,
    // y axis, z axis and position. A change through them is seen by the next
    // update_axes and set on the device by the next update.
    D3DXMATRIX* get_world_matrix() { return &matrix_; }
    D3DXMATRIX* get_view_matrix() { return &view_; }
    const D3DXVECTOR3* get_view_axis() const { return &look_; }
    const D3DXVECTOR3* get_right_axis() const { return &right_; }
    const D3DXMATRIX* get_projection() const { return &projection_; }
    D3DXVECTOR3 get_position() const { return D3DXVECTOR3(matrix_._41, matrix_._42, matrix_._43); }
    const D3DXVECTOR3* get_right() const { return &right_; }
    const D3DXVECTOR3* get_up() const { return &up_; }
    const D3DXVECTOR3* get_look() const { return &look_; }
    // World units per second over the last mover step.
    const D3DXVECTOR3* get_velocity() const { return &velocity_; }
    float get_near() const { return near_; }
    float get_far() const { return far_; }
    float get_far_squared() const { return far_squared_; }
    float get_fov() const { return fov_; }  // degrees
    float get_aspect() const { return aspect_; }
    CONTAINER_ID<CAMPOS*, 40, 80>* get_stored_positions() { return &positions_; }

private:
    BOOL is_active() const;

    CAMERA_MOVE* mover_ = nullptr;
    FRUSTUM frustum_{};
    D3DXVECTOR3 right_{1, 0, 0};
    D3DXVECTOR3 up_{0, 1, 0};
    D3DXVECTOR3 look_{0, 0, 1};
    D3DXVECTOR3 velocity_{0, 0, 0};
    D3DXVECTOR3 previous_position_{0, 0, 0};
    D3DXMATRIX view_;
    D3DXMATRIX matrix_;
    D3DXMATRIX projection_;
    float far_ = 100.0f;
    float far_squared_ = 10000.0f;
    float fov_ = FOV_DEGREES;
    float aspect_ = ASPECT;
    float near_ = 0.1f;
    CONTAINER_ID<CAMPOS*, 40, 80> positions_;
};
