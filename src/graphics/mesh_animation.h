#pragma once
// Clip lists of tweened meshes: each clip blends keyframe key_from into key_to
// over `duration` seconds along an easing curve; the clips play in order and
// loop. A ".TWM" file stores its clip lists as u32 clip count and 24-byte clip
// records; an object copies one list from the mesh and plays its own copy.
// Clips advance by the game frame time of the renderer's frame timer, which is
// 0 while the game is paused. Main thread only.
#include "foundation/buffers.h"
#include "graphics/mesh_file_reader.h"
#include "platform/win_types.h"

namespace MESHES {

class MESH_ANIMATION {
public:
    // The record as it stands in memory and in the file.
    struct ONE_ANIM {
        enum EASE { LINEAR = 0, EASE_OUT = 1, EASE_IN = 2 };

        ONE_ANIM() = default;
        // The clip's keys, duration and ease mode, started at time 0.
        void copy_from(const ONE_ANIM* src);
        // time := duration * fraction, and the weight for that time.
        void start_at(float fraction);
        // The weight for the current time; FALSE (weight kept) once the clip has
        // run past its end. Exactly at the end it is not finished.
        BOOL update_weight();
        // Advances by the game frame time (when advance) and sets the weight;
        // TRUE once the clip has run past its end (the weight is then kept).
        BOOL step(BOOL advance);
        // The same by a given number of seconds.
        BOOL step_by(float seconds);

        float time = 0.0f;      // seconds run in this clip
        float duration = 1.0f;  // seconds the clip lasts
        DWORD key_from = 0;     // keyframe at weight 0
        DWORD key_to = 0;       // keyframe at weight 1
        DWORD ease_mode = LINEAR;
        float weight = 0.0f;    // 0..1
    };

    MESH_ANIMATION() = default;
    MESH_ANIMATION(const MESH_ANIMATION&) = delete;
    MESH_ANIMATION& operator=(const MESH_ANIMATION&) = delete;

    // src's current clip and its clips, each started at time 0.
    void copy_from(const MESH_ANIMATION* src);
    // Replaces the clips by a list from the file; FALSE (the log line from the
    // reader) when the list does not fit in what is left of the file, and the
    // list is then empty.
    BOOL read(MESH_FILE_READER* reader);
    void write(FILE_BIN* file) const;
    // Back to clip 0 at time 0; nothing without clips.
    void restart();
    // One frame of the game clock: the current clip advances; when it has run
    // out, the clips it covered are skipped (the list loops) and the time left
    // over carries into the next as the same fraction of that clip's length.
    void update();
    // The same for a frame of `seconds`.
    void update_by(float seconds);
    // The current clip's keys and weight; outputs unchanged without clips.
    void get_keys(int* key_from, int* key_to, float* weight) const;

    MEMBUFFER<ONE_ANIM>* get_clips() { return &clips_; }
    const MEMBUFFER<ONE_ANIM>* get_clips() const { return &clips_; }
    int get_current() const { return current_; }

private:
    MEMBUFFER<ONE_ANIM> clips_;
    int current_ = 0;
};
static_assert(sizeof(MESH_ANIMATION::ONE_ANIM) == 24);

}  // namespace MESHES
