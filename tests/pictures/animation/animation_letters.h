#pragma once
// Animation frames on a screen one row high, written and compared as letters: K black, W white,
// R red, B blue, '.' transparent.

#include <QImage>
#include <QRgb>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <string_view>

#include "pictures/core/animation_decoder.h"

namespace quorvane::pictures {

inline constexpr char kLetters[] = "KWRB.";
inline constexpr QRgb kLetterColours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF, 0};

inline QRgb letterColour(char letter) {
    return kLetterColours[std::string_view(kLetters).find(letter)];
}

// The canvas's first row as letters; '?' for any other colour.
inline QString letters(const QImage& canvas) {
    QString row;
    for (int x = 0; x < canvas.width(); ++x) {
        const QRgb pixel = canvas.pixel(x, 0);
        const auto i = std::find(std::begin(kLetterColours), std::end(kLetterColours), pixel) -
                       std::begin(kLetterColours);
        row += i < 5 ? QChar(kLetters[i]) : QChar('?');
    }
    return row;
}

// Every frame the decoder composes, as letters.
inline QStringList lettersOfEveryFrame(AnimationDecoder& animation) {
    QStringList shown;
    while (animation.next()) shown << letters(animation.canvas());
    return shown;
}

}  // namespace quorvane::pictures
