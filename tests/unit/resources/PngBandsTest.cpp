#include "resources/PngBands.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A picture whose every pixel says where it is: red and green the row, blue the column,
// so a band decoded into the wrong rows, or shifted, shows at once.
juce::Image drawPicture (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image picture (format, width, height, true, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = format == juce::Image::ARGB ? static_cast<juce::uint8> (x % 3 == 0 ? 255 : 40 + x % 200)
                                                           : juce::uint8 { 255 };
            picture.setPixelAt (x, y,
                                juce::Colour (static_cast<juce::uint8> (y & 0xff), static_cast<juce::uint8> (y >> 8),
                                              static_cast<juce::uint8> (x & 0xff), alpha));
        }
    return picture;
}

juce::MemoryBlock encode (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

// Each band of the picture as a PNG file of its own, written as the artwork generator
// writes them: clipped from the whole picture, top band first.
std::vector<juce::MemoryBlock> encodeBands (const juce::Image& picture, const std::vector<int>& bandRows)
{
    std::vector<juce::MemoryBlock> files;
    int top = 0;
    for (int rows : bandRows)
    {
        files.push_back (encode (picture.getClippedImage ({ 0, top, picture.getWidth(), rows })));
        top += rows;
    }
    return files;
}

juce::MemoryBlock join (const std::vector<juce::MemoryBlock>& files)
{
    juce::MemoryBlock data;
    for (const auto& f : files)
        data.append (f.getData(), f.getSize());
    return data;
}

// The first pixel that differs, or an empty string.
juce::String firstDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes differ";
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return "pixel (" + juce::String (x) + ", " + juce::String (y) + ")";
    return {};
}

using Reader = resources::PngBands::Reader;
constexpr Reader readers[] = { Reader::fastest, Reader::juceLoader };

const char* nameOf (Reader reader)
{
    return reader == Reader::fastest ? "our reader" : "JUCE's loader";
}

juce::Image decode (const juce::MemoryBlock& data, int width, int height, Reader reader = Reader::fastest)
{
    return resources::decodePngBands (data.getData(), data.getSize(), width, height, reader);
}
} // namespace

TEST (PngBands, BandsDecodeIntoOnePictureWithEveryRowInPlace)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        int width, height;
        std::vector<int> bandRows;
    };
    const Case cases[] = {
        { "opaque, three bands, a short last one", juce::Image::RGB, 37, 100, { 40, 40, 20 } },
        { "transparent, one-row bands at both ends", juce::Image::ARGB, 37, 100, { 1, 98, 1 } },
        { "opaque, ten equal bands", juce::Image::RGB, 64, 300, std::vector<int> (10, 30) },
        { "transparent, one band: a plain PNG file", juce::Image::ARGB, 5, 7, { 7 } },
        { "rows past 255 in one band", juce::Image::ARGB, 3, 600, { 299, 301 } },
    };
    for (const auto& c : cases)
        for (auto reader : readers)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + nameOf (reader));
            const auto picture = drawPicture (c.format, c.width, c.height);
            const auto image = decode (join (encodeBands (picture, c.bandRows)), c.width, c.height, reader);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), c.width);
            EXPECT_EQ (image.getHeight(), c.height);
            EXPECT_EQ (image.getFormat(), c.format);

            // The same pixels as the picture written as one PNG file and decoded by JUCE: what
            // the editor drew before its strips were stored in bands.
            const auto whole = juce::ImageFileFormat::loadFrom (encode (picture).getData(), encode (picture).getSize());
            EXPECT_EQ (firstDifference (image, whole), "");

            // Around every seam, the rows are the ones drawn there.
            int seam = 0;
            for (size_t b = 0; b + 1 < c.bandRows.size(); ++b)
            {
                seam += c.bandRows[b];
                // Columns where the picture is opaque, so the colour comes back exactly.
                for (int y : { seam - 1, seam })
                    for (int x : { 0, 3 * (c.width / 6), 3 * ((c.width - 1) / 3) })
                    {
                        const auto decoded = image.getPixelAt (x, y);
                        EXPECT_EQ (decoded.getRed(), y & 0xff) << x << ", " << y;
                        EXPECT_EQ (decoded.getGreen(), y >> 8) << x << ", " << y;
                        EXPECT_EQ (decoded.getBlue(), x & 0xff) << x << ", " << y;
                        EXPECT_EQ (decoded, picture.getPixelAt (x, y)) << x << ", " << y;
                    }
            }
        }
}

TEST (PngBands, FramesCutAcrossASeamAreTheFramesOfTheWholePicture)
{
    // 12 frames of 25 rows; the bands end mid-frame, so frames 3 and 7 straddle seams.
    const auto picture = drawPicture (juce::Image::ARGB, 20, 300);
    const auto image = decode (join (encodeBands (picture, { 90, 90, 120 })), 20, 300);
    const auto whole = juce::ImageFileFormat::loadFrom (encode (picture).getData(), encode (picture).getSize());
    ASSERT_TRUE (image.isValid());
    for (int frame : { 0, 3, 7, 11 })
    {
        const juce::Rectangle<int> area { 0, frame * 25, 20, 25 };
        EXPECT_EQ (firstDifference (image.getClippedImage (area), whole.getClippedImage (area)), "") << frame;
    }
}

TEST (PngBands, IncompleteOrDamagedDataGivesAnEmptyImage)
{
    const auto picture = drawPicture (juce::Image::RGB, 24, 90);
    const auto bands = encodeBands (picture, { 30, 30, 30 });
    const auto otherWidth = encode (drawPicture (juce::Image::RGB, 25, 30));

    juce::MemoryBlock cutShort = join (bands);
    cutShort.setSize (cutShort.getSize() - 5);
    juce::MemoryBlock trailing = join (bands);
    trailing.append ("junk", 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        int height;
    };
    const Case cases[] = {
        { "the last band missing", join ({ bands[0], bands[1] }), 90 },
        { "the middle band missing", join ({ bands[0], bands[2] }), 90 },
        { "a band too many", join ({ bands[0], bands[1], bands[2], bands[2] }), 90 },
        { "a band of another width", join ({ bands[0], otherWidth, bands[2] }), 90 },
        { "the last file cut short", cutShort, 90 },
        { "bytes after the last band", trailing, 90 },
        { "complete, but not of the expected height", join (bands), 91 },
        { "no data", juce::MemoryBlock(), 90 },
    };
    for (const auto& c : cases)
        for (auto reader : readers)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + nameOf (reader));
            EXPECT_FALSE (decode (c.data, 24, c.height, reader).isValid());
        }

    // A size without data is no data either.
    EXPECT_FALSE (resources::decodePngBands (nullptr, 100, 24, 90).isValid());
    EXPECT_TRUE (decode (join (bands), 24, 90).isValid());
}
