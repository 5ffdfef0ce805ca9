// Samples, channels, the listener and the device itself. The music half is in
// audio_music.cpp. The game's left-handed coordinates become OpenAL's right-handed
// ones by negating z.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio_device_impl.h"
#include "platform/file_system.h"
#include "platform/log_hook.h"

namespace platform {

namespace {

// Negates z to turn the game's left-handed axes into OpenAL's right-handed ones: (1, 2, 3) becomes
// (1, 2, -3). It serves points, velocities and directions alike, and a null vector comes out as
// zero.
void to_al(const D3DXVECTOR3* v, ALfloat out[3])
{
    out[0] = v ? v->x : 0.0f;
    out[1] = v ? v->y : 0.0f;
    out[2] = v ? -v->z : 0.0f;
}

// Both points must be in the same axes. The callers here compare positions in the game's own axes,
// never ones that went through to_al.
float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

AUDIO_QUALITY audio_quality_from_name(const char* text)
{
    if (!text) return AUDIO_QUALITY::FULL;
    if (strcasecmp(text, "Off") == 0) return AUDIO_QUALITY::OFF;
    if (strcasecmp(text, "Basic") == 0) return AUDIO_QUALITY::BASIC;
    if (strcasecmp(text, "Low") == 0) return AUDIO_QUALITY::LOW;
    return AUDIO_QUALITY::FULL;
}

// The current OpenAL context is shared by the whole process and every al call acts on it, so this
// must run before al calls that may follow the work of another device. Without a context it leaves
// the current one alone.
void AUDIO_DEVICE::IMPL::make_current() const
{
    if (context) alcMakeContextCurrent(context);
}

// Turns a handle into a channel that is still in use, retiring it on the way if its source has run
// out. Asking about a channel can therefore free its slot and end its handle. The callers here
// hold the lock.
CHANNEL* AUDIO_DEVICE::IMPL::live_channel(AUDIO_HANDLE handle)
{
    CHANNEL* c = find_slot(channels, handle, KIND_CHANNEL);
    if (!c) return nullptr;
    // Starts as stopped, so a query that fails to fill it in counts as a finished source.
    ALint state = AL_STOPPED;
    alGetSourcei(c->source, AL_SOURCE_STATE, &state);
    // Only a source that ran out is finished; one made paused has never played.
    if (state == AL_STOPPED) {
        retire(c);
        return nullptr;
    }
    return c;
}

void AUDIO_DEVICE::IMPL::update_gain(CHANNEL* c)
{
    // Two percentages multiplied: a global volume of 50 and a channel volume of 50 give a gain of
    // 0.25.
    float gain = sample_volume / 100.0f * c->volume / 100.0f;
    // The distance model stops lowering the gain at the maximum distance but never reaches zero,
    // so silence beyond it is made here. With a maximum of 100, a source at exactly 100 is still
    // heard and one at 101 is not. It reads the applied positions, not moves that wait for
    // apply_3d.
    if (c->is3d && distance(c->position, listener) > c->max_distance) gain = 0.0f;
    alSourcef(c->source, AL_GAIN, gain);
}

void AUDIO_DEVICE::IMPL::stop_and_retire(CHANNEL* c)
{
    alSourceStop(c->source);
    // Detaches the sample's buffer, because OpenAL refuses to delete a buffer that a source still
    // holds. The source itself stays in the slot for the next playback.
    alSourcei(c->source, AL_BUFFER, 0);
    retire(c);
}

AUDIO_DEVICE::AUDIO_DEVICE() : impl_(std::make_unique<IMPL>()) { IMPL::register_for_test_clock(impl_.get(), true); }

AUDIO_DEVICE::~AUDIO_DEVICE()
{
    // Taken off the test clock before close, so that the clock cannot step a device that is being
    // emptied.
    IMPL::register_for_test_clock(impl_.get(), false);
    close();
}

bool AUDIO_DEVICE::open(const AUDIO_SETUP& setup)
{
    close();
    IMPL& d = *impl_;
    // Stored before anything can fail, so a mute device still reports its setup. The two lines
    // below bring the frequency and the playback limit into range; a limit of at least 1 lets each
    // sample have one playback.
    d.setup = setup;
    d.setup.frequency = std::clamp(setup.frequency, 8000, 192000);
    d.setup.max_playbacks = std::max(setup.max_playbacks, 1);
    if (setup.quality == AUDIO_QUALITY::OFF) return false;

    ALCint hrtf = setup.quality == AUDIO_QUALITY::FULL ? ALC_TRUE : ALC_FALSE;
    if (setup.loopback) {
        d.device = alcLoopbackOpenDeviceSOFT(nullptr);
        // A loopback device has to deliver stereo floats at exactly this rate, the format named in
        // the attributes below. If it cannot, it is closed here and treated like a device that
        // never opened.
        if (d.device && !alcIsRenderFormatSupportedSOFT(d.device, d.setup.frequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(d.device);
            d.device = nullptr;
        }
    } else {
        d.device = alcOpenDevice(nullptr);
    }
    if (!d.device) {
        log_printf("Sound: no output device could be opened; the game runs without sound");
        return false;
    }
    ALCint attributes[] = {ALC_FREQUENCY, d.setup.frequency, ALC_HRTF_SOFT, hrtf,
                           ALC_MONO_SOURCES, static_cast<ALCint>(MAX_CHANNELS), ALC_STEREO_SOURCES, 16,
                           ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                           0};
    // Index 8 is where ALC_FORMAT_CHANNELS_SOFT stands, after four key and value pairs. A zero
    // there ends the list early, so only a loopback device sees the format pairs.
    if (!setup.loopback) attributes[8] = 0;  // a sound card picks its own format
    d.context = alcCreateContext(d.device, attributes);
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        log_printf("Sound: the output device refused to start; the game runs without sound");
        // The context goes before its device, and both pointers are cleared, since output() judges
        // by the context whether the device is mute.
        if (d.context) alcDestroyContext(d.context);
        alcCloseDevice(d.device);
        d.context = nullptr;
        d.device = nullptr;
        return false;
    }
    // With the rolloff factor of 1 that prepare sets, the gain is the reference distance divided
    // by the distance: a reference of 2 heard from 8 away gives 0.25.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(setup.quality == AUDIO_QUALITY::BASIC ? 0.0f : 1.0f);
    return true;
}

void AUDIO_DEVICE::start()
{
    IMPL& d = *impl_;
    // A second start does nothing. A loopback device with output decodes its music inside render,
    // so it gets no thread; a loopback device that ended up mute does.
    if (d.running || (d.setup.loopback && d.output())) return;
    d.started_at = std::chrono::steady_clock::now();
    d.busy_ns = 0;
    // Set before the thread exists, so that thread_main cannot find it still false. The thread
    // keeps a reference to the IMPL, which stays valid because the destructor's close stops the
    // thread first.
    d.running = true;
    d.thread = std::thread([&d] { d.thread_main(); });
}

void AUDIO_DEVICE::close()
{
    IMPL& d = *impl_;
    // Must come before the lock is taken: a thread waiting for that lock could not end while it is
    // held here.
    d.stop_thread();
    std::lock_guard<std::mutex> hold(d.lock);
    d.make_current();
    for (MUSIC& m : d.musics)
        if (m.used) d.free_music_slot(&m);
    // Looks at every slot, used or not, because a retired channel keeps its source. The sources go
    // before the sample buffers, as a buffer still attached to a source cannot be deleted.
    for (CHANNEL& c : d.channels)
        if (c.source) {
            alSourceStop(c.source);
            alSourcei(c.source, AL_BUFFER, 0);
            alDeleteSources(1, &c.source);
        }
    for (SAMPLE& s : d.samples)
        if (s.used && s.buffer) alDeleteBuffers(1, &s.buffer);
    d.channels.clear();
    d.samples.clear();
    d.musics.clear();
    d.syncs.clear();
    // A context should not be current while it is destroyed, and the device can close only after
    // its context is gone. The sample volume is not reset, so it carries over to the next open.
    if (d.context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(d.context);
    }
    if (d.device) alcCloseDevice(d.device);
    d.context = nullptr;
    d.device = nullptr;
    d.next_listener = PENDING_LISTENER{};
}

bool AUDIO_DEVICE::has_output() const { return impl_->output(); }
const AUDIO_SETUP& AUDIO_DEVICE::setup() const { return impl_->setup; }

void AUDIO_DEVICE::set_sample_volume(int volume)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    // Kept even on a mute device, so the getter returns what was set and a later open starts with
    // it.
    d.sample_volume = std::clamp(volume, 0, 100);
    if (!d.output()) return;
    for (CHANNEL& c : d.channels)
        if (c.used) d.update_gain(&c);
}

int AUDIO_DEVICE::get_sample_volume() const { return impl_->sample_volume; }

// Only 3D positions and the listener wait for apply_3d; every other change
// (volumes, pans, pitch, pause) is heard at once, even while no 3D update runs
// (menus, pauses, loading).
void AUDIO_DEVICE::set_listener(const D3DXVECTOR3* position, const D3DXVECTOR3* velocity, const D3DXVECTOR3* front,
                                const D3DXVECTOR3* top)
{
    // Only fills next_listener; OpenAL hears of it in apply_3d. If this is called several times
    // before then, the last call counts.
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    PENDING_LISTENER& next = d.next_listener;
    next.set = true;
    next.has_position = position != nullptr;
    if (position) next.position = *position;
    to_al(position, next.al_position);
    to_al(velocity, next.al_velocity);
    // The default forward (0, 0, 1) becomes (0, 0, -1) in OpenAL's axes, straight ahead for its
    // listener.
    D3DXVECTOR3 forward = front ? *front : D3DXVECTOR3(0, 0, 1), up = top ? *top : D3DXVECTOR3(0, 1, 0);
    to_al(&forward, next.al_orientation);
    // OpenAL takes the orientation as six floats in a row: forward in the first three, up in the
    // last three.
    to_al(&up, next.al_orientation + 3);
}

namespace {

// Null vectors reach the source as zero. A zero direction means to OpenAL that the source sounds
// equally in all directions, so its cone has no effect.
void set_source_3d(ALuint source, const D3DXVECTOR3* position, const D3DXVECTOR3* direction,
                   const D3DXVECTOR3* velocity)
{
    ALfloat p[3], dir[3], v[3];
    to_al(position, p);
    to_al(direction, dir);
    to_al(velocity, v);
    alSourcefv(source, AL_POSITION, p);
    alSourcefv(source, AL_DIRECTION, dir);
    alSourcefv(source, AL_VELOCITY, v);
}

}  // namespace

void AUDIO_DEVICE::apply_3d()
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    PENDING_LISTENER& next = d.next_listener;
    if (next.set && next.has_position) d.listener = next.position;
    if (d.output()) {
        // The moves of this call are heard together; nothing else waits here.
        alDeferUpdatesSOFT();
        if (next.set) {
            alListenerfv(AL_POSITION, next.al_position);
            alListenerfv(AL_VELOCITY, next.al_velocity);
            alListenerfv(AL_ORIENTATION, next.al_orientation);
        }
    }
    for (CHANNEL& c : d.channels) {
        if (!c.used || !c.moved) continue;
        c.moved = false;
        // From here on the distance mute and the choice of a playback to replace use the new
        // position.
        c.position = c.next_position;
        if (d.output()) set_source_3d(c.source, &c.next_position, &c.next_direction, &c.next_velocity);
    }
    // Cleared so that the next apply_3d sends the listener only if it was set again.
    next = PENDING_LISTENER{};
    if (!d.output()) return;
    // The mute-beyond-maximum rule depends on the listener, so every 3D channel
    // is looked at again here.
    for (CHANNEL& c : d.channels)
        if (c.used && c.is3d) d.update_gain(&c);
    // Ends the deferral begun above. The early return just before it is taken only without output,
    // when no deferral was begun.
    alProcessUpdatesSOFT();
}

