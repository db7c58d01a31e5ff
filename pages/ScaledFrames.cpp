/*
 * Draws a frame straight from its source when the area is whole pixels of the frame's own size,
 * otherwise through a scaled copy cached per index. The copies share one area, so alternating
 * between two areas rescales on every draw.
 */
#include "pages/ScaledFrames.h"

ScaledFrames::ScaledFrames (juce::Array<juce::Image> framesToDraw)
    : frames (std::move (framesToDraw))
{
}

ScaledFrames::ScaledFrames (const juce::Image& image)
{
    frames.add (image);
}

void ScaledFrames::draw (juce::Graphics& g, int index, juce::Rectangle<float> area, float opacity)
{
    // The negated test also rejects a NaN opacity.
    if (index < 0 || index >= frames.size() || !(opacity > 0.0f) || area.isEmpty())
        return;
    const auto& source = frames.getReference (index);
    if (!source.isValid())
        return;

    // Applied at the blit, not baked into the copy, so a fade reuses it.
    g.setOpacity (juce::jmin (opacity, 1.0f));
    // An area at x 10.5, 20 wide, gets pixels 10 to 31: a 21-wide copy with the frame starting at
    // 0.5.
    const auto pixels = area.getSmallestIntegerContainer();
    if (area == pixels.toFloat() && pixels.getWidth() == source.getWidth() && pixels.getHeight() == source.getHeight())
    {
        g.drawImageAt (source, pixels.getX(), pixels.getY());
        return;
    }

    if (area != copiesArea)
    {
        copies.clear();
        copiesArea = area;
    }
    copies.resize (static_cast<size_t> (frames.size()));
    auto& copy = copies[static_cast<size_t> (index)];
    if (copy.isNull())
    {
        // The frame drawn into the area's own pixels, with its place within the first pixel
        // kept, so blitting the copy at whole pixels gives the drawn picture.
        copy = juce::Image (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics cg (copy);
        cg.drawImage (source, area - pixels.getPosition().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    g.drawImageAt (copy, pixels.getX(), pixels.getY());
}

void ScaledFrames::release()
{
    copies.clear();
    copiesArea = {};
}

size_t ScaledFrames::copiedBytes() const noexcept
{
    size_t bytes = 0;
    // Slots not drawn yet are null; ARGB takes 4 bytes a pixel.
    for (const auto& copy : copies)
        if (copy.isValid())
            bytes += static_cast<size_t> (copy.getWidth()) * static_cast<size_t> (copy.getHeight()) * 4u;
    return bytes;
}
