// The bridge over the platform's audio layer. Volumes and angles reach the layer
// as whole numbers, truncated toward zero.
#include "effects/sound_library.h"

#include <cstdio>
#include <cstring>

#include "effects/sound_manager.h"
#include "foundation/file_ini.h"
#include "foundation/log_file.h"
#include "foundation/memory.h"
#include "foundation/names.h"
#include "platform/d3dx_math.h"

namespace {

// Both switches are process-wide and are read only in BRIDGE_BASS::init, so changing one later has
// no effect until the next init.
BOOL loopback_for_tests = FALSE;
BOOL mute_for_tests = FALSE;

// Leads from the device's plain callback back to the object: MUSIK_MUSIC::add_sync registers the
// SYNC_MODSAMPLE itself as `user`. This runs on the audio thread, so it must not touch anything
// the main thread uses without synchronisation.
void sync_proc(void* user, platform::AUDIO_HANDLE channel, DWORD data)
{
    if (user) static_cast<SYNC_MODSAMPLE*>(user)->on_sync(channel, data);
}

// A null or zero vector gives (0, 0, 0); any other comes out with length 1, so (0, 0, 5) becomes
// (0, 0, 1). Callers can pass on the address of the result without a null check.
D3DXVECTOR3 normalised(const D3DXVECTOR3* v)
{
    D3DXVECTOR3 out(0, 0, 0);
    if (v) D3DXVec3Normalize(&out, v);
    return out;
}

}  // namespace

// The struct's own defaults are handed in as fallbacks, so a key missing from the file keeps its
// default: without "SoundMaxSamples", max_samples stays 32. A null file name returns the defaults
// untouched.
SOUND_SETTINGS read_sound_settings(const char* ini_file)
{
    SOUND_SETTINGS settings;
    if (!ini_file) return settings;
    FILE_INI ini(ini_file);
    settings.max_samples = ini.get_int("Settings", "SoundMaxSamples", settings.max_samples);
    std::snprintf(settings.quality, sizeof(settings.quality), "%s",
                  ini.get_string("Settings", "SoundQuality", settings.quality));
    settings.hw_mixing = ini.get_bool("Settings", "SoundHWMixing", FALSE);
    return settings;
}

// The removal travels through the manager, its library and the bridge to the music loaded at that
// moment. Once the manager has been deleted at exit, get_instance gives null and the step is
// skipped.
SYNC_MODSAMPLE::~SYNC_MODSAMPLE()
{
    if (SOUND_MNGR* manager = SOUND_MNGR::get_instance()) manager->remove_music_sync(this);
}

// The device pointer is borrowed from the bridge, so a piece of music has to be deleted while that
// device still exists.
BRIDGE_BASS::MUSIK_BASE::~MUSIK_BASE()
{
    device->free_music(handle);
    handle = 0;
}

void BRIDGE_BASS::MUSIK_BASE::set_volume(int volume) { device->set_music_own_volume(handle, volume); }
int BRIDGE_BASS::MUSIK_BASE::get_volume() { return device->get_music_own_volume(handle); }
void BRIDGE_BASS::MUSIK_BASE::play() { device->play_music(handle); }
void BRIDGE_BASS::MUSIK_BASE::pause(BOOL pause) { device->pause_music(handle, pause != FALSE); }
void BRIDGE_BASS::MUSIK_BASE::rewind() { device->rewind_music(handle); }

void BRIDGE_BASS::MUSIK_MUSIC::load(const char* path) { handle = device->load_module(path); }

// Order and row are each cut to their low 16 bits: a row of 65537 reaches the device as 1, and -1
// as 65535.
void BRIDGE_BASS::MUSIK_MUSIC::set_position(int order, int row)
{
    device->set_module_position(handle, order & 0xFFFF, row & 0xFFFF);
}

BOOL BRIDGE_BASS::MUSIK_MUSIC::set_channel_volume(int channel, int volume)
{
    return device->set_module_channel_volume(handle, channel, volume) ? TRUE : FALSE;
}

