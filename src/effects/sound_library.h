#pragma once
// The sound library behind SOUND_MNGR: an abstract interface and its one
// implementation, which hands every operation to the bridge over the platform's
// audio layer. The bridge holds at most one piece of music, a tracker module or a
// streamed file, and reads the sound settings from the INI file.
#include "platform/audio_device.h"
#include "platform/d3dx_types.h"
#include "platform/win_types.h"

using HSAMPLE = DWORD;  // a loaded sample
using HMUSIC = DWORD;   // a tracker module
using HSTREAM = DWORD;  // a streamed music file
using HSYNC = DWORD;    // a music callback
// 0 means none for every handle, channels included.

// A callback on the tracker music: on_sync runs whenever the music is heard
// playing `note` (0 = C-0 .. 119 = B-9; 60 is middle C) with `instrument`
// (1 = the first; the sample number in modules without instruments).
// on_sync comes from the audio thread: it must only record that it happened
// (an atomic flag), and the owner acts on it in its next frame.
class SYNC_MODSAMPLE {
public:
    SYNC_MODSAMPLE() = default;
    SYNC_MODSAMPLE(const SYNC_MODSAMPLE&) = delete;
    SYNC_MODSAMPLE& operator=(const SYNC_MODSAMPLE&) = delete;
    // Removes the callback from the music, so that a dead object is never called.
    virtual ~SYNC_MODSAMPLE();
    // `channel` is the music's handle, `data` the tracker channel that played the note.
    // The empty body is for the audio thread only: a note heard while a derived
    // object is already destroyed and this destructor has not yet removed the
    // callback lands here instead of on a pure function. Every user overrides it;
    // one whose on_sync reads its own members removes the sync in its own destructor.
    virtual void on_sync(DWORD channel, DWORD data) {}

    HSYNC hsync = 0;
    int instrument = 0;
    int note = 0;
};

class SOUNDLIB_BASE {
public:
    virtual ~SOUNDLIB_BASE() {}
    virtual void init(DWORD frequency, HWND window, const char* ini_file) = 0;
    virtual void start() = 0;
    virtual void shutdown() = 0;
    virtual void set_sound_volume(float volume) = 0;
    virtual float get_sound_volume() { return 0.0f; }
    virtual void apply_3d() = 0;
    virtual void set_listener(const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* front,
                              const D3DXVECTOR3* top) = 0;
    virtual void load_music(const char* path) = 0;
    virtual void play_music() = 0;
    virtual void pause_music(BOOL pause) = 0;
    virtual void free_music() = 0;
    virtual void set_current_music_volume(float volume) = 0;
    virtual float get_current_music_volume() { return 0.0f; }
    virtual void set_music_volume(float volume) {}
    virtual float get_music_volume() { return 0.0f; }
    virtual void rewind_music() = 0;
    virtual void set_music_position(int order, int row) {}
    virtual BOOL set_mod_channel_volume(int channel, float volume) { return FALSE; }
    virtual void set_music_eax_mix(float mix) = 0;
    virtual void add_music_sync(SYNC_MODSAMPLE* sync) {}
    virtual void remove_music_sync(SYNC_MODSAMPLE* sync) {}
    virtual HSAMPLE load_sample(const char* path, BOOL is3d) = 0;
    virtual void set_sample_min_max_distance(HSAMPLE sample, float min, float max) = 0;
    virtual void set_sample_cone(HSAMPLE sample, float inside_angle, float outside_angle, float outside_volume) = 0;
    virtual DWORD play_sample(HSAMPLE sample, BOOL loop) = 0;
    virtual DWORD play_sample_3d(HSAMPLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                 const D3DXVECTOR3* velocity, BOOL loop, BOOL paused) = 0;
    virtual void free_sample(HSAMPLE sample) = 0;
    virtual void get_sample_info(HSAMPLE sample, DWORD* frequency, DWORD* volume, int* pan) = 0;
    virtual void set_channel_volume(DWORD channel, float volume) = 0;
    virtual void set_channel_pan(DWORD channel, float pan) = 0;
    virtual void set_channel_frequency(DWORD channel, int frequency) = 0;
    virtual void set_channel_3d_position(DWORD channel, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                         const D3DXVECTOR3* velocity) = 0;
    virtual void stop_channel(DWORD channel) = 0;
    virtual void pause_channel(DWORD channel, BOOL pause) = 0;
    virtual DWORD get_channel_state(DWORD channel) = 0;  // platform::AUDIO_CHANNEL_STATE
    virtual void set_channel_eax_mix(DWORD channel, float mix) = 0;
    virtual int reserved_op() = 0;
    virtual DWORD get_no_channel() = 0;  // the channel value that means "no channel"
    virtual float get_cpu() = 0;         // percent of one core the music decoding takes
};

