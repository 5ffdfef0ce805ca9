// fuzz-seconds: 30
// The sample, stream and tracker-module decoders over arbitrary bytes. The first
// byte picks the loader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_decode.h"

// Opens the input with one decoder and, for streams and modules, pulls a bounded amount of audio
// through one shared buffer; input that fails to open is simply dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // Remainders 0 and 1 both reach the sample decoder, differing only in its flag: byte 5 gives
    // 1, byte 7 gives 3, a module.
    int pick = data[0] % 4;
    const uint8_t* bytes = data + 1;
    size_t length = size - 1;
    std::string why;
    std::vector<int16_t> out(2 * 4096);
    if (pick <= 1) {
        platform::PCM_SAMPLE pcm;
        // A decode that reports success must hold at least one frame.
        if (platform::decode_sample(bytes, length, pick == 1, &pcm, &why) && pcm.frames() == 0) __builtin_trap();
    } else if (pick == 2) {
        platform::SOUND_STREAM stream;
        if (stream.open(std::string(reinterpret_cast<const char*>(bytes), length), &why))
            for (int i = 0; i < 4; i++) stream.read_stereo(out.data(), 4096);
    } else {
        platform::TRACKER_MODULE module;
        if (module.open(bytes, length, &why)) {
            std::vector<platform::MODULE_NOTE> notes;
            int order = 0, row = 0;
            for (size_t done = 0; done < 44100;) {
                size_t got = module.render(44100, out.data(), 4096);
                // Without this, a module that renders nothing would loop forever, as done would
                // stay below 44100.
                if (got == 0) break;
                done += got;
                module.poll_row(&order, &row, &notes);
            }
            module.set_position(1, 3);
            module.set_channel_gain(0, 0.0f);
            module.render(44100, out.data(), 4096);
        }
    }
    return 0;
}
