/*
 * Checks how the window's smallest, largest and widest sizes follow from a display area and a
 * design height, with the design width fixed at 784. Each test asks forDisplay for a set of
 * limits, then reads them directly or sends widths through widthFor and heightFor. The maximum
 * height and the widest width are separate things: the first bounds the rows, the second is the
 * largest width whose matching height still fits. The last test feeds the same limits to a model
 * of a host's size check, where rounding could change a size that was already right.
 */
#include "editor/WindowSizeLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Area = std::optional<juce::Rectangle<int>>;
}

TEST (WindowSizeLimits, NineTenthsOfTheDisplayWhateverTheDesignHeight)
{
    // For 787 the height decides: 936 x 784 / 787 = 932.4, so 932 columns. For 300 the same sum
    // gives 2446, more than the display allows, so the width stops at 1728.
    struct Case
    {
        int designHeight;
        int widest;
    };
    // 1920 x 1040: at most 1728 x 936; the widest window is the one whose height reaches 936.
    for (const auto& c : { Case { 787, 932 }, Case { 630, 1164 }, Case { 457, 1605 }, Case { 300, 1728 } })
    {
        SCOPED_TRACE (c.designHeight);
        const auto limits = WindowSizeLimits::forDisplay (Area ({ 0, 0, 1920, 1040 }), c.designHeight);
        EXPECT_EQ (limits.minWidth, 784);
        EXPECT_EQ (limits.minHeight, c.designHeight);
        EXPECT_EQ (limits.maxWidth, 1728);
        EXPECT_EQ (limits.maxHeight, 936);
        EXPECT_EQ (limits.widestWidth, c.widest);
        EXPECT_LE (WindowSizeLimits::heightFor (limits.widestWidth, c.designHeight), limits.maxHeight);
        EXPECT_NEAR (limits.aspectRatio(), 784.0 / c.designHeight, 1.0e-6);
    }
}

TEST (WindowSizeLimits, NeverSmallerThanTheDesignSizeEvenOnASmallScreen)
{
    // A 1366 x 768 screen with a task bar: 0.9 x 728 = 655 rows, fewer than 787. The design
    // size still fits the limits, so the minimum never exceeds the maximum.
    for (const auto& area : { Area ({ 0, 0, 1366, 728 }), Area ({ 0, 0, 640, 480 }), Area ({ 0, 0, 0, 0 }) })
        for (int designHeight : { 787, 630, 457, 300 })
        {
            SCOPED_TRACE (area->toString() + " " + juce::String (designHeight));
            const auto limits = WindowSizeLimits::forDisplay (area, designHeight);
            EXPECT_LE (limits.minWidth, limits.maxWidth);
            EXPECT_LE (limits.minHeight, limits.maxHeight);
            EXPECT_GE (limits.widestWidth, limits.minWidth);
            EXPECT_LE (limits.widestWidth, limits.maxWidth);
        }

    // Nine tenths of 1366 would leave room for 1229 columns, but the maximum height is only raised
    // to the design's 787 rows, which 784 columns already fill. A stored width of 1568 therefore
    // comes back as 784: widthFor stops at the widest width.
    const auto small = WindowSizeLimits::forDisplay (Area ({ 0, 0, 1366, 728 }), 787);
    EXPECT_EQ (small.maxHeight, 787);
    EXPECT_EQ (small.widestWidth, 784);
    EXPECT_EQ (small.widthFor (1568.0), 784);
}

TEST (WindowSizeLimits, WithoutADisplayTheWindowKeepsItsDesignSize)
{
    // No display at all is a different input from the empty rectangle above. Here the maximum
    // equals the design size, so even a stored width of 1176, one and a half times the design,
    // opens at 784.
    for (int designHeight : { 787, 630, 457, 300 })
    {
        const auto limits = WindowSizeLimits::forDisplay (std::nullopt, designHeight);
        EXPECT_EQ (limits.maxWidth, 784);
        EXPECT_EQ (limits.maxHeight, designHeight);
        EXPECT_EQ (limits.widthFor (1176.0), 784);
    }
}

