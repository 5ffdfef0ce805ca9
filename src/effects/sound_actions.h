#pragma once
// Actions that make 3D sound at their owner's place: a loop sound that plays
// from its owner's reset until it is stopped and follows the owner every frame,
// and a play sound that plays once each time it is triggered or resumed (the
// game's actors resume it on hits, shots and deaths).
//
// Their entry after "Action=" and "ID=" (labels skipped unread):
//   Offset= x y z          in the owner's space
//   Direction= x y z       normalised when read (a zero vector stays zero)
//   Sound= name / MinMaxDistance= min max / Cone= inside outside volume
// A file that cannot be played gives silence; its load logged why once.
//
// Every started loop sound is also in one program-wide list, through which the
// game pauses them while it is paused. The list never owns them: a loop sound
// leaves it when stopped and when deleted. Main thread only.
#include "effects/action.h"
#include "effects/sound_manager.h"
#include "foundation/list2d.h"

namespace ACTION {

class AC_LOOPSOUND : public AC_LOOP_BASE {
public:
    using ACTIVE_LIST = LIST2D<AC_LOOPSOUND*>;

    // The running loop sounds in the order they were started.
    static ACTIVE_LIST* get_active_list();

    AC_LOOPSOUND() = default;
    // Stops the channel and leaves the active list, so an owner may delete it
    // without stopping it first.
    ~AC_LOOPSOUND() override;

    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // Joins the active list and starts a looping channel at the owner, made
    // paused when the action is paused.
    void start() override;
    // Moves the channel with the owner; the owner's velocity gives the Doppler shift.
    void update() override;
    void stop() override;
    // Same id, sound and placement; not paused, silent, not in the active list.
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_LOOPSOUND; }
    void set_paused(BOOL paused) override;
    BOOL is_paused() override { return paused_; }
    // Stops the channel; the new sound plays from the next start.
    virtual void set_sound(const char* name, PATH_INTERFACE* paths);

    DWORD get_channel() const { return channel_; }
    BOOL is_running() const { return in_active_; }
    SOUND_MNGR::SND_3DSETTINGS* get_settings() { return &settings_; }
    const D3DXVECTOR3& get_offset() const { return offset_; }
    const D3DXVECTOR3& get_direction() const { return direction_; }

    // The active list's link.
    LIST2D_LINK<AC_LOOPSOUND*>* get_link(int) { return &active_link_; }

private:
    void stop_channel();
    void leave_active_list();

    LIST2D_LINK<AC_LOOPSOUND*> active_link_;
    BOOL in_active_ = FALSE;
    SOUND_MNGR::SND_3DSETTINGS settings_;
    DWORD channel_ = 0;  // the library's no-channel value
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction_{0.0f, 0.0f, 1.0f};
    BOOL paused_ = FALSE;
};

// Keeps no channel: each playback is left to finish by itself.
class AC_PLAYSOUND : public AC_LOOP_BASE {
public:
    BOOL load(FILE_DESC* file, const char* id, PATH_INTERFACE* paths) override;
    void save(FILE_DESC* file, int flags) override;
    // Plays the sound once at the owner, without Doppler shift; TRUE.
    BOOL trigger() override;
    AC_LOOP_BASE* clone() override;
    void transform(const D3DXMATRIX* m) override;
    int get_type() override { return TYPE_PLAYSOUND; }
    // Resuming plays the sound once; pausing does nothing.
    void set_paused(BOOL paused) override;
    // Always paused, so that a toggle of the pause always resumes and plays.
    BOOL is_paused() override { return TRUE; }
    virtual void set_sound(const char* name, PATH_INTERFACE* paths);

    SOUND_MNGR::SND_3DSETTINGS* get_settings() { return &settings_; }
    const D3DXVECTOR3& get_offset() const { return offset_; }
    const D3DXVECTOR3& get_direction() const { return direction_; }

private:
    SOUND_MNGR::SND_3DSETTINGS settings_;
    D3DXVECTOR3 offset_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction_{0.0f, 0.0f, 1.0f};
};

}  // namespace ACTION
