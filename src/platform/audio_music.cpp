// Music: streams and tracker modules decoded on the layer's thread (or, for a
// loopback device, on the thread that renders) into a few queued buffers. Row
// changes of a module are remembered with the output frame at which they will be
// heard, and syncs fire when the device has played that far, not when decoded.
#include <algorithm>
#include <atomic>
#include <string>

#include "platform/audio_device_impl.h"
#include "platform/file_system.h"
#include "platform/log_hook.h"

namespace platform {

namespace {

using CLOCK = std::chrono::steady_clock;

// The longest stretch a mute device decodes in one step, so that a stalled
// thread does not turn into a burst of work.
constexpr int MUTE_MAX_STEP_FRAMES = 44100;
// The pause comes on top of the time a pass takes, so the buffers queued in step_music must
// together outlast both.
constexpr auto THREAD_PERIOD = std::chrono::milliseconds(10);

// The test clock of mute devices: while it is on, their modules advance only
// when it is advanced, on the thread that advances it.
std::atomic<bool> g_test_clock{false};
// Only advance_music_test_clock moves this. Switching the clock off and on again leaves it where
// it was, so test time never runs backwards.
std::atomic<long long> g_test_clock_micros{0};
// Set only on the thread inside advance_music_test_clock. step_music checks it so that a device's
// own thread cannot step mute modules while the test clock is on.
thread_local bool t_stepping_by_test_clock = false;

// Both outlive every device, statics included.
std::mutex& devices_lock()
{
    // Never deleted, so a device destroyed during static destruction can still lock it to take
    // itself off the list.
    static auto* lock = new std::mutex;
    return *lock;
}
// Read and changed only under devices_lock(). The pointers are borrowed: the list owns no device.
std::vector<AUDIO_DEVICE::IMPL*>& devices()
{
    static auto* list = new std::vector<AUDIO_DEVICE::IMPL*>;
    return *list;
}

// The two clocks have unrelated origins, so a time taken from one must not be subtracted from a
// time of the other. use_music_test_clock therefore restamps every used music when it switches.
CLOCK::time_point music_now()
{
    if (g_test_clock.load()) return CLOCK::time_point(std::chrono::microseconds(g_test_clock_micros.load()));
    return CLOCK::now();
}

// Both volumes are percentages that the setters clamp to 0..100, so the gain stays within 0..1: a
// device volume of 50 and an own volume of 40 give 0.2.
float music_gain(const AUDIO_DEVICE::IMPL& d, const MUSIC& m)
{
    return d.music_volume / 100.0f * m.own_volume / 100.0f;
}

// Decodes `frames` stereo frames of `m` into `out`, noting every row a module
// reaches. Returns the frames decoded: fewer only at the end of a song.
size_t decode(MUSIC* m, int16_t* out, size_t frames)
{
    size_t done = 0;
    // A stream has no rows, so it leaves no marks, and frames_decoded is not counted for it.
    if (m->stream) return m->stream->read_stereo(out, frames);
    std::vector<MODULE_NOTE> notes;
    while (done < frames) {
        // The renderer may return less than was asked for, so the loop asks again for the rest. A
        // frame is two samples, hence the factor 2 in the output offset.
        size_t got = m->module->render(m->rate, out + done * 2, frames - done);
        if (got == 0) break;
        done += got;
        int order = 0, row = 0;
        // frames_decoded still excludes this call, so adding `done` gives the absolute end of the
        // chunk just rendered. With 1000 frames decoded before and a first chunk of 441, a new row
        // is marked at frame 1441.
        if (m->module->poll_row(&order, &row, &notes))
            m->marks.push_back({m->frames_decoded + done, order, row, notes});
    }
    m->frames_decoded += done;
    return done;
}

}  // namespace

// Runs the sync functions of all rows up to output frame `heard`. The callers hold the device
// lock, which is not recursive, so a sync function must not call a device method that takes it.
void AUDIO_DEVICE::IMPL::fire_marks(MUSIC* m, unsigned long long heard)
{
    // `m` must point into `musics`: its index is what a sync stores to name its music.
    size_t music = static_cast<size_t>(m - musics.data());
    AUDIO_HANDLE handle = make_handle(KIND_MUSIC, *m, music);
    // decode appends marks in rising frame order, so the first one not yet heard ends the search.
    // With marks at 1000 and 1900 and `heard` at 1500, the first fires and the second stays
    // queued.
    while (!m->marks.empty() && m->marks.front().frame <= heard) {
        const ROW_MARK& mark = m->marks.front();
        m->heard_order = mark.order;
        m->heard_row = mark.row;
        for (const MODULE_NOTE& n : mark.notes)
            for (SYNC& s : syncs)
                if (s.used && s.music == music && s.instrument == n.instrument && s.note == n.note)
                    s.fn(s.user, handle, static_cast<DWORD>(n.channel));
        m->marks.pop_front();
    }
}

// Advances one music: fills its queue on a device with output, or follows the clock on a mute one.
// The caller holds the device lock and, where there is output, has made its context current.
void AUDIO_DEVICE::IMPL::step_music(MUSIC* m)
{
    if (!m->playing || m->paused || m->ended) return;
    if (!output()) {
        // No sound card: a module still advances with the wall clock, unheard.
        if (!m->module) return;
        if (g_test_clock.load() && !t_stepping_by_test_clock) return;
        auto now = music_now();
        // Elapsed microseconds become frames: 10000 at a rate of 44100 give 441. The
        // multiplication comes first, since whole seconds would round short steps down to nothing.
        long long due = std::chrono::duration_cast<std::chrono::microseconds>(now - m->clock).count() * m->rate /
                        1000000;
        // Returning before the clock is moved lets intervals shorter than one frame add up until a
        // frame is due.
        if (due <= 0) return;
        m->clock = now;
        // The clock already stands at `now`, so whatever the limit cuts off is dropped rather than
        // caught up. After a stall of 3 seconds at 44100 Hz, 132300 frames are due and 44100 are
        // decoded.
        size_t frames = static_cast<size_t>(std::min<long long>(due, MUTE_MAX_STEP_FRAMES));
        scratch.resize(frames * 2);
        if (decode(m, scratch.data(), frames) == 0) m->ended = true;
        // Nothing is queued on a mute device, so all that is decoded counts as heard and its marks
        // fire at once.
        fire_marks(m, m->frames_decoded);
        return;
    }
    ALint processed = 0;
    alGetSourcei(m->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        // OpenAL returns the name of the oldest finished buffer. The search below finds its slot,
        // to learn how many frames it held.
        alSourceUnqueueBuffers(m->source, 1, &buffer);
        for (int i = 0; i < MUSIC_BUFFERS; i++)
            if (m->buffers[i] == buffer) {
                m->frames_done += static_cast<unsigned long long>(m->buffer_frames[i]);
                // Zero marks the slot as free for the refill loop below.
                m->buffer_frames[i] = 0;
            }
        m->queued--;
    }
    scratch.resize(MUSIC_BUFFER_FRAMES * 2);
    for (int i = 0; i < MUSIC_BUFFERS && m->queued < MUSIC_BUFFERS; i++) {
        if (m->buffer_frames[i] != 0) continue;  // still queued
        // Free slots may be filled in any order: each chunk is queued right after it is decoded,
        // so the queue keeps the order of the song.
        size_t got = decode(m, scratch.data(), MUSIC_BUFFER_FRAMES);
        if (got == 0) {
            m->ended = true;
            break;
        }
        // Only the decoded part is uploaded, so a short last chunk carries no leftovers of
        // `scratch`. 1000 frames make 4000 bytes: two channels of two bytes each.
        alBufferData(m->buffers[i], AL_FORMAT_STEREO16, scratch.data(),
                     static_cast<ALsizei>(got * 2 * sizeof(int16_t)), m->rate);
        alSourceQueueBuffers(m->source, 1, &m->buffers[i]);
        m->buffer_frames[i] = static_cast<int>(got);
        m->queued++;
    }
    ALint state = AL_STOPPED, offset = 0;
    alGetSourcei(m->source, AL_SOURCE_STATE, &state);
    // Started, or starved and now fed again.
    if (state != AL_PLAYING && m->queued > 0) alSourcePlay(m->source);
    // The offset counts from the start of the oldest buffer still queued, so the frames of the
    // buffers already removed are added. Two finished buffers of 4410 frames and an offset of 100
    // put the listener at frame 8920.
    alGetSourcei(m->source, AL_SAMPLE_OFFSET, &offset);
    fire_marks(m, m->frames_done + static_cast<unsigned long long>(std::max(offset, 0)));
}

// The caller holds the device lock. The context is made current once here for all the OpenAL calls
// of the pass.
void AUDIO_DEVICE::IMPL::step_all_music()
{
    make_current();
    for (MUSIC& m : musics)
        if (m.used) step_music(&m);
}

// Drops what is queued, so that a jump is heard at once.
void AUDIO_DEVICE::IMPL::restart_music_output(MUSIC* m)
{
    // Old marks carry frame numbers of the dropped output. They must go together with the
    // counters, or they would fire at wrong times against the new count.
    m->marks.clear();
    m->frames_decoded = m->frames_done = 0;
    m->ended = false;
    // Time that passed before the jump must not count as playing time of a mute module.
    m->clock = music_now();
    if (!m->source) return;
    // The source has to be stopped first: OpenAL refuses to change AL_BUFFER on one that is
    // playing or paused.
    alSourceStop(m->source);
    alSourcei(m->source, AL_BUFFER, 0);  // unqueues everything
    for (int& frames : m->buffer_frames) frames = 0;
    m->queued = 0;
}

// Releases the decoder, the OpenAL objects and the syncs of one music. The caller holds the lock
// and has made the context current.
void AUDIO_DEVICE::IMPL::free_music_slot(MUSIC* m)
{
    size_t music = static_cast<size_t>(m - musics.data());
    // Syncs name their music by slot index alone, so any left behind would fire for the next music
    // put into this slot.
    for (SYNC& s : syncs)
        if (s.used && s.music == music) retire(&s);
    if (m->source) {
        alSourceStop(m->source);
        // Detaching comes before deletion, because OpenAL does not delete a buffer that a source
        // still uses.
        alSourcei(m->source, AL_BUFFER, 0);
        alDeleteSources(1, &m->source);
        alDeleteBuffers(MUSIC_BUFFERS, m->buffers);
    }
    // The reset below would also put the generation back to its initial value, so it is carried
    // over, and `used` is set again before the slot is retired.
    DWORD generation = m->generation;
    *m = MUSIC{};
    m->generation = generation;
    m->used = true;
    retire(m);
}

// The lock is held for the pass and released during the sleep, which is when calls from other
// threads get in. The measured time includes any wait for the lock.
void AUDIO_DEVICE::IMPL::thread_main()
{
    while (running) {
        auto begin = CLOCK::now();
        {
            std::lock_guard<std::mutex> hold(lock);
            step_all_music();
        }
        busy_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(CLOCK::now() - begin).count();
        std::this_thread::sleep_for(THREAD_PERIOD);
    }
}

// Must not be called with the device lock held: the thread may need that lock to finish its pass,
// and the join would wait forever. It returns after at most the current pass and sleep, and a
// second call finds nothing to join.
void AUDIO_DEVICE::IMPL::stop_thread()
{
    running = false;
    if (thread.joinable()) thread.join();
}

void AUDIO_DEVICE::set_music_volume(int volume)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    d.music_volume = std::clamp(volume, 0, 100);
    d.make_current();
    for (MUSIC& m : d.musics)
        if (m.used && m.source) alSourcef(m.source, AL_GAIN, music_gain(d, m));
}

