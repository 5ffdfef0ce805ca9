/*
 * Renders a fixed table of sounds from small generators (filtered noise, gliding tones, blips and
 * clicks), layered by adding one signal into another. One-shot sounds end in a shared step that
 * levels them and fades their last samples; loops are crossfaded at the seam and only levelled,
 * since a fade would leave a gap at each repeat. The writer walks the table, renders each entry,
 * converts it to 16 bits, rejects a loop with a rough seam and hands the WAV bytes to the tree
 * with a read-back check. Noise seeds are constants, so a sound does not vary by a chosen seed
 * from run to run.
 */
#include "sounds.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "platform/audio_write.h"
#include "platform/file_system.h"

namespace demo_sounds {

namespace {

using namespace demo_synth;

// Low-passed noise whose cutoff and loudness follow the two functions of time.
template <class CUTOFF, class LEVEL>
SIGNAL noise(float seconds, uint32_t seed, CUTOFF cutoff, LEVEL level)
{
    // The generator and the filter live outside the lambda because each sample continues from the
    // state the last one left; the samples must be rendered in time order.
    demo_random::SEQUENCE random(seed);
    LOW_PASS filter(RATE);
    return render(RATE, seconds, [&](float t) { return filter.step(random.signed_unit(), cutoff(t)) * level(t); });
}

// A tone gliding exponentially from f0 to f1 over `seconds`, through `wave`.
template <class WAVE, class LEVEL>
SIGNAL glide(float seconds, float f0, float f1, WAVE wave, LEVEL level)
{
    // Phase, in cycles, is summed sample by sample because the pitch changes; frequency times t
    // would give the wrong pitch. Gliding 90 to 32 Hz in 0.5 s passes about 54 Hz at 0.25 s.
    // Neither frequency may be zero.
    float phase = 0.0f;
    return render(RATE, seconds, [&](float t) {
        phase += f0 * std::pow(f1 / f0, t / seconds) / RATE;
        return wave(phase) * level(t);
    });
}

// Ends a one-shot sound. The fade covers RATE / 200 = 110 samples, about 5 ms, so that a sound cut
// off mid-wave does not click. It works on its own copy, and mixes built from finished parts pass
// through it again, because adding layers changes the peak.
SIGNAL finished(SIGNAL s, float peak = 0.9f)
{
    normalise(&s, peak);
    fade_out(&s, RATE / 200);
    return s;
}

SIGNAL blast(float seconds, float tau, float top, uint32_t seed)
{
    // The cutoff falls with a shorter time constant than the loudness (0.21 s against 0.35 s for
    // tau = 0.35), so the blast grows dull before it grows quiet. The 250 keeps a low rumble to
    // the end.
    SIGNAL s = noise(seconds, seed, [&](float t) { return 250.0f + top * decay(t, tau * 0.6f); },
                     [&](float t) { return attack(t, 0.004f) * decay(t, tau); });
    // The thump under it and a crackle of debris.
    add_into(&s, glide(0.5f, 90.0f, 32.0f, sine, [](float t) { return decay(t, 0.18f); }), 0, 0.8f);
    demo_random::SEQUENCE random(seed + 1);
    for (int i = 0; i < 40; i++) {
        // Debris starts within the first 60% of the blast: up to 0.84 s of 1.4 s. Each crackle
        // lasts 0.01 s, so none lengthens the sound. Its gain follows the blast's own decay at
        // that moment.
        const size_t at = size_t(random.range(0.05f, seconds * 0.6f) * RATE);
        const float gain = random.range(0.1f, 0.35f) * decay(float(at) / RATE, tau);
        add_into(&s, noise(0.01f, seed + 10 + uint32_t(i), [](float) { return 4000.0f; }, [](float t) { return decay(t, 0.003f); }),
                 at, gain * 3);
    }
    return finished(s);
}

SIGNAL explosion() { return blast(1.4f, 0.35f, 3000.0f, 1); }
SIGNAL explosion_big() { return blast(2.2f, 0.6f, 2200.0f, 2); }

SIGNAL player_explosion()
{
    SIGNAL s = blast(1.8f, 0.45f, 2600.0f, 3);
    add_into(&s, glide(1.2f, 600.0f, 90.0f, [](float p) { return square(p); }, [](float t) { return 0.25f * decay(t, 0.5f); }));
    return finished(s);
}

SIGNAL shot()
{
    SIGNAL s = noise(0.14f, 4, [](float t) { return 6000.0f * decay(t, 0.04f) + 500.0f; }, [](float t) { return decay(t, 0.025f); });
    add_into(&s, glide(0.1f, 220.0f, 90.0f, [](float p) { return square(p); }, [](float t) { return 0.5f * decay(t, 0.02f); }));
    return finished(s);
}

SIGNAL rocket()
{
    // The cutoff climbs from 400 to 3000 Hz while the loudness falls in a straight line to zero at
    // 0.8 s. That length appears in all three places and must change in all of them together.
    return finished(noise(0.8f, 5, [](float t) { return 400.0f + 2600.0f * t / 0.8f; },
                          [](float t) { return attack(t, 0.05f) * (1.0f - t / 0.8f); }));
}

SIGNAL laser()
{
    return finished(glide(0.3f, 1800.0f, 280.0f, [](float p) { return square(p, 0.3f); }, [](float t) { return decay(t, 0.1f); }),
                    0.6f);
}

SIGNAL hit()
{
    // The partials are not whole multiples of the lowest (1187 / 523 is about 2.27), which makes
    // the ring metallic instead of a musical note.
    SIGNAL s = render(RATE, 0.2f, [](float t) {
        return (sine(523 * t) + 0.7f * sine(1187 * t) + 0.5f * sine(1733 * t) + 0.3f * sine(2411 * t)) * decay(t, 0.04f);
    });
    add_into(&s, noise(0.02f, 6, [](float) { return 5000.0f; }, [](float t) { return decay(t, 0.004f); }), 0, 2.0f);
    return finished(s, 0.8f);
}

SIGNAL splash()
{
    // The last factor swings between 0.4 and 1.0, 23 times a second, to break the noise into a
    // bubbling sound.
    return finished(noise(0.7f, 7, [](float t) { return 1600.0f * decay(t, 0.3f) + 300.0f; },
                          [](float t) { return attack(t, 0.01f) * decay(t, 0.2f) * (0.7f + 0.3f * sine(t * 23)); }));
}

// Loops: every tone has a whole number of cycles in the loop, and the noise is
// blended across the seam.
SIGNAL engine_loop(float seconds, uint32_t seed, float (*tone)(float t), float rumble_cutoff, float rumble)
{
    // The noise is rendered 0.1 s longer than the loop, matching the blend of RATE / 10 samples,
    // to give the crossfade its material. The tones are added afterwards, as they already close on
    // themselves. In a one-second loop that means whole frequencies in Hz: 45 closes, 45.5 would
    // jump at the seam.
    const size_t length = size_t(seconds * RATE), blend = RATE / 10;
    SIGNAL s = noise(seconds + 0.1f, seed, [&](float) { return rumble_cutoff; }, [&](float) { return rumble; });
    s = make_loop(s, length, blend);
    for (size_t i = 0; i < length; i++) s[i] += tone(float(i) / RATE);
    normalise(&s, 0.7f);
    return s;
}

SIGNAL engine_heli()
{
    // Fifteen blade passes a second over a turbine whine.
    return engine_loop(1.0f, 8, [](float t) {
        // Raising the 0 to 1 cosine to the sixth power narrows each swell into a beat: halfway up,
        // 0.5 becomes about 0.016.
        const float thump = std::pow(0.5f + 0.5f * std::cos(2 * PI * 15 * t), 6.0f);
        return thump * (sine(70 * t) * 0.8f + sine(140 * t) * 0.3f) + 0.08f * sine(1200 * t) + 0.04f * sine(2400 * t);
    }, 900.0f, 0.6f);
}

SIGNAL engine_jeep()
{
    return engine_loop(1.0f, 9, [](float t) {
        const float wobble = 0.8f + 0.2f * sine(9 * t);
        return wobble * (0.5f * saw(45 * t) + 0.3f * saw(90 * t + 0.3f) + 0.15f * square(135 * t));
    }, 500.0f, 0.5f);
}

SIGNAL engine_boat()
{
    return engine_loop(1.0f, 10, [](float t) {
        return 0.35f * square(60 * t, 0.4f) * (0.85f + 0.15f * sine(3 * t)) + 0.2f * sine(120 * t);
    }, 1200.0f, 0.9f);
}

SIGNAL ambience()
{
    // Wind over the dunes, swelling twice in the loop, with a far bird.
    const float seconds = 4.0f;
    // Over 4 s the cutoff makes one cycle (100 to 900 Hz) and the loudness two (0.2 to 1.0), so
    // both are back at their starting values where the extra 0.3 s of tail begins.
    SIGNAL s = noise(seconds + 0.3f, 11, [](float t) { return 500.0f + 400.0f * sine(t / 4.0f); },
                     [](float t) { return 0.6f + 0.4f * sine(t / 2.0f); });
    // The two chirps end by 1.6 s, well clear of both ends of the loop, so the crossfade does not
    // touch them. Their half-sine envelopes start and end at zero.
    add_into(&s, glide(0.12f, 3200.0f, 4100.0f, sine, [](float t) { return 0.05f * std::sin(PI * t / 0.12f); }),
             size_t(1.3f * RATE));
    add_into(&s, glide(0.1f, 3400.0f, 4300.0f, sine, [](float t) { return 0.04f * std::sin(PI * t / 0.1f); }),
             size_t(1.5f * RATE));
    s = make_loop(s, size_t(seconds * RATE), RATE / 4);
    normalise(&s, 0.5f);
    return s;
}

// Short square blips at the given frequencies, one after another.
SIGNAL blips(std::initializer_list<float> notes, float each, float tau)
{
    SIGNAL s;
    size_t at = 0;
    for (float f : notes) {
        // Each note rings for 1.5 times its slot, so its tail overlaps the next: with 0.07 s slots
        // a note lasts 0.105 s. The last tail extends the whole sound.
        add_into(&s, render(RATE, each * 1.5f, [&](float t) { return square(f * t, 0.25f) * decay(t, tau); }), at);
        at += size_t(each * RATE);
    }
    return finished(s, 0.6f);
}

SIGNAL collect() { return blips({1047, 1319, 1568, 2093}, 0.07f, 0.05f); }

SIGNAL cheat()
{
    SIGNAL s = glide(0.35f, 300.0f, 1500.0f, [](float p) { return square(p); }, [](float) { return 0.4f; });
    // Starting at the current size puts the blips straight after the sweep instead of over it.
    add_into(&s, blips({1568, 2093, 1568, 2093}, 0.06f, 0.04f), s.size());
    return finished(s, 0.6f);
}

SIGNAL click(float f, float seconds, uint32_t seed)
{
    // The decay constant is a fifth of the length, 0.01 s for a 0.05 s click, so shorter clicks
    // die faster in proportion.
    SIGNAL s = render(RATE, seconds, [&](float t) { return sine(f * t) * decay(t, seconds / 5); });
    add_into(&s, noise(0.004f, seed, [](float) { return 6000.0f; }, [](float) { return 1.0f; }), 0, 0.6f);
    return finished(s, 0.6f);
}

SIGNAL count_chars() { return click(2000.0f, 0.035f, 12); }
SIGNAL count_count() { return blips({1000}, 0.05f, 0.02f); }

SIGNAL count_score()
{
    return finished(render(RATE, 0.25f, [](float t) { return (sine(1568 * t) + 0.5f * sine(3136 * t)) * decay(t, 0.07f); }),
                    0.6f);
}

SIGNAL click_down() { return click(420.0f, 0.05f, 13); }
SIGNAL click_up() { return click(820.0f, 0.05f, 14); }

SIGNAL mouse_over()
{
    return finished(glide(0.09f, 660.0f, 880.0f, sine, [](float t) { return std::sin(PI * t / 0.09f); }), 0.4f);
}

SIGNAL rot_knob()
{
    SIGNAL s;
    // Multiplying before dividing keeps the spacing exact: starts at samples 0, 367 and 735. Each
    // click is about 330 samples long, so they stay separate.
    for (int i = 0; i < 3; i++) add_into(&s, click(1500.0f, 0.015f, 15 + uint32_t(i)), size_t(i) * RATE / 60);
    return finished(s, 0.5f);
}

SIGNAL start_rotate()
{
    return finished(noise(0.35f, 18, [](float t) { return 500.0f + 3000.0f * t; },
                          [](float t) { return std::sin(PI * t / 0.35f); }), 0.5f);
}

// The step from the last sample back to the first is no larger than the
// largest step inside the loop: the seam cannot be heard as a click.
bool loops_smoothly(const std::vector<int16_t>& s)
{
    // With fewer than two samples there is no inner step to compare the seam with. The differences
    // are taken as int, so a full swing of 65535 does not overflow.
    if (s.size() < 2) return false;
    int largest = 0;
    for (size_t i = 1; i < s.size(); i++) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    return std::abs(s.front() - s.back()) <= largest;
}

}  // namespace

const std::vector<SOUND>& get_sounds()
{
    // Built on the first call and shared afterwards. It holds function pointers, so nothing is
    // rendered until a maker is called.
    static const std::vector<SOUND> sounds = {
        {"Explosion.wav", false, explosion},     {"ExplosionBig.wav", false, explosion_big},
        {"Player_xpl.wav", false, player_explosion}, {"Shot.wav", false, shot},
        {"Rocket.wav", false, rocket},           {"Laser.wav", false, laser},
        {"Hit.wav", false, hit},                 {"Splash.wav", false, splash},
        {"EngineHeli.wav", true, engine_heli},   {"EngineJeep.wav", true, engine_jeep},
        {"EngineBoat.wav", true, engine_boat},   {"Ambience.wav", true, ambience},
        {"Collect.wav", false, collect},         {"cheat.wav", false, cheat},
        {"CountChars.wav", false, count_chars},  {"CountCount.wav", false, count_count},
        {"CountScore.wav", false, count_score},  {"ClickDown.wav", false, click_down},
        {"ClickUp.wav", false, click_up},        {"MouseOverButton.wav", false, mouse_over},
        {"RotKnob.wav", false, rot_knob},        {"StartRotate.wav", false, start_rotate},
    };
    return sounds;
}

void write_sounds(DEMO_TREE* tree)
{
    for (const SOUND& s : get_sounds()) {
        const std::string rel = tree->data_path(PATH_INTERFACE::SOUNDS, s.name);
        platform::PCM_SAMPLE pcm;
        pcm.frequency = RATE;
        pcm.channels = 1;
        pcm.data = to_pcm16(s.make());
        // Tested on the 16-bit samples that would be written. A failing loop is reported and
        // skipped, and the remaining sounds are still made.
        if (s.loop && !loops_smoothly(pcm.data)) {
            tree->fail(rel, "the loop clicks where its end runs into its start");
            continue;
        }
        // The check refers to this iteration's samples, so it must run before the iteration ends.
        auto check = [&pcm](const char* path, std::string* why) {
            std::string bytes;
            platform::PCM_SAMPLE back;
            if (!platform::fs_read_whole_file(path, &bytes) || !platform::decode_sample(bytes.data(), bytes.size(), false, &back, why)) {
                return false;
            }
            // Exact equality is the right test, as 16-bit PCM in a WAV file loses nothing.
            if (back.frequency != pcm.frequency || back.channels != pcm.channels || back.data != pcm.data) {
                *why = "its rate, channels or samples differ";
                return false;
            }
            return true;
        };
        tree->add_bytes(rel, platform::encode_wav(pcm), check);
    }
}

}  // namespace demo_sounds
