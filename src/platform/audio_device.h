#pragma once
// The game's one door to the sound card: samples played as 2D or 3D channels,
// one listener, and music (looping streams and tracker modules) decoded on a
// thread of the layer into queued buffers.
//
// Handles are index plus generation; 0 means none. A handle whose object has gone
// (a finished, stolen or stopped channel, a freed sample or music, a failed load)
// is simply ignored by every call. When the device cannot start, or the quality is
// "Off", the layer runs mute: every call stays harmless, and tracker modules still
// advance on the wall clock so that their syncs keep firing.
//
// Coordinates are the game's left-handed ones (x right, y up, z forward).
// Volumes are 0..100. All calls come from the main thread; sync callbacks come
// from the layer's thread.
#include <memory>

#include "platform/d3dx_types.h"
#include "platform/win_types.h"

namespace platform {

enum class AUDIO_QUALITY {
    OFF,    // no output device at all
    BASIC,  // stereo panning and distance only, no Doppler shift
    LOW,    // stereo panning with Doppler shift
    FULL,   // head-related filtering where the device offers it
};
// "Off", "Basic" and "Low" in any letter case; every other text is full quality.
AUDIO_QUALITY audio_quality_from_name(const char* text);

struct AUDIO_SETUP {
    int frequency = 44100;
    AUDIO_QUALITY quality = AUDIO_QUALITY::LOW;
    int max_playbacks = 32;  // playbacks of one sample at a time
    bool hw_mixing = false;  // kept for the settings; the mixer is always software here
    bool loopback = false;   // mix into memory through render() instead of a sound card
};

using AUDIO_HANDLE = DWORD;

enum AUDIO_CHANNEL_STATE : DWORD { AUDIO_STOPPED = 0, AUDIO_PLAYING = 1, AUDIO_PAUSED = 2 };

// A sync callback. It runs on the layer's thread (on the rendering thread for a
// loopback device) with the layer locked: it must only record what happened, for
// example set an atomic flag, and never call back into the layer.
// `data` is the tracker channel that played the note.
using AUDIO_SYNC_FN = void (*)(void* user, AUDIO_HANDLE music, DWORD data);

class AUDIO_DEVICE {
public:
    AUDIO_DEVICE();
    ~AUDIO_DEVICE();
    AUDIO_DEVICE(const AUDIO_DEVICE&) = delete;
    AUDIO_DEVICE& operator=(const AUDIO_DEVICE&) = delete;

    // False when no output could be opened (then the device runs mute). Opening
    // again closes the previous device first.
    bool open(const AUDIO_SETUP& setup);
    // Starts the music thread (not used by a loopback device with output).
    void start();
    // Frees every sample and music and closes the output.
    void close();
    bool has_output() const;
    const AUDIO_SETUP& setup() const;

    // Global volumes: samples, and music (streams and modules alike).
    void set_sample_volume(int volume);
    int get_sample_volume() const;
    void set_music_volume(int volume);
    int get_music_volume() const;

    // Listener changes and 3D channel moves take effect together at apply_3d();
    // every other change (volumes, pans, pitch, pause) is heard at once.
    void set_listener(const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* front,
                      const D3DXVECTOR3* top);
    void apply_3d();

    // Samples. A 3D sample is mono (stereo files are mixed down); beyond its
    // maximum distance a 3D channel is silent.
    AUDIO_HANDLE load_sample(const char* path, bool is3d);
    void free_sample(AUDIO_HANDLE sample);  // stops its channels
    // The defaults that the sample's next playbacks take: distances in world units
    // (gain falls as min / distance between them), cone angles in whole degrees.
    void set_sample_distances(AUDIO_HANDLE sample, float min, float max);
    void set_sample_cone(AUDIO_HANDLE sample, int inside_angle, int outside_angle, int outside_volume);
    bool get_sample_info(AUDIO_HANDLE sample, DWORD* frequency, DWORD* volume, int* pan) const;

    // Channels. When a sample already plays its maximum number of times, the new
    // playback takes over the one farthest from the listener (3D) or the oldest (2D).
    AUDIO_HANDLE play_sample(AUDIO_HANDLE sample, bool loop);
    AUDIO_HANDLE play_sample_3d(AUDIO_HANDLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* direction,
                                const D3DXVECTOR3* velocity, bool loop, bool paused);
    void set_channel_volume(AUDIO_HANDLE channel, int volume);
    void set_channel_pan(AUDIO_HANDLE channel, int pan);              // -100 left .. 100 right, 2D mono only
    void set_channel_frequency(AUDIO_HANDLE channel, int frequency);  // Hz; 0 or less: the sample's own
    void set_channel_3d(AUDIO_HANDLE channel, const D3DXVECTOR3* position, const D3DXVECTOR3* direction,
                        const D3DXVECTOR3* velocity);
    void stop_channel(AUDIO_HANDLE channel);
    void pause_channel(AUDIO_HANDLE channel, bool pause);  // resuming also starts a channel made paused
    AUDIO_CHANNEL_STATE get_channel_state(AUDIO_HANDLE channel);

    // Music. Streams (sound files) and tracker modules both loop when played: a
    // stream from its start, a module to its restart position.
    AUDIO_HANDLE load_stream(const char* path);
    AUDIO_HANDLE load_module(const char* path);
    void free_music(AUDIO_HANDLE music);
    void play_music(AUDIO_HANDLE music);  // from where it stands
    void pause_music(AUDIO_HANDLE music, bool pause);
    void rewind_music(AUDIO_HANDLE music);
    void set_music_own_volume(AUDIO_HANDLE music, int volume);
    int get_music_own_volume(AUDIO_HANDLE music) const;  // 0 for no music
    // Modules only; false for a stream or no music.
    bool set_module_position(AUDIO_HANDLE music, int order, int row);
    bool set_module_channel_volume(AUDIO_HANDLE music, int channel, int volume);
    // The order and row being heard now.
    bool get_module_position(AUDIO_HANDLE music, int* order, int* row) const;
    // Calls `fn` each time the module is heard playing `note` (0 = C-0 .. 119 = B-9)
    // with `instrument` (1 = the first). Once remove_sync returns, the callback is
    // not running and will not run again.
    AUDIO_HANDLE add_sync(AUDIO_HANDLE music, int instrument, int note, AUDIO_SYNC_FN fn, void* user);
    void remove_sync(AUDIO_HANDLE sync);

    // Loopback devices: mixes the next `frames` stereo frames into `out` (interleaved
    // floats), running the music decoder on the calling thread as it goes. A mute
    // device writes silence and advances nothing.
    void render(float* out, int frames);

    // Share of one core that the music thread has used since start, in percent.
    float get_cpu_percent() const;

    struct IMPL;

private:
    std::unique_ptr<IMPL> impl_;
};

// The test clock of mute devices (the game's test mode): while it is on, a
// mute device's modules no longer follow the wall clock but advance only by
// advance_music_test_clock, decoded and their syncs fired on the calling thread
// before it returns, so a run that waits for syncs sees them at the same frame
// every time. Devices with output keep their pace.
void use_music_test_clock(bool on);
void advance_music_test_clock(double seconds);

}  // namespace platform