int AUDIO_DEVICE::get_music_volume() const { return impl_->music_volume; }

namespace {

// Takes over the decoder; callers pass either a module or a stream and null for the other. On a
// mute device `source` stays 0, which the other methods test before they call OpenAL.
AUDIO_HANDLE add_music(AUDIO_DEVICE::IMPL& d, std::unique_ptr<TRACKER_MODULE> module,
                       std::unique_ptr<SOUND_STREAM> stream, int rate)
{
    std::lock_guard<std::mutex> hold(d.lock);
    size_t index = take_slot(d.musics);
    MUSIC& m = d.musics[index];
    m.module = std::move(module);
    m.stream = std::move(stream);
    m.rate = rate;
    m.used = true;
    m.clock = music_now();
    if (d.output()) {
        d.make_current();
        alGenSources(1, &m.source);
        alGenBuffers(MUSIC_BUFFERS, m.buffers);
        const ALfloat zero[3] = {0, 0, 0};
        // Placed on the listener with no roll-off, so the listener's movement does not change how
        // loud the music is.
        alSourcei(m.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m.source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcefv(m.source, AL_POSITION, zero);
        alSourcef(m.source, AL_GAIN, music_gain(d, m));
    }
    return make_handle(KIND_MUSIC, m, index);
}

}  // namespace

AUDIO_HANDLE AUDIO_DEVICE::load_stream(const char* path)
{
    IMPL& d = *impl_;
    if (!path || !*path || !d.output()) return 0;  // unheard, a stream has nothing to give
    std::string bytes, why;
    if (!fs_read_whole_file(path, &bytes)) {
        log_printf("Sound: cannot read the music file \"%s\"", path);
        return 0;
    }
    auto stream = std::make_unique<SOUND_STREAM>();
    if (!stream->open(std::move(bytes), &why)) {
        log_printf("Sound: \"%s\" is no usable music: %s", path, why.c_str());
        return 0;
    }
    // Read before the call, because the order in which arguments are evaluated is unspecified and
    // the move could empty `stream` first.
    int rate = stream->frequency();
    return add_music(d, nullptr, std::move(stream), rate);
}

AUDIO_HANDLE AUDIO_DEVICE::load_module(const char* path)
{
    IMPL& d = *impl_;
    if (!path || !*path) return 0;
    std::string bytes, why;
    if (!fs_read_whole_file(path, &bytes)) {
        log_printf("Sound: cannot read the music file \"%s\"", path);
        return 0;
    }
    auto module = std::make_unique<TRACKER_MODULE>();
    if (!module->open(bytes.data(), bytes.size(), &why)) {
        log_printf("Sound: \"%s\" is no tracker module: %s", path, why.c_str());
        return 0;
    }
    // A module is rendered at the device's own frequency, while a stream keeps the rate of its
    // file. The file is read and opened before add_music takes the lock, so playback does not wait
    // for the disk.
    return add_music(d, std::move(module), nullptr, d.setup.frequency);
}

void AUDIO_DEVICE::free_music(AUDIO_HANDLE music)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    d.make_current();
    if (MUSIC* m = find_slot(d.musics, music, KIND_MUSIC)) d.free_music_slot(m);
}

