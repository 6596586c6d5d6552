// The colour table against the conversion it samples, on every one of the 2^24 colours: a table
// of the identity gives each colour back, and the vector instructions give exactly what the
// portable code gives, also where the conversion leaves 0..1 and must be clamped.
#include "pictures/colour/rgb_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace quorvane::pictures {
namespace {

// Converts every colour, a row of 4096 at a time (red and green high, blue and green low), with
// `apply`, and hands each converted row to `check` with the row it came from.
template <class Apply, class Check>
void everyColour(const Apply& apply, const Check& check) {
    std::vector<QRgb> stored(4096);
    for (int row = 0; row < 4096; ++row) {
        for (int i = 0; i < 4096; ++i) {
            const int colour = row << 12 | i;
            // Alpha varies too: it must pass through untouched.
            stored[size_t(i)] = QRgb(colour) | QRgb((i * 7) & 0xff) << 24;
        }
        std::vector<QRgb> converted(stored);
        apply(converted.data(), 4096);
        check(stored, converted);
    }
}

TEST(RgbTable, ATableOfTheIdentityGivesEveryColourBackWithItsAlpha) {
    const RgbTable table([](const std::uint16_t* in, float* out, int count) {
        for (int i = 0; i < count * 3; ++i) out[i] = in[i] / 65535.0f;
    });
    int worst = 0;
    everyColour(
        [&](QRgb* p, int n) { table.apply(p, n); },
        [&](const std::vector<QRgb>& stored, const std::vector<QRgb>& converted) {
            for (size_t i = 0; i < stored.size(); ++i) {
                const QRgb s = stored[i], c = converted[i];
                ASSERT_EQ(qAlpha(c), qAlpha(s));
                worst = std::max({worst, std::abs(qRed(c) - qRed(s)),
                                  std::abs(qGreen(c) - qGreen(s)), std::abs(qBlue(c) - qBlue(s))});
            }
        });
    // The points' levels and the weights are rounded: one level at most, here and there.
    EXPECT_LE(worst, 1);
}

TEST(RgbTable, VectorAndPortableCodeGiveTheSameOnEveryColour) {
    // A wide-gamut conversion that reaches beyond 0..1 on both sides, through power curves,
    // with a few points broken.
    const RgbTable table([](const std::uint16_t* in, float* out, int count) {
        for (int i = 0; i < count; ++i) {
            float linear[3];
            for (int c = 0; c < 3; ++c) linear[c] = std::pow(in[i * 3 + c] / 65535.0f, 2.2f);
            const float mix[3][3] = {
                {1.2249f, -0.2247f, 0}, {-0.0420f, 1.0419f, 0}, {-0.0197f, -0.0786f, 1.0979f}};
            for (int c = 0; c < 3; ++c) {
                const float v =
                    mix[c][0] * linear[0] + mix[c][1] * linear[1] + mix[c][2] * linear[2];
                out[i * 3 + c] = std::copysign(std::pow(std::abs(v), 1 / 2.2f), v) * 1.2f - 0.1f;
            }
            if (i % 997 == 0) out[i * 3] = NAN;
        }
    });
    everyColour([&](QRgb* p, int n) { table.apply(p, n); },
                [&](const std::vector<QRgb>& stored, const std::vector<QRgb>& converted) {
                    std::vector<QRgb> portable = stored;
                    table.applyPortable(portable.data(), int(portable.size()));
                    ASSERT_EQ(converted, portable);
                });
}

}  // namespace
}  // namespace quorvane::pictures