AUDIO_HANDLE AUDIO_DEVICE::load_sample(const char* path, bool is3d)
{
    IMPL& d = *impl_;
    if (!path || !*path) return 0;
    std::string bytes, why;
    // Reading and decoding happen before the lock is taken, so a long file does not hold up the
    // music thread.
    if (!fs_read_whole_file(path, &bytes)) {
        log_printf("Sound: cannot read the sound file \"%s\"", path);
        return 0;
    }
    PCM_SAMPLE pcm;
    // is3d is passed as the mono flag, because OpenAL places only mono buffers in space; a stereo
    // buffer would play without position or distance.
    if (!decode_sample(bytes.data(), bytes.size(), is3d, &pcm, &why)) {
        log_printf("Sound: \"%s\" is no usable sound: %s", path, why.c_str());
        return 0;
    }
    std::lock_guard<std::mutex> hold(d.lock);
    if (!d.output()) return 0;
    size_t index = take_slot(d.samples);
    SAMPLE& s = d.samples[index];
    // The generation outlives the reset of the slot. Starting again at 1 could make the handle of
    // a freed sample match the new one.
    DWORD generation = s.generation;
    s = SAMPLE{};
    s.generation = generation;
    // Reading the error also clears it, so the check below sees only what these two calls caused.
    alGetError();
    alGenBuffers(1, &s.buffer);
    alBufferData(s.buffer, pcm.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data.data(),
                 static_cast<ALsizei>(pcm.data.size() * sizeof(int16_t)), pcm.frequency);
    if (alGetError() != AL_NO_ERROR) {
        log_printf("Sound: the device does not take the sound \"%s\"", path);
        // The slot was never marked used and no handle was given out, so the next load can simply
        // take it again.
        alDeleteBuffers(1, &s.buffer);
        s.buffer = 0;
        return 0;
    }
    s.used = true;
    s.is3d = is3d;
    s.frequency = pcm.frequency;
    return make_handle(KIND_SAMPLE, s, index);
}