void AUDIO_DEVICE::play_music(AUDIO_HANDLE music)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    if (!m) return;
    // Restamped only when starting or resuming. Doing so for a music already playing would lose
    // the time since its last step.
    if (!m->playing || m->paused) m->clock = music_now();
    m->playing = true;
    m->paused = false;
    // This does not go back to the start; rewind_music does that.
    m->ended = false;
    d.make_current();
    // Stepping here starts the sound without waiting for the thread, so syncs can also fire inside
    // this call, on the caller's thread.
    d.step_music(m);
}

void AUDIO_DEVICE::pause_music(AUDIO_HANDLE music, bool pause)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    if (!m || !m->playing || m->paused == pause) return;
    m->paused = pause;
    // On resuming, this keeps a mute module from counting the pause as playing time.
    m->clock = music_now();
    if (!m->source) return;
    d.make_current();
    set_source_paused(m->source, pause);
}

void AUDIO_DEVICE::rewind_music(AUDIO_HANDLE music)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    if (!m) return;
    d.make_current();
    if (m->module) m->module->rewind();
    if (m->stream) m->stream->rewind();
    d.restart_music_output(m);
    // Cleared before the step, which may already report the first row of the new start.
    m->heard_order = m->heard_row = 0;
    d.step_music(m);
}

