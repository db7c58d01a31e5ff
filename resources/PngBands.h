#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A picture stored as one or more PNG files written one after another, each a band of
// whole rows of the picture's width, the top band first. Tall filmstrips are stored this
// way so that their bands decode on several threads at once into one image; a picture of
// one band is a plain PNG file.
//
// The layout is checked (whole files, the width, the heights adding up), so a band that
// is missing or cut short gives an empty picture rather than one with rows left unset.
// The compressed pixels inside a file are the build's own and are not checked against
// their checksums. This is no reader for PNG data from outside: JUCE 7.0.5 built against
// the system's libpng returns from libpng's error handler, which crashes on a damaged
// compressed stream, and files that our reader does not take go to JUCE's loader.
namespace resources
{
// Where decoded rows go: the pixels of an image of the picture's size and format.
struct PixelTarget
{
    juce::uint8* data = nullptr;
    int lineStride = 0;
    int pixelStride = 0;
};

class PngBands
{
public:
    // Finds the bands in the data. The result is valid only when the data is nothing but
    // whole PNG files, each of the given width, whose heights add up to the given height;
    // a band missing, cut short or of another size makes it invalid.
    PngBands (const void* data, size_t size, int width, int height);

    bool isValid() const noexcept { return !bands.empty(); }
    int size() const noexcept { return static_cast<int> (bands.size()); }
    int firstRow (int band) const noexcept { return bands[static_cast<size_t> (band)].firstRow; }
    int rows (int band) const noexcept { return bands[static_cast<size_t> (band)].rows; }

    // ARGB when the first band has an alpha channel, RGB otherwise.
    juce::Image::PixelFormat format() const noexcept { return pixelFormat; }

    // An image of the picture's size and format whose pixels are not yet set: every band
    // must be decoded into it before it is shown.
    juce::Image allocate() const;

    // How a band is read. The band files the generator writes (8-bit RGB or RGBA) are read
    // by our own reader, which inflates and unfilters row by row straight into the target;
    // JUCE's loader goes through two whole-band buffers and a copy, and the first editor
    // open spent about a fifth more CPU time with it. Other PNG files, or any on request,
    // go to JUCE's loader. Both give the same pixels.
    enum class Reader
    {
        fastest,
        juceLoader
    };

    // Decodes one band into its rows of the target (an image from allocate()). Bands write
    // to rows of their own, so different bands may decode on different threads at once.
    // False when the band does not decode to its size.
    bool decode (int band, const PixelTarget& target, Reader reader = Reader::fastest) const;

private:
    struct Band
    {
        const juce::uint8* data;
        size_t size;
        int firstRow;
        int rows;
        bool direct;   // a file our own reader reads
        bool hasAlpha; // RGBA rather than RGB
    };

    std::vector<Band> bands;
    int width = 0;
    int height = 0;
    juce::Image::PixelFormat pixelFormat = juce::Image::ARGB;
};

// The pixels of an image for writing from several threads: taken once, so no thread
// touches the image object itself while the bands decode.
PixelTarget pixelTargetOf (juce::Image& image);

// The whole picture, every band decoded on the calling thread; an empty image when the
// data is not a complete set of bands of this size or any band fails to decode.
juce::Image decodePngBands (const void* data, size_t size, int width, int height,
                            PngBands::Reader reader = PngBands::Reader::fastest);
} // namespace resources