void AUDIO_DEVICE::free_sample(AUDIO_HANDLE sample)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    SAMPLE* s = find_slot(d.samples, sample, KIND_SAMPLE);
    if (!s) return;
    // Channels remember their sample by slot index, not by handle, so the index is worked out from
    // the slot's place in the vector.
    size_t index = static_cast<size_t>(s - d.samples.data());
    for (CHANNEL& c : d.channels)
        if (c.used && c.sample == index) d.stop_and_retire(&c);
    alDeleteBuffers(1, &s->buffer);
    s->buffer = 0;
    retire(s);
}

void AUDIO_DEVICE::set_sample_distances(AUDIO_HANDLE sample, float min, float max)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    if (SAMPLE* s = find_slot(d.samples, sample, KIND_SAMPLE)) {
        // A reference distance of 0 would silence the sound everywhere.
        s->min_distance = std::max(min, 0.001f);
        // The maximum never falls below the minimum: 5 and 2 are stored as 5 and 5. Playing
        // channels keep their old distances, since prepare copies these values when a playback
        // begins.
        s->max_distance = std::max(max, s->min_distance);
    }
}

void AUDIO_DEVICE::set_sample_cone(AUDIO_HANDLE sample, int inside_angle, int outside_angle, int outside_volume)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    if (SAMPLE* s = find_slot(d.samples, sample, KIND_SAMPLE)) {
        s->inside_angle = std::clamp(inside_angle, 0, 360);
        s->outside_angle = std::clamp(outside_angle, 0, 360);
        s->outside_volume = std::clamp(outside_volume, 0, 100);
    }
}