void AUDIO_DEVICE::set_music_own_volume(AUDIO_HANDLE music, int volume)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    if (!m) return;
    m->own_volume = std::clamp(volume, 0, 100);
    d.make_current();
    if (m->source) alSourcef(m->source, AL_GAIN, music_gain(d, *m));
}

int AUDIO_DEVICE::get_music_own_volume(AUDIO_HANDLE music) const
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    return m ? m->own_volume : 0;
}

bool AUDIO_DEVICE::set_module_position(AUDIO_HANDLE music, int order, int row)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    if (!m || !m->module) return false;
    d.make_current();
    m->module->set_position(order, row);
    // The heard position is left alone, so get_module_position may still report the old place
    // until the first row after the jump is heard.
    d.restart_music_output(m);
    d.step_music(m);
    return true;
}

bool AUDIO_DEVICE::set_module_channel_volume(AUDIO_HANDLE music, int channel, int volume)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    // Unlike a jump, this does not drop queued output, so the change is heard only once the
    // buffers already decoded have played.
    return m && m->module && m->module->set_channel_gain(channel, std::clamp(volume, 0, 100) / 100.0f);
}

bool AUDIO_DEVICE::get_module_position(AUDIO_HANDLE music, int* order, int* row) const
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    if (!m || !m->module) return false;
    if (order) *order = m->heard_order;
    if (row) *row = m->heard_row;
    return true;
}

