#pragma once

#include "resources/ArtworkCatalogue.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <chrono>
#include <vector>

// The editor's images: every look-and-feel and page takes its pictures from here, by
// the embedded data and its size, never by a name looked up at run time.
namespace resources
{
// An embedded PNG with the size and frame count the editor relies on.
struct ImageResource
{
    ImageId id;
    const char* fileName; // as written by the generator; for messages and tools
    const char* data;
    int dataSize;
    int width;
    int height;
    int frames;

    int frameHeight() const noexcept { return frames > 0 ? height / frames : 0; }
};

const ImageResource& imageResource (ImageId id);
const std::array<ImageResource, imageCount>& allImages();

// The decoded picture, decoded once per process on first use through juce::ImageCache and
// kept, so every editor and every instance shares it. An image that does not decode is
// an empty juce::Image, which draws nothing. Message thread or any other thread.
juce::Image image (ImageId id);

// Cuts a filmstrip: n frames stacked vertically, frame i = (0, trunc (i x fh), width,
// trunc (fh)) with fh = (height integer-divided by n) as a float. Frames share the
// strip's pixels. An empty strip gives n empty frames; n <= 0 gives none.
juce::Array<juce::Image> cutFrames (const juce::Image& strip, int frames);
juce::Rectangle<int> frameBounds (int stripWidth, int stripHeight, int frames, int index);

//==============================================================================
// The button look-and-feel's artwork per style (frame 0 off, frame 1 on).
struct ButtonStyleArtwork
{
    int style;
    ImageId strip;
    ImageId colourBlindStrip; // none: the style has no colour-blind artwork
    ImageId zeroOverlay;      // none: the style has no zero overlay
    int frames;
};

// nullptr for a style without artwork (style 0 and any unknown number).
const ButtonStyleArtwork* buttonStyle (int style);

// The slider look-and-feel's artwork per style.
enum class PositionLayout
{
    none,      // a filmstrip knob or switch
    stacked,   // positions one above the other (Tape SW, DLY Ips)
    sideBySide // positions left to right (IPS SW, Formula SW)
};

struct SliderStyleArtwork
{
    int style;
    int variant;        // 0 knob, 1 position switch, 2 stepping switch
    ImageId filmstrip;  // none for position switches
    int frames;         // filmstrip frames
    ImageId zeroMarker; // none except style 9
    PositionLayout layout;
    int positions;                         // 0 for filmstrips
    std::array<ImageId, 3> positionImages; // per position: unlit frame above, lit below
    ImageId colourBlindPositionImage;      // style 14: replaces every position's image
    ImageId inactiveImage;                 // style 14: drawn on every position while inactive
};

// nullptr for a style without artwork (style 0 and any unknown number).
const SliderStyleArtwork* sliderStyle (int style);

//==============================================================================
// Decoding the whole set (for a page about to open, and for the benchmark): decodes every
// image not yet decoded on up to `threads` threads; each image is still decoded once.
void decodeAllImages (int threads);
// Queue images for the store's decoding threads and return at once; image() of one
// decodes what is left of it on the asking thread and waits only for bands decoding
// elsewhere. Pictures a window is about to show are taken first, in the order given;
// pictures not shown yet but perhaps soon are taken after them, and not while a hold lasts.
void decodeImagesSoon (const std::vector<ImageId>& ids);
void decodeImagesInBackground (const std::vector<ImageId>& ids);
// Keeps the background decoding waiting, for at most `longest` from now, while a window is
// being built, so that the cores are left to the pictures it shows; resume ends the hold.
void holdBackgroundDecoding (std::chrono::milliseconds longest);
void resumeBackgroundDecoding();
// True once the image is decoded; never waits.
bool isDecoded (ImageId id);

// What is decoded so far: the number of images and their pixel memory in bytes.
int decodedImageCount();
size_t decodedImageBytes();
} // namespace resources