bool AUDIO_DEVICE::get_sample_info(AUDIO_HANDLE sample, DWORD* frequency, DWORD* volume, int* pan) const
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    SAMPLE* s = find_slot(d.samples, sample, KIND_SAMPLE);
    // On false the outputs are left untouched. On success null outputs are skipped, and volume and
    // pan are fixed values, as a sample stores neither.
    if (!s) return false;
    if (frequency) *frequency = static_cast<DWORD>(s->frequency);
    if (volume) *volume = 100;
    if (pan) *pan = 0;
    return true;
}

namespace {

// The channel that a new playback of `sample` gets: a free one, or the one it
// takes over when the sample already plays its maximum number of times. Null when
// every source of the device is busy.
CHANNEL* channel_for(AUDIO_DEVICE::IMPL& d, size_t sample, bool is3d)
{
    int playing = 0;
    CHANNEL* victim = nullptr;
    float victim_distance = -1.0f;
    for (size_t i = 0; i < d.channels.size(); i++) {
        CHANNEL& c = d.channels[i];
        if (!c.used || c.sample != sample) continue;
        // Retires a playback that has run out, so only live ones count towards the limit or can be
        // replaced.
        if (!d.live_channel(make_handle(KIND_CHANNEL, c, i))) continue;
        playing++;
        float away = is3d ? distance(c.position, d.listener) : 0.0f;
        // In 3D the farthest wins, in 2D the lowest start number. With a limit of 2 and playbacks
        // at distances 10 and 40, the one at 40 is replaced, even if the new sound is farther away
        // still. At equal distances the earlier slot is kept.
        bool better = !victim || (is3d ? away > victim_distance : c.started < victim->started);
        if (better) {
            victim = &c;
            victim_distance = away;
        }
    }
    // The limit is at least 1, so reaching it means a victim was found. Retiring the victim before
    // its slot is reused makes its old handle stop matching.
    if (playing >= d.setup.max_playbacks && victim) {
        d.stop_and_retire(victim);
        return victim;
    }
    for (size_t i = 0; i < d.channels.size(); i++)  // retires the finished ones
        if (d.channels[i].used) d.live_channel(make_handle(KIND_CHANNEL, d.channels[i], i));
    for (CHANNEL& c : d.channels)
        if (!c.used) return &c;
    if (d.channels.size() >= MAX_CHANNELS) return nullptr;
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    // Growing the vector may move the channels, so a CHANNEL pointer from before this call must
    // not be used after it. The slot is added only once a source exists, so every channel slot has
    // one.
    d.channels.emplace_back();
    d.channels.back().source = source;
    return &d.channels.back();
}

// A channel of `sample` set up and not yet started.
AUDIO_HANDLE prepare(AUDIO_DEVICE::IMPL& d, AUDIO_HANDLE sample_handle, bool is3d, bool loop, CHANNEL** out)
{
    SAMPLE* s = find_slot(d.samples, sample_handle, KIND_SAMPLE);
    if (!s || !d.output()) return 0;
    size_t sample = static_cast<size_t>(s - d.samples.data());
    // A channel is 3D only if both the call and the sample are; any other mix plays as 2D.
    CHANNEL* c = channel_for(d, sample, is3d && s->is3d);
    if (!c) return 0;
    s = &d.samples[sample];
    size_t index = static_cast<size_t>(c - d.channels.data());
    // These two survive the reset below. Losing the source would leave it unreachable in OpenAL,
    // and losing the generation could bring old handles back to life.
    ALuint source = c->source;
    DWORD generation = c->generation;
    *c = CHANNEL{};
    c->source = source;
    c->generation = generation;
    c->used = true;
    c->sample = sample;
    c->is3d = is3d && s->is3d;
    // A growing number that orders playbacks by age; channel_for picks the lowest when a 2D sample
    // is at its limit.
    c->started = ++d.play_count;
    // Rewound, not merely stopped: a reused source must leave AL_STOPPED, or a
    // playback made paused would look finished before it is ever resumed.
    alSourceRewind(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(s->buffer));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH, 1.0f);
    if (c->is3d) {
        c->max_distance = s->max_distance;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(source, AL_REFERENCE_DISTANCE, s->min_distance);
        alSourcef(source, AL_MAX_DISTANCE, s->max_distance);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        alSourcef(source, AL_CONE_INNER_ANGLE, static_cast<ALfloat>(s->inside_angle));
        alSourcef(source, AL_CONE_OUTER_ANGLE, static_cast<ALfloat>(s->outside_angle));
        alSourcef(source, AL_CONE_OUTER_GAIN, s->outside_volume / 100.0f);
    } else {
        // A reused source still carries the settings of its last playback, so the 2D case undoes
        // them: placed at the listener with no rolloff, it has neither distance nor pan, and a
        // full 360 degree cone leaves no outside where the outer gain would count.
        const ALfloat zero[3] = {0, 0, 0};
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcefv(source, AL_POSITION, zero);
        alSourcefv(source, AL_DIRECTION, zero);
        alSourcefv(source, AL_VELOCITY, zero);
        alSourcef(source, AL_CONE_INNER_ANGLE, 360.0f);
        alSourcef(source, AL_CONE_OUTER_ANGLE, 360.0f);
    }
    *out = c;
    return make_handle(KIND_CHANNEL, *c, index);
}

}  // namespace