void BRIDGE_BASS::MUSIK_MUSIC::add_sync(SYNC_MODSAMPLE* sync)
{
    // Added again: the old registration goes, or it would outlive the object.
    if (sync->hsync) device->remove_sync(sync->hsync);
    // The raw pointer comes back to sync_proc with each callback, so the object must stay at its
    // address until the sync is removed. hsync is the key needed for that removal.
    sync->hsync = device->add_sync(handle, sync->instrument, sync->note, sync_proc, sync);
}

// hsync returns to 0 so that a later add_sync registers afresh instead of first removing a handle
// that is already gone.
void BRIDGE_BASS::MUSIK_MUSIC::remove_sync(SYNC_MODSAMPLE* sync)
{
    device->remove_sync(sync->hsync);
    sync->hsync = 0;
}

void BRIDGE_BASS::MUSIK_SOUND::load(const char* path) { handle = device->load_stream(path); }

void BRIDGE_BASS::use_loopback(BOOL on) { loopback_for_tests = on; }
void BRIDGE_BASS::force_mute(BOOL on) { mute_for_tests = on; }

void BRIDGE_BASS::init(DWORD frequency, HWND window, const char* ini_file)
{
    SOUND_SETTINGS settings = read_sound_settings(ini_file);
    max_samples = settings.max_samples;
    hw_mixing = settings.hw_mixing;
    platform::AUDIO_SETUP setup;
    setup.frequency = static_cast<int>(frequency);
    setup.quality = platform::audio_quality_from_name(mute_for_tests ? "Off" : settings.quality);
    setup.max_playbacks = max_samples;
    setup.hw_mixing = hw_mixing != FALSE;
    setup.loopback = loopback_for_tests != FALSE;
    device.open(setup);  // a failure leaves the game mute, as intended
}

void BRIDGE_BASS::start() { device.start(); }

// The music goes first because its destructor frees the handle through the device, which must
// still be open at that point.
void BRIDGE_BASS::shutdown()
{
    free_music();
    device.close();
}

void BRIDGE_BASS::set_sound_volume(float volume) { device.set_sample_volume(static_cast<int>(volume)); }
float BRIDGE_BASS::get_sound_volume() { return static_cast<float>(device.get_sample_volume()); }
void BRIDGE_BASS::set_music_volume(float volume) { device.set_music_volume(static_cast<int>(volume)); }
float BRIDGE_BASS::get_music_volume() { return static_cast<float>(device.get_music_volume()); }
void BRIDGE_BASS::apply_3d() { device.apply_3d(); }

// Only the two directions are normalised; position and velocity pass through as given, null
// included.
void BRIDGE_BASS::set_listener(const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* front,
                               const D3DXVECTOR3* top)
{
    D3DXVECTOR3 f = normalised(front), t = normalised(top);
    device.set_listener(position, velocity, &f, &t);
}

// The old music is freed before the path is examined, so a null path or a name without a dot ends
// with no music at all. The new object stays in `music` whatever its load gives, so a non-null
// pointer does not prove that the file could be opened.
void BRIDGE_BASS::load_music(const char* path)
{
    free_music();
    if (!path) return;
    // The extension of the file name; folders may hold dots of their own.
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/') name = p + 1;
    // The last dot counts, and only inside the file name: "v1.2\theme" has none and loads nothing,
    // while "theme.old.ogg" gives ".ogg".
    const char* dot = std::strrchr(name, '.');
    if (!dot) return;
    // These three extensions are streamed; every other one is taken for a tracker module.
    if (str_equal(dot, ".mp3") || str_equal(dot, ".wav") || str_equal(dot, ".ogg"))
        music = NEW MUSIK_SOUND(&device);
    else
        music = NEW MUSIK_MUSIC(&device);
    if (music) music->load(path);
}

void BRIDGE_BASS::play_music()
{
    if (music) music->play();
}

void BRIDGE_BASS::pause_music(BOOL pause)
{
    if (music) music->pause(pause);
}

// May be called with no music, since deleting null does nothing. Clearing the pointer is what
// tells the other music calls that there is none.
void BRIDGE_BASS::free_music()
{
    delete music;
    music = nullptr;
}

void BRIDGE_BASS::rewind_music()
{
    if (music) music->rewind();
}

