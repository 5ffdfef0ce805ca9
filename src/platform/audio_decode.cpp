// libsndfile reads from our own memory view (files come in through the path layer,
// never by name), libopenmpt from a byte block.
#include "platform/audio_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <ostream>
#include <streambuf>

namespace platform {

namespace {

// Longest sample we decode: ten minutes at 48 kHz. A header that claims more is
// a broken file, not a sound effect.
constexpr size_t MAX_SAMPLE_FRAMES = 48000u * 600u;

// A read position over bytes it does not own. The callbacks below keep at within 0..size, and the
// bytes must outlive every SNDFILE opened on the view.
struct MEMORY_VIEW {
    const unsigned char* data = nullptr;
    sf_count_t size = 0;
    sf_count_t at = 0;
};

sf_count_t view_length(void* user) { return static_cast<MEMORY_VIEW*>(user)->size; }

// A refused seek leaves the position as it was. With 100 bytes, an offset of -4 from the end gives
// 96; 100 itself is allowed and means the end, 101 is refused.
sf_count_t view_seek(sf_count_t offset, int whence, void* user)
{
    auto* v = static_cast<MEMORY_VIEW*>(user);
    sf_count_t base = whence == SEEK_CUR ? v->at : whence == SEEK_END ? v->size : 0;
    sf_count_t to = base + offset;
    if (to < 0 || to > v->size) return -1;
    v->at = to;
    return v->at;
}

sf_count_t view_read(void* out, sf_count_t count, void* user)
{
    auto* v = static_cast<MEMORY_VIEW*>(user);
    // Cut to what is left: at position 90 of 100, a request for 64 bytes yields 10, and the next
    // one yields 0, which libsndfile takes as the end of the file.
    sf_count_t n = std::clamp<sf_count_t>(v->size - v->at, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(out, v->data + v->at, static_cast<size_t>(n));
    v->at += n;
    return n;
}

sf_count_t view_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t view_tell(void* user) { return static_cast<MEMORY_VIEW*>(user)->at; }

SF_VIRTUAL_IO memory_io = {view_length, view_seek, view_read, view_write, view_tell};

// Returns a handle the caller must close, or null with *why set. The view's address is handed to
// libsndfile as user data, so the view must stay in place until sf_close.
SNDFILE* open_view(MEMORY_VIEW* view, SF_INFO* info, std::string* why)
{
    // libsndfile wants the format field zero when opening for reading, unless the data is
    // headerless.
    std::memset(info, 0, sizeof(*info));
    if (view->size <= 0) {
        *why = "the file is empty";
        return nullptr;
    }
    SNDFILE* file = sf_open_virtual(&memory_io, SFM_READ, info, view);
    if (!file) {
        *why = sf_strerror(nullptr);
        return nullptr;
    }
    // Later code sizes its buffers by the channel count and divides by it, so zero must not get
    // through here.
    if (info->channels <= 0 || info->samplerate <= 0 || info->samplerate > 384000) {
        sf_close(file);
        *why = "the file gives no usable channel count or rate";
        return nullptr;
    }
    // Floating-point files are read as 16-bit without clipping surprises.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    return file;
}

// One frame of `channels` values down to `out_channels` (1 or 2).
void mix_frame(const int16_t* in, int channels, int16_t* out, int out_channels)
{
    // Mono is the average of all channels, summed in a wider type since two values of 30000
    // already exceed 16 bits: 100, 50 and -30 give 40. For stereo, a single channel is doubled,
    // and of more than two only the first two are kept.
    if (out_channels == 1) {
        long sum = 0;
        for (int c = 0; c < channels; c++) sum += in[c];
        out[0] = static_cast<int16_t>(sum / channels);
    } else if (channels == 1) {
        out[0] = out[1] = in[0];
    } else {
        out[0] = in[0];
        out[1] = in[1];
    }
}

}  // namespace

// Decodes block by block, since the data decides the length and not the header. out is filled
// along the way, so after a false return it may hold a rate and part of the sound; use it only
// after true.
bool decode_sample(const void* bytes, size_t size, bool mono, PCM_SAMPLE* out, std::string* why)
{
    MEMORY_VIEW view{static_cast<const unsigned char*>(bytes), static_cast<sf_count_t>(size), 0};
    SF_INFO info;
    SNDFILE* file = open_view(&view, &info, why);
    if (!file) return false;
    int out_channels = mono || info.channels == 1 ? 1 : 2;
    out->frequency = info.samplerate;
    out->channels = out_channels;
    out->data.clear();
    std::vector<int16_t> block(static_cast<size_t>(info.channels) * 4096);
    size_t frames = 0;
    for (;;) {
        // sf_readf_short counts frames, not single values, so the block holds 4096 times the
        // channel count.
        sf_count_t got = sf_readf_short(file, block.data(), 4096);
        if (got <= 0) break;
        // Tested before the buffer grows, which bounds the memory a file can claim: 28,800,000
        // frames, or 115.2 MB in 16-bit stereo.
        if (frames + static_cast<size_t>(got) > MAX_SAMPLE_FRAMES) {
            sf_close(file);
            *why = "the sound is longer than ten minutes";
            return false;
        }
        // Sizes of out->data are in values: 100 stereo frames add 200.
        size_t at = out->data.size();
        out->data.resize(at + static_cast<size_t>(got) * out_channels);
        for (sf_count_t f = 0; f < got; f++)
            mix_frame(&block[f * info.channels], info.channels, &out->data[at + f * out_channels], out_channels);
        frames += static_cast<size_t>(got);
    }
    sf_close(file);
    if (frames == 0) {
        *why = "the file holds no sound frames";
        return false;
    }
    return true;
}

// The file refers to view and view refers to bytes, so an IMPL must stay at one address once
// opened. Moving the pointer that owns it is fine. The destructor body closes the file before the
// members it reads from go away.
struct SOUND_STREAM::IMPL {
    std::string bytes;
    MEMORY_VIEW view;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    std::vector<int16_t> block;
    ~IMPL()
    {
        if (file) sf_close(file);
    }
};

// Defined here and not in the header, because destroying impl_ needs the complete IMPL.
SOUND_STREAM::SOUND_STREAM() = default;
SOUND_STREAM::~SOUND_STREAM() = default;

// Everything is built in a new IMPL that replaces impl_ only at the end, so a failed open leaves
// an earlier stream playing on.
bool SOUND_STREAM::open(std::string bytes, std::string* why)
{
    auto impl = std::make_unique<IMPL>();
    impl->bytes = std::move(bytes);
    // Taken after the move: a short string keeps its characters inside the object, so a pointer
    // into the parameter would not follow them.
    impl->view = {reinterpret_cast<const unsigned char*>(impl->bytes.data()),
                  static_cast<sf_count_t>(impl->bytes.size()), 0};
    impl->file = open_view(&impl->view, &impl->info, why);
    if (!impl->file) return false;
    // A stream that yields nothing would spin the decoder: test one block up front.
    std::vector<int16_t> probe(static_cast<size_t>(impl->info.channels) * 64);
    if (sf_readf_short(impl->file, probe.data(), 64) <= 0) {
        *why = "the file holds no sound frames";
        return false;
    }
    // Undoes the probe, or playback would miss the first 64 frames.
    sf_seek(impl->file, 0, SEEK_SET);
    impl_ = std::move(impl);
    return true;
}

int SOUND_STREAM::frequency() const { return impl_ ? impl_->info.samplerate : 0; }

// Fills out, which needs room for two values per frame, and loops the sound as often as necessary.
// A 100-frame file asked for 250 frames gives 100, 100 and 50. Fewer frames come back only when
// the file cannot be rewound or yields nothing after a rewind.
size_t SOUND_STREAM::read_stereo(int16_t* out, size_t frames)
{
    if (!impl_) return 0;
    int channels = impl_->info.channels;
    impl_->block.resize(static_cast<size_t>(channels) * frames);
    size_t done = 0;
    bool restarted = false;
    while (done < frames) {
        sf_count_t got = sf_readf_short(impl_->file, impl_->block.data(), static_cast<sf_count_t>(frames - done));
        if (got <= 0) {
            // At the end: once round to the start; a file that then still gives
            // nothing ends the read.
            if (restarted || sf_seek(impl_->file, 0, SEEK_SET) < 0) break;
            restarted = true;
            continue;
        }
        // Cleared once data arrives, so the limit is one rewind without data, not one rewind per
        // call.
        restarted = false;
        for (sf_count_t f = 0; f < got; f++)
            mix_frame(&impl_->block[f * channels], channels, out + (done + f) * 2, 2);
        done += static_cast<size_t>(got);
    }
    return done;
}

void SOUND_STREAM::rewind()
{
    if (impl_) sf_seek(impl_->file, 0, SEEK_SET);
}

namespace {

// libopenmpt writes warnings to a stream; the layer logs its own one line instead.
struct NULL_BUFFER : std::streambuf {
    // The buffer has no storage, so each character arrives here; returning it, not EOF, tells the
    // stream that the write succeeded.
    int overflow(int c) override { return c; }
};

// Pattern values of libopenmpt: notes 1..120, above that note-off, cut and fade;
// the tone-portamento effects must not count as a new note.
constexpr int FIRST_NOTE = 1, LAST_NOTE = 120;
constexpr int EFFECT_TONE_PORTAMENTO = 4, EFFECT_TONE_PORTAMENTO_VOLUME = 6;
constexpr int VOLUME_TONE_PORTAMENTO = 11;

}  // namespace

// Member order matters: the module is destroyed before the log it was given, and the log before
// its buffer. interactive belongs to the module and is never deleted here.
struct TRACKER_MODULE::IMPL {
    NULL_BUFFER null_buffer;
    std::ostream null_log{&null_buffer};
    std::unique_ptr<openmpt::module_ext> module;
    openmpt::ext::interactive* interactive = nullptr;
    // -1 matches no real position, so the first poll reports the row it finds.
    int last_order = -1, last_row = -1;
    std::vector<int> last_instrument;  // per tracker channel
};

TRACKER_MODULE::TRACKER_MODULE() = default;
TRACKER_MODULE::~TRACKER_MODULE() = default;

bool TRACKER_MODULE::open(const void* bytes, size_t size, std::string* why)
{
    if (size == 0) {
        *why = "the file is empty";
        return false;
    }
    // As with the sound stream, an earlier module stays in place unless the new one loads
    // completely.
    auto impl = std::make_unique<IMPL>();
    try {
        impl->module = std::make_unique<openmpt::module_ext>(bytes, size, impl->null_log);
        impl->module->set_repeat_count(-1);  // forever, back to the restart position
        // May be null when the library does not offer the interface; set_channel_gain then returns
        // false.
        impl->interactive = static_cast<openmpt::ext::interactive*>(
            impl->module->get_interface(openmpt::ext::interactive_id));
        impl->last_instrument.assign(static_cast<size_t>(std::max(impl->module->get_num_channels(), 0)), 0);
    } catch (const std::exception& e) {
        *why = e.what();
        return false;
    } catch (...) {
        *why = "not a tracker module";
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

// Returns fewer frames than asked for as a rule, so the caller loops and can call poll_row between
// the pieces. At 48000 Hz and tempo 125 a tick is 960 frames and a piece at most 480. The floor of
// 16 keeps extreme tempos from giving empty pieces.
size_t TRACKER_MODULE::render(int rate, int16_t* out, size_t frames)
{
    if (!impl_) return 0;
    // A tick lasts 2.5 / tempo seconds; half of that keeps every row visible.
    int tempo = std::max(impl_->module->get_current_tempo(), 1);
    size_t half_tick = std::max<size_t>(static_cast<size_t>(rate * 1.25 / tempo), 16);
    try {
        return impl_->module->read_interleaved_stereo(rate, std::min(frames, half_tick), out);
    } catch (...) {
        return 0;
    }
}

// True once for each change of position seen between polls; otherwise order and row are not
// written and notes is empty.
bool TRACKER_MODULE::poll_row(int* order, int* row, std::vector<MODULE_NOTE>* notes)
{
    notes->clear();
    if (!impl_) return false;
    openmpt::module_ext& m = *impl_->module;
    int o = m.get_current_order(), r = m.get_current_row();
    if (o == impl_->last_order && r == impl_->last_row) return false;
    impl_->last_order = o;
    impl_->last_row = r;
    *order = o;
    *row = r;
    int pattern = m.get_current_pattern();
    int channels = static_cast<int>(impl_->last_instrument.size());
    for (int c = 0; c < channels; c++) {
        int note = m.get_pattern_row_channel_command(pattern, r, c, openmpt::module::command_note);
        int instrument = m.get_pattern_row_channel_command(pattern, r, c, openmpt::module::command_instrument);
        // Remembered before the filters below, because a row may name an instrument without a
        // note, and a later note without an instrument uses the last one named.
        if (instrument != 0) impl_->last_instrument[c] = instrument;
        if (note < FIRST_NOTE || note > LAST_NOTE) continue;
        int effect = m.get_pattern_row_channel_command(pattern, r, c, openmpt::module::command_effect);
        int volume_effect = m.get_pattern_row_channel_command(pattern, r, c, openmpt::module::command_volumeffect);
        if (effect == EFFECT_TONE_PORTAMENTO || effect == EFFECT_TONE_PORTAMENTO_VOLUME ||
            volume_effect == VOLUME_TONE_PORTAMENTO)
            continue;
        if (impl_->last_instrument[c] == 0) continue;  // a note nothing plays
        // Notes are handed out from 0, so pattern value 61 becomes 60.
        notes->push_back({c, impl_->last_instrument[c], note - FIRST_NOTE});
    }
    return true;
}

void TRACKER_MODULE::set_position(int order, int row)
{
    if (!impl_) return;
    try {
        impl_->module->set_position_order_row(order, row);
    } catch (...) {
    }
    // Makes the next poll report its row even if the jump led to the one reported last.
    impl_->last_order = impl_->last_row = -1;
}

int TRACKER_MODULE::num_channels() const { return impl_ ? static_cast<int>(impl_->last_instrument.size()) : 0; }

bool TRACKER_MODULE::set_channel_gain(int channel, float gain)
{
    if (!impl_ || !impl_->interactive || channel < 0 || channel >= num_channels()) return false;
    try {
        // A channel volume of 0 alone lets a new note through; muting holds.
        gain = std::clamp(gain, 0.0f, 1.0f);
        // Both are set on every call, so a gain above 0 also lifts an earlier mute. The clamp
        // turns negative gains into exactly 0, which the comparison relies on.
        impl_->interactive->set_channel_volume(channel, gain);
        impl_->interactive->set_channel_mute_status(channel, gain == 0.0f);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace platform