// The sound settings of [Settings] in the INI file.
struct SOUND_SETTINGS {
    int max_samples = 32;    // "SoundMaxSamples": playbacks of one sample at a time
    char quality[64] = "Low";  // "SoundQuality": "Off", "Basic", "Low" or anything else for full
    BOOL hw_mixing = FALSE;  // "SoundHWMixing"
};
SOUND_SETTINGS read_sound_settings(const char* ini_file);

class BRIDGE_BASS {
public:
    class MUSIK_BASE {
    public:
        explicit MUSIK_BASE(platform::AUDIO_DEVICE* device) : device(device) {}
        virtual ~MUSIK_BASE();  // frees the handle
        virtual void set_volume(int volume);
        virtual int get_volume();
        virtual void load(const char* path) = 0;
        virtual void reserved_op() {}
        virtual void play();
        virtual void pause(BOOL pause);
        virtual void rewind();
        virtual void set_position(int order, int row) {}
        virtual BOOL set_channel_volume(int channel, int volume) { return FALSE; }
        virtual void add_sync(SYNC_MODSAMPLE* sync) {}
        virtual void remove_sync(SYNC_MODSAMPLE* sync) {}
        virtual void set_eax_mix(float mix) {}

        DWORD handle = 0;

    protected:
        platform::AUDIO_DEVICE* device;
    };

    // A tracker module, looping to its restart position.
    class MUSIK_MUSIC : public MUSIK_BASE {
    public:
        using MUSIK_BASE::MUSIK_BASE;
        void load(const char* path) override;
        void set_position(int order, int row) override;
        BOOL set_channel_volume(int channel, int volume) override;
        void add_sync(SYNC_MODSAMPLE* sync) override;
        void remove_sync(SYNC_MODSAMPLE* sync) override;
    };

    // A streamed sound file, looping from its start.
    class MUSIK_SOUND : public MUSIK_BASE {
    public:
        using MUSIK_BASE::MUSIK_BASE;
        void load(const char* path) override;
    };

    BRIDGE_BASS() = default;
    BRIDGE_BASS(const BRIDGE_BASS&) = delete;
    BRIDGE_BASS& operator=(const BRIDGE_BASS&) = delete;
    // Does not free the music: the users free it first (free_music or shutdown).
    virtual ~BRIDGE_BASS() {}

    void init(DWORD frequency, HWND window, const char* ini_file);
    void start();
    void shutdown();
    void set_sound_volume(float volume);
    float get_sound_volume();
    void set_music_volume(float volume);
    float get_music_volume();
    void apply_3d();
    void set_listener(const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* front,
                      const D3DXVECTOR3* top);
    void load_music(const char* path);
    void play_music();
    void pause_music(BOOL pause);
    void free_music();
    void rewind_music();
    void set_music_position(int order, int row);
    void set_music_eax_mix(float mix);
    void add_music_sync(SYNC_MODSAMPLE* sync);
    void remove_music_sync(SYNC_MODSAMPLE* sync);
    void set_current_music_volume(float volume);
    float get_current_music_volume();
    BOOL set_mod_channel_volume(int channel, float volume);
    HSAMPLE load_sample(const char* path, BOOL is3d);
    void set_sample_min_max_distance(HSAMPLE sample, float min, float max);
    void set_sample_cone(HSAMPLE sample, float inside_angle, float outside_angle, float outside_volume);
    DWORD play_sample(HSAMPLE sample, BOOL loop);
    DWORD play_sample_3d(HSAMPLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                         const D3DXVECTOR3* velocity, BOOL loop, BOOL paused);
    void free_sample(HSAMPLE sample);
    void get_sample_info(HSAMPLE sample, DWORD* frequency, DWORD* volume, int* pan);
    void set_channel_volume(DWORD channel, float volume);
    void set_channel_pan(DWORD channel, float pan);
    void set_channel_frequency(DWORD channel, int frequency);
    void set_channel_3d_position(DWORD channel, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                 const D3DXVECTOR3* velocity);
    void stop_channel(DWORD channel);
    void pause_channel(DWORD channel, BOOL pause);
    DWORD get_channel_state(DWORD channel);
    void set_channel_eax_mix(DWORD channel, float mix) {}
    float get_cpu();

