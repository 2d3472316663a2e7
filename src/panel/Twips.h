#pragma once
// Layouts are drawn up in twips; Qt lays out in logical pixels, 15 twips to the pixel (Qt
// scales logical pixels on high-density screens).

namespace panel {

constexpr int kTwipsPerPixel = 15;

// A length or a non-negative coordinate in twips as whole pixels, rounded to the nearest.
constexpr int px(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

} // namespace panel