AUDIO_HANDLE AUDIO_DEVICE::play_sample(AUDIO_HANDLE sample, bool loop)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = nullptr;
    AUDIO_HANDLE handle = prepare(d, sample, false, loop, &c);
    if (!handle) return 0;
    // Set before the source starts, because a reused source still has the gain of its last
    // playback.
    d.update_gain(c);
    alSourcePlay(c->source);
    return handle;
}

AUDIO_HANDLE AUDIO_DEVICE::play_sample_3d(AUDIO_HANDLE sample, const D3DXVECTOR3* position,
                                          const D3DXVECTOR3* direction, const D3DXVECTOR3* velocity, bool loop,
                                          bool paused)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = nullptr;
    AUDIO_HANDLE handle = prepare(d, sample, true, loop, &c);
    if (!handle) return 0;
    if (c->is3d) {
        // The position must be in place before update_gain, which mutes a channel that starts
        // beyond its maximum distance.
        c->position = position ? *position : D3DXVECTOR3(0, 0, 0);
        set_source_3d(c->source, position, direction, velocity);
    }
    d.update_gain(c);
    c->paused = paused;
    // A source left unstarted is in its initial state, not stopped, so live_channel keeps it until
    // pause_channel starts it.
    if (!paused) alSourcePlay(c->source);
    return handle;
}