// Only a tracker module acts on this; streamed music inherits the empty body of MUSIK_BASE.
void BRIDGE_BASS::set_music_position(int order, int row)
{
    if (music) music->set_position(order, row);
}

void BRIDGE_BASS::set_music_eax_mix(float mix)
{
    if (music) music->set_eax_mix(mix);
}

void BRIDGE_BASS::add_music_sync(SYNC_MODSAMPLE* sync)
{
    if (music && sync) music->add_sync(sync);
}

// Also reached from ~SYNC_MODSAMPLE, possibly when no music is loaded, hence the check on `music`.
void BRIDGE_BASS::remove_music_sync(SYNC_MODSAMPLE* sync)
{
    if (music && sync) music->remove_sync(sync);
}

void BRIDGE_BASS::set_current_music_volume(float volume)
{
    if (music) music->set_volume(static_cast<int>(volume));
}

float BRIDGE_BASS::get_current_music_volume() { return music ? static_cast<float>(music->get_volume()) : 0.0f; }

// FALSE stands for no music, for a streamed file, and for a module whose device refused the
// change.
BOOL BRIDGE_BASS::set_mod_channel_volume(int channel, float volume)
{
    return music ? music->set_channel_volume(channel, static_cast<int>(volume)) : FALSE;
}

HSAMPLE BRIDGE_BASS::load_sample(const char* path, BOOL is3d) { return device.load_sample(path, is3d != FALSE); }

void BRIDGE_BASS::set_sample_min_max_distance(HSAMPLE sample, float min, float max)
{
    device.set_sample_distances(sample, min, max);
}

void BRIDGE_BASS::set_sample_cone(HSAMPLE sample, float inside_angle, float outside_angle, float outside_volume)
{
    device.set_sample_cone(sample, static_cast<int>(inside_angle), static_cast<int>(outside_angle),
                           static_cast<int>(outside_volume));
}

DWORD BRIDGE_BASS::play_sample(HSAMPLE sample, BOOL loop) { return device.play_sample(sample, loop != FALSE); }

DWORD BRIDGE_BASS::play_sample_3d(HSAMPLE sample, const D3DXVECTOR3* position, const D3DXVECTOR3* orientation,
                                  const D3DXVECTOR3* velocity, BOOL loop, BOOL paused)
{
    return device.play_sample_3d(sample, position, orientation, velocity, loop != FALSE, paused != FALSE);
}

void BRIDGE_BASS::free_sample(HSAMPLE sample) { device.free_sample(sample); }

void BRIDGE_BASS::get_sample_info(HSAMPLE sample, DWORD* frequency, DWORD* volume, int* pan)
{
    device.get_sample_info(sample, frequency, volume, pan);
}

void BRIDGE_BASS::set_channel_volume(DWORD channel, float volume)
{
    device.set_channel_volume(channel, static_cast<int>(volume));
}

void BRIDGE_BASS::set_channel_pan(DWORD channel, float pan) { device.set_channel_pan(channel, static_cast<int>(pan)); }

void BRIDGE_BASS::set_channel_frequency(DWORD channel, int frequency)
{
    device.set_channel_frequency(channel, frequency);
}

void BRIDGE_BASS::set_channel_3d_position(DWORD channel, const D3DXVECTOR3* position,
                                          const D3DXVECTOR3* orientation, const D3DXVECTOR3* velocity)
{
    device.set_channel_3d(channel, position, orientation, velocity);
}

void BRIDGE_BASS::stop_channel(DWORD channel) { device.stop_channel(channel); }
void BRIDGE_BASS::pause_channel(DWORD channel, BOOL pause) { device.pause_channel(channel, pause != FALSE); }
DWORD BRIDGE_BASS::get_channel_state(DWORD channel) { return device.get_channel_state(channel); }
float BRIDGE_BASS::get_cpu() { return device.get_cpu_percent(); }

SOUNDLIB_BASS::SOUNDLIB_BASS() : bridge(NEW BRIDGE_BASS) {}
// ~BRIDGE_BASS leaves the music alone, so it must be freed before the library is deleted.
// SOUND_MNGR does so in release_all.
SOUNDLIB_BASS::~SOUNDLIB_BASS() { delete bridge; }
