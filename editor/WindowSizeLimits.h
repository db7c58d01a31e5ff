#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The editor window's size rules. The design width is always 784 units and the design height
// follows the pages shown (787, 630, 457 or 300); the window keeps that aspect ratio, is
// never smaller than its design size and, on a display, never larger than nine tenths of
// the display's user area. Where the display leaves less room than the design size (a
// 768-pixel screen) the design size still stands as the largest size, so the minimum never
// exceeds the maximum; without a display the window keeps its design size.
struct WindowSizeLimits
{
    static constexpr int designWidth = 784;
    static constexpr double displayShare = 0.9;

    int minWidth = designWidth, minHeight = 0;
    int maxWidth = designWidth, maxHeight = 0;
    // The widest window whose height, at the fixed aspect ratio, stays within maxHeight.
    int widestWidth = designWidth;
    int designHeight = 0;

    // The limits for a design height on a display with this user area (nothing: no display).
    static WindowSizeLimits forDisplay (std::optional<juce::Rectangle<int>> userArea, int designHeight);

    // The width a window opens at for a stored width: the design width for a value that is
    // not above 0 (absent, text, negative, NaN), else the value truncated and held within
    // the limits, however large it is.
    int widthFor (double storedWidth) const noexcept;

    // trunc (width / 784 x design height).
    static int heightFor (int width, int designHeight) noexcept;

    // The width over the height for the constrainer: 784 / dh as the largest single-precision
    // number that still divides 784 into exactly dh. JUCE's VST3 wrapper checks a host's size
    // against the ratio in single precision and rounds what it computes up to whole pixels,
    // so a ratio a hair too small turns 1176 x 450 into 1176 x 451 and one a hair too large
    // turns 784 x 630 into 785 x 630.
    double aspectRatio() const noexcept;
};
