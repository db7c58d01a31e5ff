#include "resources/PngBands.h"

#include <cstring>

namespace resources
{
namespace
{
constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
constexpr size_t signatureSize = sizeof (pngSignature);
constexpr size_t chunkOverhead = 12; // length, type and checksum around the chunk's data
constexpr size_t headerDataSize = 13;

juce::uint32 bigEndian32 (const juce::uint8* p) noexcept
{
    return (static_cast<juce::uint32> (p[0]) << 24) | (static_cast<juce::uint32> (p[1]) << 16) |
           (static_cast<juce::uint32> (p[2]) << 8) | static_cast<juce::uint32> (p[3]);
}

bool isChunk (const juce::uint8* chunk, const char* type) noexcept
{
    return std::memcmp (chunk + 4, type, 4) == 0;
}

struct FileExtent
{
    size_t size = 0; // 0: not a whole PNG file
    juce::uint32 width = 0;
    juce::uint32 height = 0;
    bool hasAlpha = false;
};

// Walks one PNG file's chunks from `data` up to and including its end chunk, never past
// `available` bytes.
FileExtent measureFile (const juce::uint8* data, size_t available) noexcept
{
    if (available < signatureSize || std::memcmp (data, pngSignature, signatureSize) != 0)
        return {};

    FileExtent file;
    size_t at = signatureSize;
    bool first = true;
    while (available - at >= chunkOverhead)
    {
        const auto* chunk = data + at;
        const size_t length = bigEndian32 (chunk);
        if (length > available - at - chunkOverhead)
            return {};

        if (first)
        {
            if (!isChunk (chunk, "IHDR") || length != headerDataSize)
                return {};
            file.width = bigEndian32 (chunk + 8);
            file.height = bigEndian32 (chunk + 12);
            const auto colourType = chunk[8 + 9];
            file.hasAlpha = (colourType & 4) != 0;
            first = false;
        }
        else if (isChunk (chunk, "tRNS"))
            file.hasAlpha = true;

        at += chunkOverhead + length;
        if (isChunk (chunk, "IEND"))
        {
            file.size = at;
            return file;
        }
    }
    return {};
}
} // namespace

PngBands::PngBands (const void* data, size_t size, int w, int h)
    : width (w),
      height (h)
{
    if (data == nullptr || w <= 0 || h <= 0)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    std::vector<Band> found;
    size_t at = 0;
    juce::int64 rowsSoFar = 0;
    while (at < size)
    {
        const auto file = measureFile (bytes + at, size - at);
        if (file.size == 0 || file.width != static_cast<juce::uint32> (w) || file.height == 0 ||
            file.height > static_cast<juce::uint32> (h) || rowsSoFar + file.height > h)
            return;
        if (found.empty())
            pixelFormat = file.hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
        found.push_back ({ bytes + at, file.size, static_cast<int> (rowsSoFar), static_cast<int> (file.height) });
        rowsSoFar += file.height;
        at += file.size;
    }
    if (rowsSoFar == h)
        bands = std::move (found);
}

juce::Image PngBands::allocate() const
{
    if (!isValid())
        return {};
    return juce::Image (pixelFormat, width, height, false);
}

bool PngBands::decode (int band, const PixelTarget& target) const
{
    if (band < 0 || band >= size() || target.data == nullptr)
        return false;
    const auto& b = bands[static_cast<size_t> (band)];

    juce::MemoryInputStream in (b.data, b.size, false);
    juce::PNGImageFormat png;
    auto image = png.decodeImage (in);
    if (!image.isValid() || image.getWidth() != width || image.getHeight() != b.rows)
        return false;
    if (image.getFormat() != pixelFormat)
        image = image.convertedToFormat (pixelFormat);

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    if (source.pixelStride != target.pixelStride)
        return false;
    const auto rowBytes = static_cast<size_t> (width) * static_cast<size_t> (source.pixelStride);
    for (int y = 0; y < b.rows; ++y)
        std::memcpy (target.data + static_cast<ptrdiff_t> (b.firstRow + y) * target.lineStride,
                     source.getLinePointer (y), rowBytes);
    return true;
}

PixelTarget pixelTargetOf (juce::Image& image)
{
    if (!image.isValid())
        return {};
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    return { pixels.data, pixels.lineStride, pixels.pixelStride };
}

juce::Image decodePngBands (const void* data, size_t size, int width, int height)
{
    const PngBands bands (data, size, width, height);
    auto image = bands.allocate();
    const auto target = pixelTargetOf (image);
    for (int b = 0; b < bands.size(); ++b)
        if (!bands.decode (b, target))
            return {};
    return image;
}
} // namespace resources
