#include "audio_fixtures.h"

#include <cmath>
#include <cstdint>

namespace kt_test {

namespace {

void put16(std::string* s, int v)
{
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string* s, unsigned v)
{
    put16(s, static_cast<int>(v & 0xFFFF));
    put16(s, static_cast<int>(v >> 16));
}

}  // namespace

std::string make_mod(int patterns, const std::vector<MOD_CELL>& cells)
{
    std::string m(20, '\0');
    m.replace(0, 8, "kt tests");
    for (int s = 0; s < 31; s++) {
        std::string header(30, '\0');
        if (s == 0) {
            header.replace(0, 6, "square");
            header[23] = 16;  // 16 words
            header[25] = 64;  // full volume
            header[29] = 16;  // looped over all of it
        }
        m += header;
    }
    m += static_cast<char>(patterns);
    m += static_cast<char>(127);
    std::string orders(128, '\0');
    for (int p = 0; p < patterns; p++) orders[p] = static_cast<char>(p);
    m += orders;
    m += "M.K.";
    std::string pattern_data(static_cast<size_t>(patterns) * 64 * 4 * 4, '\0');
    for (const MOD_CELL& c : cells) {
        size_t at = ((static_cast<size_t>(c.order_pattern) * 64 + c.row) * 4 + c.channel) * 4;
        pattern_data[at] = static_cast<char>((c.sample & 0xF0) | (c.period >> 8));
        pattern_data[at + 1] = static_cast<char>(c.period & 0xFF);
        pattern_data[at + 2] = static_cast<char>(((c.sample & 0x0F) << 4) | c.effect);
        pattern_data[at + 3] = static_cast<char>(c.param);
    }
    m += pattern_data;
    for (int i = 0; i < 32; i++) m += static_cast<char>(i < 16 ? 100 : -100);
    return m;
}

float rms(const std::vector<float>& stereo, int channel)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2, n++) sum += stereo[i] * stereo[i];
    return n ? static_cast<float>(std::sqrt(sum / n)) : 0.0f;
}

}  // namespace kt_test
