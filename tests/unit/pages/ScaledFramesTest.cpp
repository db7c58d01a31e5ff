#include "pages/ScaledFrames.h"
#include "resources/Artwork.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

namespace
{
using resources::ImageId;

// The largest difference of any channel between two images of one size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                           p.getAlpha() - q.getAlpha() })
                largest = juce::jmax (largest, std::abs (d));
        }
    return largest;
}

juce::Image canvas()
{
    juce::Image image (juce::Image::ARGB, 800, 400, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkgrey, 0, 0, juce::Colours::tan, 800, 400, false));
    g.fillAll();
    return image;
}
} // namespace

TEST (ScaledFrames, DrawsWhatDrawImageDrawsWhereverTheAreaFalls)
{
    const auto frames = resources::cutFrames (resources::image (ImageId::reelLeftBlue), 90);
    struct Case
    {
        juce::Rectangle<float> area;
        float opacity;
        bool copies; // a scaled copy is made (not the artwork's own size at whole pixels)
    };
    const Case cases[] = {
        { { 48.5f, 55.0f, 302.0f, 171.0f }, 1.0f, true },   // the left reel at 784 wide
        { { 61.86f, 69.98f, 385.2f, 217.6f }, 0.6f, true }, // at 1000 wide, fading
        { { 100.0f, 20.0f, 604.0f, 342.0f }, 1.0f, false }, // at its own size
        { { 100.25f, 20.0f, 604.0f, 342.0f }, 1.0f, true }, // its own size off the pixel grid
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        ScaledFrames scaled (frames);
        for (int frame : { 0, 37, 89 })
        {
            auto expected = canvas();
            {
                juce::Graphics g (expected);
                g.setOpacity (c.opacity);
                g.drawImage (frames[frame], c.area, juce::RectanglePlacement::stretchToFit);
            }
            auto drawn = canvas();
            {
                juce::Graphics g (drawn);
                scaled.draw (g, frame, c.area, c.opacity);
            }
            // Compositing a premultiplied copy rounds once more than drawing directly.
            EXPECT_LE (largestDifference (drawn, expected), 2) << frame;
        }
        EXPECT_EQ (scaled.copiedBytes() > 0, c.copies);
    }
}

TEST (ScaledFrames, KeepsItsCopiesForOneAreaAndDrawsNothingOutOfRange)
{
    ScaledFrames scaled (resources::cutFrames (resources::image (ImageId::capstan), 90));
    auto image = canvas();
    juce::Graphics g (image);
    const juce::Rectangle<float> area (354.5f, 193.5f, 75.0f, 100.5f);
    auto bytesFor = [] (juce::Rectangle<float> a)
    {
        const auto pixels = a.getSmallestIntegerContainer(); // 76 x 101 here
        return static_cast<size_t> (pixels.getWidth() * pixels.getHeight() * 4);
    };
    const size_t oneCopy = bytesFor (area);

    scaled.draw (g, 3, area);
    scaled.draw (g, 3, area);
    EXPECT_EQ (scaled.copiedBytes(), oneCopy);
    scaled.draw (g, 4, area);
    EXPECT_EQ (scaled.copiedBytes(), 2 * oneCopy);

    // A new area (the page resized) drops the copies made for the old one.
    scaled.draw (g, 4, area.withWidth (80.0f));
    EXPECT_EQ (scaled.copiedBytes(), bytesFor (area.withWidth (80.0f)));
    scaled.release();
    EXPECT_EQ (scaled.copiedBytes(), 0u);

    const auto before = image.createCopy();
    for (int index : { -1, 90, 1000 })
        scaled.draw (g, index, area);
    scaled.draw (g, 5, area, 0.0f);
    scaled.draw (g, 5, {}, 1.0f);
    EXPECT_TRUE (testsupport::samePixels (image, before));
    EXPECT_EQ (scaled.copiedBytes(), 0u);

    ScaledFrames empty (juce::Image {});
    empty.draw (g, 0, area);
    EXPECT_TRUE (testsupport::samePixels (image, before));
}