    MUSIK_BASE* get_music() { return music; }
    platform::AUDIO_DEVICE* get_device() { return &device; }
    // Tests and benchmarks mix into memory instead of a sound card.
    static void use_loopback(BOOL on);
    // The game's test mode runs mute, whatever "SoundQuality" says.
    static void force_mute(BOOL on);

private:
    MUSIK_BASE* music = nullptr;
    int max_samples = 32;
    BOOL hw_mixing = FALSE;
    platform::AUDIO_DEVICE device;
};

class SOUNDLIB_BASS : public SOUNDLIB_BASE {
public:
    SOUNDLIB_BASS();
    ~SOUNDLIB_BASS() override;

    void init(DWORD frequency, HWND window, const char* ini_file) override { bridge->init(frequency, window, ini_file); }
    void start() override { bridge->start(); }
    void shutdown() override { bridge->shutdown(); }
    void set_sound_volume(float volume) override { bridge->set_sound_volume(volume); }
    float get_sound_volume() override { return bridge->get_sound_volume(); }
    void apply_3d() override { bridge->apply_3d(); }
    void set_listener(const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* front,
                      const D3DXVECTOR3* top) override
    {
        bridge->set_listener(position, velocity, front, top);
    }
    void load_music(const char* path) override { bridge->load_music(path); }
    void play_music() override { bridge->play_music(); }
    void pause_music(BOOL pause) override { bridge->pause_music(pause); }
    void free_music() override { bridge->free_music(); }
    void set_current_music_volume(float volume) override { bridge->set_current_music_volume(volume); }
    float get_current_music_volume() override { return bridge->get_current_music_volume(); }
    void set_music_volume(float volume) override { bridge->set_music_volume(volume); }
    float get_music_volume() override { return bridge->get_music_volume(); }
    void rewind_music() override { bridge->rewind_music(); }
    void set_music_position(int order, int row) override { bridge->set_music_position(order, row); }
    BOOL set_mod_channel_volume(int channel, float volume) override
    {
        return bridge->set_mod_channel_volume(channel, volume);
    }
    void set_music_eax_mix(float mix) override { bridge->set_music_eax_mix(mix); }
    void add_music_sync(SYNC_MODSAMPLE* sync) override { bridge->add_music_sync(sync); }
    void remove_music_sync(SYNC_MODSAMPLE* sync) override { bridge->remove_music_sync(sync); }
    HSAMPLE load_sample(const char* path, BOOL is3d) override { return bridge->load_sample(path, is3d); }
    void set_sample_min_max_distance(HSAMPLE sample, float min, float max) override
    {
        bridge->set_sample_min_max_distance(sample, min, max);
    }
    void set_sample_cone(HSAMPLE sample, float inside_angle, float outside_angle, float outside_volume) override
    {
        bridge->set_sample_cone(sample, inside_angle, outside_angle, outside_volume);
    }
    DWORD play_sample(HSAMPLE sample, BOOL loop) override { return bridge->play_sample(sample, loop); }
    DWORD play_sample_3d(HSAMPLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                         const D3DXVECTOR3* velocity, BOOL loop, BOOL paused) override
    {
        return bridge->play_sample_3d(sample, position, orientation, velocity, loop, paused);
    }
    void free_sample(HSAMPLE sample) override { bridge->free_sample(sample); }
    void get_sample_info(HSAMPLE sample, DWORD* frequency, DWORD* volume, int* pan) override
    {
        bridge->get_sample_info(sample, frequency, volume, pan);
    }
    void set_channel_volume(DWORD channel, float volume) override { bridge->set_channel_volume(channel, volume); }
    void set_channel_pan(DWORD channel, float pan) override { bridge->set_channel_pan(channel, pan); }
    void set_channel_frequency(DWORD channel, int frequency) override
    {
        bridge->set_channel_frequency(channel, frequency);
    }
    void set_channel_3d_position(DWORD channel, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                 const D3DXVECTOR3* velocity) override
    {
        bridge->set_channel_3d_position(channel, position, orientation, velocity);
    }
    void stop_channel(DWORD channel) override { bridge->stop_channel(channel); }
    void pause_channel(DWORD channel, BOOL pause) override { bridge->pause_channel(channel, pause); }
    DWORD get_channel_state(DWORD channel) override { return bridge->get_channel_state(channel); }
    void set_channel_eax_mix(DWORD channel, float mix) override { bridge->set_channel_eax_mix(channel, mix); }
    int reserved_op() override { return 0; }
    DWORD get_no_channel() override { return 0; }
    float get_cpu() override { return bridge->get_cpu(); }

    BRIDGE_BASS* get_bridge() { return bridge; }

private:
    BRIDGE_BASS* bridge;
};
