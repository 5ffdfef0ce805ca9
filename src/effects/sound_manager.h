#pragma once
// The one object through which the whole program makes sound. It owns the sound
// library, caches loaded samples by file name, moves the 3D listener with the
// camera once a frame, clamps every volume, distance and cone value before it
// reaches the library, and offers the music operations to events and menus.
// Main thread only, but for the sample cache (get_sound, free_sample,
// release_all): a level that loads on a worker looks its samples up there while
// the loading screen looks up and plays its own, so the cache takes one lock.
#include <mutex>

#include "effects/sound_library.h"
#include "foundation/list.h"
#include "foundation/names.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

#include "motion/math_helpers.h"  // clamp_int, which callers of the manager use too

class FILE_DESC;
class PATH_INTERFACE;

class SOUND_MNGR {
public:
    // One cached sample. Deleting it frees its sample.
    class SOUND {
    public:
        SOUND() = default;
        SOUND(const SOUND&) = delete;
        SOUND& operator=(const SOUND&) = delete;
        virtual ~SOUND();
        const ID_STRING* get_id() const { return &name; }

        ID_STRING name{""};  // the file name, without its folder
        HSAMPLE sample = 0;  // 0 when the file could not be loaded
        BOOL is3d = FALSE;
        SOUND* next = nullptr;  // the cache list's link
    };

    // A sound without position. The sound belongs to the cache.
    class SND_2DSETTINGS {
    public:
        virtual ~SND_2DSETTINGS() {}
        // Looks the name up in the sounds folder; keeps the old sound when none is had.
        void set_sound(const char* name, PATH_INTERFACE* paths);
        DWORD play(BOOL loop);  // the channel; 0 without a sound

        SOUND* sound = nullptr;
    };

    // A positioned sound: distances in world units, cone angles in degrees,
    // outside volume 0..100. The sound belongs to the cache.
    class SND_3DSETTINGS {
    public:
        virtual ~SND_3DSETTINGS() {}
        void set_sound(const char* name, PATH_INTERFACE* paths);
        // The block "Sound=" name, "MinMaxDistance=" min max, "Cone=" inside
        // outside volume; values are taken as written (clamped when played).
        void load(FILE_DESC* file, PATH_INTERFACE* paths);
        // Without a sound the name is written as "None", which loads nothing.
        void save(FILE_DESC* file);
        // This setting's cone and distances go to the sample just before it plays,
        // so settings that share a sound each sound as they say.
        DWORD play(const D3DXVECTOR3* position, const D3DXVECTOR3* orientation, const D3DXVECTOR3* velocity,
                   BOOL loop, BOOL paused);

        SOUND* sound = nullptr;
        float min_distance = 1.0f;
        float max_distance = 100.0f;
        float inside_angle = 360.0f;
        float outside_angle = 360.0f;
        float outside_volume = 100.0f;
    };

    // Null only while the program exits, after the manager is gone.
    static SOUND_MNGR* get_instance();
    SOUND_MNGR() = default;
    SOUND_MNGR(const SOUND_MNGR&) = delete;
    SOUND_MNGR& operator=(const SOUND_MNGR&) = delete;
    virtual ~SOUND_MNGR();

    void init(DWORD frequency, HWND window, const char* ini_file);
    void start();
    void shutdown();
    void release_all();  // frees the music and empties the sample cache; every level end

    SOUND* get_sound(const char* name, BOOL is3d, PATH_INTERFACE* paths);
    HSAMPLE load_sample(const char* path, BOOL is3d);
    void free_sample(HSAMPLE sample);
    DWORD play_sample(HSAMPLE sample, BOOL loop);
    DWORD play_sample_3d(HSAMPLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                         const D3DXVECTOR3* velocity, BOOL loop, BOOL paused);
    void set_channel_3d_position(DWORD channel, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                 const D3DXVECTOR3* velocity);
    void set_sample_min_max_distance(HSAMPLE sample, float min, float max);
    void set_sample_cone(HSAMPLE sample, float inside_angle, float outside_angle, float outside_volume);
    void stop_channel(DWORD channel);
    void pause_channel(DWORD channel, BOOL pause);

    void set_sound_volume(float volume);
    float get_sound_volume();
    void set_music_volume(float volume);
    float get_music_volume();
    void set_current_music_volume(float volume);

    void load_music(const char* name, PATH_INTERFACE* paths);
    void play_music();
    void free_music();
    void set_music_position(int order, int row);
    BOOL set_mod_channel_volume(int channel, float volume);
    void add_music_sync(SYNC_MODSAMPLE* sync);
    void remove_music_sync(SYNC_MODSAMPLE* sync);

    // The listener at the renderer's active camera, moved once a frame (the level
    // calls it with 100); nothing without an active camera.
    void update_listener(float max_speed);
    // The same with the camera's `position`, `front` and `up` of the
    // active camera and the game frame time in seconds (0 while paused). The
    // velocity is the movement over the frame time, zero for frames under a
    // millisecond and for speeds above `max_speed` (a camera jump is no Doppler
    // shift).
    void update_listener_at(const D3DXVECTOR3* position, const D3DXVECTOR3* front, const D3DXVECTOR3* up,
                            float frame_time, float max_speed);
    // Seeds the listener at the camera's position, then starts output.
    void start_at(const D3DXVECTOR3* camera_position);
    // Multiplies the velocity given with every 3D sound (1.0 at first).
    void set_velocity_factor(float factor) { velocity_factor = factor; }

    SOUNDLIB_BASE* get_library() { return library; }
    // Puts another library in place of the current one (deleted); owned from now on.
    void set_library(SOUNDLIB_BASE* replacement);
    const D3DXVECTOR3& get_last_listener_position() const { return last_listener_position; }

private:
    D3DXVECTOR3 scaled_velocity(const D3DXVECTOR3* velocity) const;

    SOUNDLIB_BASE* library = nullptr;
    D3DXVECTOR3 last_listener_position{0, 0, 0};
    LIST<SOUND*> sounds;
    // Held around every walk and change of `sounds`; a deleted entry frees its
    // sample through free_sample, which takes it again.
    std::recursive_mutex cache_lock;
    float velocity_factor = 1.0f;
};
