/*
 * Turns a display's user area and a design height into size limits, and stored widths into window
 * sizes. forDisplay builds the limits, widthFor then relies on their widestWidth, and heightFor
 * gives the height that goes with a width. Fractions of a pixel are cut off.
 */
#include "editor/WindowSizeLimits.h"

#include <cmath>
#include <limits>

WindowSizeLimits WindowSizeLimits::forDisplay (std::optional<juce::Rectangle<int>> userArea, int designHeight)
{
    WindowSizeLimits limits;
    limits.designHeight = juce::jmax (1, designHeight);
    limits.minWidth = designWidth;
    limits.minHeight = limits.designHeight;
    limits.maxWidth = limits.minWidth;
    limits.maxHeight = limits.minHeight;

    if (userArea.has_value())
    {
        limits.maxWidth = juce::jmax (limits.minWidth, static_cast<int> (displayShare * userArea->getWidth()));
        limits.maxHeight = juce::jmax (limits.minHeight, static_cast<int> (displayShare * userArea->getHeight()));
    }

    // In double precision: a height of several thousand pixels times 784 stays exact.
    const auto widestForHeight =
        static_cast<int> (static_cast<double> (limits.maxHeight) * designWidth / limits.designHeight);
    // A 1920 x 1080 area at design height 630 gives maxima of 1728 x 972, and 972 x 784 / 630
    // truncates to 1209; on a narrow display maxWidth caps it.
    limits.widestWidth = juce::jlimit (limits.minWidth, limits.maxWidth, widestForHeight);
    return limits;
}

int WindowSizeLimits::widthFor (double storedWidth) const noexcept
{
    if (!(storedWidth > 0.0))
        return designWidth;
    // Compared before the cast below, since converting a double beyond int's range is undefined.
    if (storedWidth >= static_cast<double> (widestWidth))
        return widestWidth;
    return juce::jmax (minWidth, static_cast<int> (storedWidth));
}

int WindowSizeLimits::heightFor (int width, int designHeight) noexcept
{
    return static_cast<int> (static_cast<double> (width) / designWidth * designHeight);
}

double WindowSizeLimits::aspectRatio() const noexcept
{
    if (designHeight <= 0)
        return 0.0;
    const auto height = static_cast<float> (designHeight);
    const auto width = static_cast<float> (designWidth);
    auto ratio = static_cast<float> (static_cast<double> (designWidth) / designHeight);
    for (int step = 0; step < 4 && width / ratio < height; ++step)
        ratio = std::nextafter (ratio, 0.0f);
    // The loop above lowers the ratio until the quotient reaches the height; this one raises it
    // while the quotient still equals it.
    for (int step = 0; step < 4; ++step)
    {
        const auto larger = std::nextafter (ratio, std::numeric_limits<float>::max());
        if (width / larger != height)
            break;
        ratio = larger;
    }
    return static_cast<double> (ratio);
}