void AUDIO_DEVICE::set_channel_volume(AUDIO_HANDLE channel, int volume)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    if (CHANNEL* c = d.live_channel(channel)) {
        c->volume = std::clamp(volume, 0, 100);
        d.update_gain(c);
    }
}

void AUDIO_DEVICE::set_channel_pan(AUDIO_HANDLE channel, int pan)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = d.live_channel(channel);
    if (!c || c->is3d) return;
    // A point on the unit circle in front of the listener.
    float x = std::clamp(pan, -100, 100) / 100.0f;
    // 2D sources are placed relative to the listener, and negative z is ahead. A pan of 60 gives
    // (0.6, 0, -0.8), and 100 gives (1, 0, 0). Clamping the pan first keeps the root from going
    // negative.
    ALfloat p[3] = {x, 0.0f, -std::sqrt(1.0f - x * x)};
    alSourcefv(c->source, AL_POSITION, p);
}

void AUDIO_DEVICE::set_channel_frequency(AUDIO_HANDLE channel, int frequency)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = d.live_channel(channel);
    if (!c) return;
    int own = d.samples[c->sample].frequency;
    // Pitch is the ratio to the sample's own rate: 44100 asked of a 22050 Hz sample gives 2, an
    // octave higher. Zero or less gives 1, the normal speed.
    float pitch = frequency > 0 && own > 0 ? static_cast<float>(frequency) / own : 1.0f;
    alSourcef(c->source, AL_PITCH, std::clamp(pitch, 0.01f, 16.0f));
}

void AUDIO_DEVICE::set_channel_3d(AUDIO_HANDLE channel, const D3DXVECTOR3* position, const D3DXVECTOR3* direction,
                                  const D3DXVECTOR3* velocity)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = d.live_channel(channel);
    if (!c || !c->is3d) return;
    // Only noted here. Until apply_3d runs, the source, its gain and the choice of a playback to
    // replace all go by the old position, and a further move before then overwrites this one.
    c->moved = true;
    c->next_position = position ? *position : D3DXVECTOR3(0, 0, 0);
    c->next_direction = direction ? *direction : D3DXVECTOR3(0, 0, 0);
    c->next_velocity = velocity ? *velocity : D3DXVECTOR3(0, 0, 0);
}

void AUDIO_DEVICE::stop_channel(AUDIO_HANDLE channel)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    if (CHANNEL* c = d.live_channel(channel)) d.stop_and_retire(c);
}

void AUDIO_DEVICE::pause_channel(AUDIO_HANDLE channel, bool pause)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = d.live_channel(channel);
    // The check for no change matters: alSourcePlay on a source that is already playing would
    // start it again from the beginning.
    if (!c || c->paused == pause) return;
    c->paused = pause;
    set_source_paused(c->source, pause);
}

AUDIO_CHANNEL_STATE AUDIO_DEVICE::get_channel_state(AUDIO_HANDLE channel)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    CHANNEL* c = d.live_channel(channel);
    if (!c) return AUDIO_STOPPED;
    // Judged by the flag, not by OpenAL's state, since a channel made paused is in the initial
    // state there rather than paused.
    return c->paused ? AUDIO_PAUSED : AUDIO_PLAYING;
}

}  // namespace platform
