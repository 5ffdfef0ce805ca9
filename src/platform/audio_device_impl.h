#pragma once
// Inside of AUDIO_DEVICE, shared by its sample half (audio_device.cpp) and its
// music half (audio_music.cpp). Only these two files include it.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_decode.h"
#include "platform/audio_device.h"

namespace platform {

// Handle layout: kind in the top two bits, 14 bits of generation, 16 bits of slot
// index plus one. A generation is never 0, so no live handle is 0.
enum HANDLE_KIND : DWORD { KIND_SYNC = 0, KIND_SAMPLE = 1, KIND_CHANNEL = 2, KIND_MUSIC = 3 };

struct SLOT {
    bool used = false;
    DWORD generation = 1;
};

inline DWORD make_handle(HANDLE_KIND kind, const SLOT& slot, size_t index)
{
    return (static_cast<DWORD>(kind) << 30) | (slot.generation << 16) | static_cast<DWORD>(index + 1);
}

// Ends a slot's life: its old handles stop matching.
inline void retire(SLOT* slot)
{
    slot->used = false;
    slot->generation = slot->generation % 0x3FFF + 1;
}

template <class T>
T* find_slot(std::vector<T>& slots, AUDIO_HANDLE handle, HANDLE_KIND kind)
{
    if ((handle >> 30) != static_cast<DWORD>(kind)) return nullptr;
    size_t index = (handle & 0xFFFF);
    if (index == 0 || index > slots.size()) return nullptr;
    T& slot = slots[index - 1];
    if (!slot.used || slot.generation != ((handle >> 16) & 0x3FFF)) return nullptr;
    return &slot;
}

// A free slot (reusing a retired one) and its index; slots never move.
template <class T>
size_t take_slot(std::vector<T>& slots)
{
    for (size_t i = 0; i < slots.size(); i++)
        if (!slots[i].used) return i;
    slots.emplace_back();
    return slots.size() - 1;
}

inline void set_source_paused(ALuint source, bool pause)
{
    if (pause)
        alSourcePause(source);
    else
        alSourcePlay(source);
}

struct SAMPLE : SLOT {
    ALuint buffer = 0;
    bool is3d = false;
    int frequency = 0;
    float min_distance = 1.0f, max_distance = 100000.0f;
    int inside_angle = 360, outside_angle = 360, outside_volume = 100;
};

struct CHANNEL : SLOT {
    ALuint source = 0;  // kept when the slot is retired, for the next playback
    size_t sample = 0;  // index of its sample
    bool is3d = false;
    bool paused = false;  // paused by the game, or made paused and not yet resumed
    unsigned long long started = 0;
    int volume = 100;
    D3DXVECTOR3 position{0, 0, 0};  // where the source is now
    float max_distance = 0;
    // A 3D move waiting for apply_3d (null vectors stored as zero).
    bool moved = false;
    D3DXVECTOR3 next_position{0, 0, 0}, next_direction{0, 0, 0}, next_velocity{0, 0, 0};
};

// A listener set since the last apply_3d, in OpenAL's axes.
struct PENDING_LISTENER {
    bool set = false;
    bool has_position = false;
    D3DXVECTOR3 position{0, 0, 0};  // the game's axes, for the distance rules
    float al_position[3] = {}, al_velocity[3] = {}, al_orientation[6] = {};
};

// A position the decoder reached: the row change, and the frame of the music's
// output at which it will be heard.
struct ROW_MARK {
    unsigned long long frame;
    int order, row;
    std::vector<MODULE_NOTE> notes;
};

constexpr int MUSIC_BUFFERS = 4;
constexpr int MUSIC_BUFFER_FRAMES = 2048;  // four of them: under 0.2 s queued at 44.1 kHz

struct MUSIC : SLOT {
    std::unique_ptr<TRACKER_MODULE> module;  // one of these two
    std::unique_ptr<SOUND_STREAM> stream;
    int rate = 44100;
    int own_volume = 100;
    bool playing = false, paused = false, ended = false;
    ALuint source = 0;
    ALuint buffers[MUSIC_BUFFERS] = {};
    int buffer_frames[MUSIC_BUFFERS] = {};
    int queued = 0;
    unsigned long long frames_decoded = 0;  // since the last jump
    unsigned long long frames_done = 0;     // played and unqueued since the last jump
    std::deque<ROW_MARK> marks;
    int heard_order = 0, heard_row = 0;
    std::chrono::steady_clock::time_point clock;  // mute devices: wall clock of the last step
};

struct SYNC : SLOT {
    size_t music = 0;
    int instrument = 0, note = 0;
    AUDIO_SYNC_FN fn = nullptr;
    void* user = nullptr;
};

constexpr size_t MAX_CHANNELS = 240;

struct AUDIO_DEVICE::IMPL {
    AUDIO_SETUP setup;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // Everything below is shared with the music thread.
    mutable std::mutex lock;
    std::vector<SAMPLE> samples;
    std::vector<CHANNEL> channels;
    std::vector<MUSIC> musics;
    std::vector<SYNC> syncs;
    unsigned long long play_count = 0;
    int sample_volume = 100, music_volume = 100;
    D3DXVECTOR3 listener{0, 0, 0};
    PENDING_LISTENER next_listener;

    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<long long> busy_ns{0};
    std::chrono::steady_clock::time_point started_at;
    std::vector<int16_t> scratch;

    bool output() const { return context != nullptr; }
    void make_current() const;
    // Channels whose source has stopped by itself are retired here.
    CHANNEL* live_channel(AUDIO_HANDLE handle);
    void update_gain(CHANNEL* c);
    void stop_and_retire(CHANNEL* c);

    // audio_music.cpp
    void step_music(MUSIC* m);
    void step_all_music();
    // The devices the music test clock steps (audio_music.cpp).
    static void register_for_test_clock(IMPL* d, bool add);
    void restart_music_output(MUSIC* m);
    void free_music_slot(MUSIC* m);
    void fire_marks(MUSIC* m, unsigned long long heard);
    void thread_main();
    void stop_thread();
};

}  // namespace platform