TEST (WindowSizeLimits, AnyStoredWidthOpensWithinTheLimits)
{
    // With a design height of 300 the widest width equals the maximum width, 1728, so that one
    // number is the upper bound for the cases below.
    const auto limits = WindowSizeLimits::forDisplay (Area ({ 0, 0, 1920, 1040 }), 300);
    struct Case
    {
        double stored;
        int width;
    };
    // Comparisons with NaN are false, so a plain clamp may let it through, and turning it into an
    // int is undefined. It has to end at the minimum like the other unusable widths.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut off, 1176.9 to 1176, but 783.9 is raised to 784 by the minimum. 2147483648
    // is one more than a 32-bit int holds, so the limit must apply before the conversion.
    for (const auto& c : { Case { 0.0, 784 }, Case { -5.0, 784 }, Case { nan, 784 }, Case { -inf, 784 },
                           Case { 1.0, 784 }, Case { 783.9, 784 }, Case { 784.0, 784 }, Case { 1176.0, 1176 },
                           Case { 1176.9, 1176 }, Case { 1728.0, 1728 }, Case { 1729.0, 1728 },
                           Case { 2147483648.0, 1728 }, Case { 1.0e300, 1728 }, Case { inf, 1728 } })
    {
        SCOPED_TRACE (c.stored);
        const int width = limits.widthFor (c.stored);
        EXPECT_EQ (width, c.width);
        const int height = WindowSizeLimits::heightFor (width, 300);
        EXPECT_GE (height, 300);
        EXPECT_LE (height, limits.maxHeight);
    }
    // Whole results of the ratio: 1176 x 300 / 784 = 450 and 1568 x 787 / 784 = 1574.
    EXPECT_EQ (WindowSizeLimits::heightFor (1176, 300), 450);
    EXPECT_EQ (WindowSizeLimits::heightFor (784, 630), 630);
    EXPECT_EQ (WindowSizeLimits::heightFor (1568, 787), 1574);
}

TEST (WindowSizeLimits, AHostsSizeCheckKeepsExactSizesExact)
{
    // A model of how JUCE's VST3 wrapper checks a host's size: in single precision, within the
    // limits, the height from the width (or the width from the height when the size is wider
    // than the ratio), then rounded up to whole pixels.
    const auto checked = [] (const WindowSizeLimits& limits, int w, int h)
    {
        const auto minW = static_cast<float> (limits.minWidth), maxW = static_cast<float> (limits.maxWidth);
        const auto minH = static_cast<float> (limits.minHeight), maxH = static_cast<float> (limits.maxHeight);
        // A ratio such as 784 / 787 has no exact float, so a height worked out from it can land a
        // hair above a whole number, and rounding up would then add a row.
        const auto ratio = static_cast<float> (limits.aspectRatio());
        auto width = juce::jlimit (minW, maxW, static_cast<float> (w));
        auto height = juce::jlimit (minH, maxH, static_cast<float> (h));
        if (width / height > ratio)
        {
            width = height * ratio;
            // A width taken from the height may leave its own limits; it is then clamped and the
            // height follows from it, so the ratio is kept.
            if (width > maxW || width < minW)
            {
                width = juce::jlimit (minW, maxW, width);
                height = width / ratio;
            }
        }
        else
        {
            height = width / ratio;
            if (height > maxH || height < minH)
            {
                height = juce::jlimit (minH, maxH, height);
                width = height * ratio;
            }
        }
        return juce::Point<int> (static_cast<int> (std::ceil (width)), static_cast<int> (std::ceil (height)));
    };
    for (int designHeight : { 787, 630, 457, 300 })
    {
        const auto limits = WindowSizeLimits::forDisplay (Area ({ 0, 0, 1920, 1200 }), designHeight);
        for (int width = 784; width <= limits.widestWidth; ++width)
        {
            // Only sizes whose height is a whole number can be expected back unchanged. With 300
            // these are 196 columns apart: 784 x 300, 980 x 375, 1176 x 450 and so on.
            const double exact = width / 784.0 * designHeight;
            if (exact != std::floor (exact))
                continue;
            SCOPED_TRACE (juce::String (width) + " x " + juce::String (designHeight));
            EXPECT_EQ (checked (limits, width, static_cast<int> (exact)),
                       juce::Point<int> (width, static_cast<int> (exact)));
        }
    }
}
