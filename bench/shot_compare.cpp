// Compares screenshots pair by pair, as the drawing cost work checks that a
// cheaper frame still looks the same: for each pair the mean absolute
// difference of each colour channel over every pixel, in per cent of the full
// range 0..255, and the largest single difference. Ends with 1 when a pair's
// sizes differ, a file does not read, or a channel's mean reaches the limit.
//   shot_compare [--limit PERCENT] before.png after.png [before2.png after2.png ...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/image_codec.h"

int main(int argc, char** argv)
{
    double limit = 1.0;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--limit") == 0) {
        limit = std::atof(argv[2]);
        first = 3;
    }
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: shot_compare [--limit PERCENT] before.png after.png [...]\n");
        return 2;
    }
    int failed = 0;
    for (int i = first; i + 1 < argc; i += 2) {
        platform::IMAGE a, b;
        if (!platform::decode_image_file(argv[i], &a) || !platform::decode_image_file(argv[i + 1], &b)) {
            std::printf("%s %s: does not read\n", argv[i], argv[i + 1]);
            failed++;
            continue;
        }
        if (a.width != b.width || a.height != b.height) {
            std::printf("%s %s: %dx%d against %dx%d\n", argv[i], argv[i + 1], a.width, a.height, b.width, b.height);
            failed++;
            continue;
        }
        double sum[3] = {};
        int largest = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const uint32_t p = a.at(x, y), q = b.at(x, y);
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int((p >> (16 - 8 * c)) & 255) - int((q >> (16 - 8 * c)) & 255));
                    sum[c] += d;
                    if (d > largest) largest = d;
                }
            }
        }
        const double pixels = double(a.width) * a.height;
        double worst = 0;
        std::printf("%s: mean |difference| R %.3f%% G %.3f%% B %.3f%%, largest %d\n", argv[i + 1],
                    100.0 * sum[0] / pixels / 255.0, 100.0 * sum[1] / pixels / 255.0, 100.0 * sum[2] / pixels / 255.0,
                    largest);
        for (double s : sum) worst = std::max(worst, 100.0 * s / pixels / 255.0);
        if (worst >= limit) failed++;
    }
    return failed ? 1 : 0;
}
