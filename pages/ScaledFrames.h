#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Artwork that a page draws again and again at one place: each frame is scaled once for
// the area it is drawn into and blitted from then on, so a turning reel costs a copy per
// frame instead of a resampling of its 2x artwork. At the size the artwork was drawn for
// (the page at 1568 wide) the frames are blitted as they are, without copies.
//
// The copies are made on first use and kept while the area stays the same; a new area
// (the page resized) or release() drops them. Message thread only.
class ScaledFrames
{
public:
    ScaledFrames() = default;
    explicit ScaledFrames (juce::Array<juce::Image> frames);
    explicit ScaledFrames (const juce::Image& image);

    // Draws frame `index` stretched into `area` (the graphics' coordinates) at `opacity`,
    // exactly where drawImage with stretchToFit would put it. An index outside the list, an
    // empty frame or an opacity of 0 draws nothing.
    void draw (juce::Graphics& g, int index, juce::Rectangle<float> area, float opacity = 1.0f);

    void release();

    int size() const noexcept { return frames.size(); }
    const juce::Image& frame (int index) const noexcept { return frames.getReference (index); }
    const juce::Array<juce::Image>& getFrames() const noexcept { return frames; }
    // The pixel memory of the copies made so far.
    size_t copiedBytes() const noexcept;

private:
    juce::Array<juce::Image> frames;
    juce::Rectangle<float> copiesArea;
    std::vector<juce::Image> copies;
};