AUDIO_HANDLE AUDIO_DEVICE::add_sync(AUDIO_HANDLE music, int instrument, int note, AUDIO_SYNC_FN fn, void* user)
{
    IMPL& d = *impl_;
    std::lock_guard<std::mutex> hold(d.lock);
    MUSIC* m = find_slot(d.musics, music, KIND_MUSIC);
    // A stream is refused because decode notes no rows for it, and a null function because
    // fire_marks calls it without a test.
    if (!m || !m->module || !fn) return 0;
    size_t index = take_slot(d.syncs);
    SYNC& s = d.syncs[index];
    s.used = true;
    s.music = static_cast<size_t>(m - d.musics.data());
    // Matching happens when a mark fires, so a new sync also catches rows that are decoded but not
    // yet heard.
    s.instrument = instrument;
    s.note = note;
    s.fn = fn;
    s.user = user;
    return make_handle(KIND_SYNC, s, index);
}

void AUDIO_DEVICE::remove_sync(AUDIO_HANDLE sync)
{
    IMPL& d = *impl_;
    // Callbacks run under the same lock, so none is running once this returns.
    std::lock_guard<std::mutex> hold(d.lock);
    if (SYNC* s = find_slot(d.syncs, sync, KIND_SYNC)) retire(s);
}

void AUDIO_DEVICE::render(float* out, int frames)
{
    IMPL& d = *impl_;
    if (frames <= 0) return;
    if (!d.output() || !d.setup.loopback) {
        std::fill(out, out + frames * 2, 0.0f);
        return;
    }
    // Small slices keep syncs close to the frame at which they are heard.
    constexpr int SLICE = 256;
    for (int done = 0; done < frames; done += SLICE) {
        // 600 frames are rendered as 256, 256 and 88. The lock is taken anew for each slice, so
        // other threads can get in between.
        int n = std::min(SLICE, frames - done);
        std::lock_guard<std::mutex> hold(d.lock);
        // Stepping first fills the queues that the render call below drains.
        d.step_all_music();
        alcRenderSamplesSOFT(d.device, out + done * 2, n);
    }
}

// An average since the thread started, not a recent load: 50 ms of work in 10 s gives 0.5.
float AUDIO_DEVICE::get_cpu_percent() const
{
    const IMPL& d = *impl_;
    if (!d.running) return 0.0f;
    double wall = std::chrono::duration<double, std::nano>(CLOCK::now() - d.started_at).count();
    return wall > 0 ? static_cast<float>(100.0 * static_cast<double>(d.busy_ns) / wall) : 0.0f;
}

// A device must take itself off before it is destroyed, since the test clock functions follow
// these pointers. Sharing their lock makes removal wait until a running advance is over.
void AUDIO_DEVICE::IMPL::register_for_test_clock(IMPL* d, bool add)
{
    std::lock_guard<std::mutex> hold(devices_lock());
    auto& list = devices();
    if (add) {
        list.push_back(d);
    } else {
        list.erase(std::remove(list.begin(), list.end(), d), list.end());
    }
}

void use_music_test_clock(bool on)
{
    std::lock_guard<std::mutex> hold(devices_lock());
    if (g_test_clock.load() == on) return;
    g_test_clock.store(on);
    // Every module counts from now on the clock it changes to.
    for (AUDIO_DEVICE::IMPL* d : devices()) {
        // The order is the list lock first, then the device lock. Code holding a device lock, such
        // as a sync function, must not call the test clock functions.
        std::lock_guard<std::mutex> device(d->lock);
        for (MUSIC& m : d->musics)
            if (m.used) m.clock = music_now();
    }
}

void advance_music_test_clock(double seconds)
{
    // Written as a negated comparison so that NaN is turned away as well.
    if (!g_test_clock.load() || !(seconds > 0.0) || seconds > 3600.0) return;
    std::lock_guard<std::mutex> hold(devices_lock());
    // Adding a half rounds to the nearest microsecond, since a product just below a whole number
    // would otherwise lose one.
    g_test_clock_micros.fetch_add(static_cast<long long>(seconds * 1e6 + 0.5));
    t_stepping_by_test_clock = true;
    for (AUDIO_DEVICE::IMPL* d : devices()) {
        std::lock_guard<std::mutex> device(d->lock);
        if (d->output()) continue;  // a device that plays is paced by its output
        for (MUSIC& m : d->musics)
            if (m.used) d->step_music(&m);
    }
    t_stepping_by_test_clock = false;
}

}  // namespace platform
