#include "editor/WindowSizeLimits.h"

#include <cmath>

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
    limits.widestWidth = juce::jlimit (limits.minWidth, limits.maxWidth, widestForHeight);
    return limits;
}

int WindowSizeLimits::widthFor (double storedWidth) const noexcept
{
    if (!(storedWidth > 0.0))
        return designWidth;
    if (storedWidth >= static_cast<double> (widestWidth))
        return widestWidth;
    return juce::jmax (minWidth, static_cast<int> (storedWidth));
}

int WindowSizeLimits::heightFor (int width, int designHeight) noexcept
{
    return static_cast<int> (static_cast<double> (width) / designWidth * designHeight);
}
