#include "resources/PngBands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    bool direct = false; // 8-bit RGB or RGBA, not interlaced, without palette or transparency chunk
};

constexpr int deflateMethod = 8;       // the zlib header's compression method
constexpr int presetDictionary = 0x20; // the zlib header's flag for one (PNG data has none)
constexpr juce::uint8 colourTypeRgb = 2;
constexpr juce::uint8 colourTypeRgba = 6;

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
            const auto* header = chunk + 8;
            file.width = bigEndian32 (header);
            file.height = bigEndian32 (header + 4);
            const auto bitDepth = header[8];
            const auto colourType = header[9];
            file.hasAlpha = (colourType & 4) != 0;
            // Compression, filter method and interlacing: 0, 0, 0 is what the generator writes.
            file.direct = bitDepth == 8 && (colourType == colourTypeRgb || colourType == colourTypeRgba) &&
                          header[10] == 0 && header[11] == 0 && header[12] == 0;
            first = false;
        }
        else if (isChunk (chunk, "tRNS") || isChunk (chunk, "PLTE"))
        {
            file.hasAlpha = file.hasAlpha || isChunk (chunk, "tRNS");
            file.direct = false;
        }

        at += chunkOverhead + length;
        if (isChunk (chunk, "IEND"))
        {
            file.size = at;
            return file;
        }
    }
    return {};
}

// The compressed pixel data of one PNG file: the contents of its image-data chunks one
// after another, as the inflater reads them.
class ImageDataStream : public juce::InputStream
{
public:
    ImageDataStream (const juce::uint8* fileData, size_t fileSize) noexcept
        : data (fileData),
          size (fileSize),
          next (signatureSize)
    {
        for (auto at = signatureSize; nextImageData (at);)
            total += static_cast<juce::int64> (chunkLeft);
        chunkLeft = 0;
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

    int read (void* destination, int wanted) override
    {
        auto* out = static_cast<juce::uint8*> (destination);
        int done = 0;
        while (done < wanted)
        {
            if (chunkLeft == 0)
            {
                if (!nextImageData (next))
                    break;
                continue;
            }
            const auto n = static_cast<int> (std::min (chunkLeft, static_cast<size_t> (wanted - done)));
            std::memcpy (out + done, chunkData, static_cast<size_t> (n));
            chunkData += n;
            chunkLeft -= static_cast<size_t> (n);
            done += n;
        }
        position += done;
        return done;
    }

private:
    // Moves `at` past the next image-data chunk from `at` on and points at its contents;
    // false at the end chunk or where the layout breaks.
    bool nextImageData (size_t& at) noexcept
    {
        while (size - at >= chunkOverhead)
        {
            const auto* chunk = data + at;
            const size_t length = bigEndian32 (chunk);
            if (length > size - at - chunkOverhead || isChunk (chunk, "IEND"))
                return false;
            at += chunkOverhead + length;
            if (isChunk (chunk, "IDAT"))
            {
                chunkData = chunk + 8;
                chunkLeft = length;
                return true;
            }
        }
        return false;
    }

    const juce::uint8* data;
    size_t size;
    size_t next;
    const juce::uint8* chunkData = nullptr;
    size_t chunkLeft = 0;
    juce::int64 total = 0;
    juce::int64 position = 0;
};

int paethPredictor (int left, int above, int aboveLeft) noexcept
{
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs (estimate - left);
    const int toAbove = std::abs (estimate - above);
    const int toAboveLeft = std::abs (estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft)
        return left;
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

// Undoes a row's filter in place, given the row above unfiltered (zeros above the first),
// pixel by pixel: the pixel to the left stays in locals rather than being read back from
// the row just written, which would make every byte wait for the one before it.
template <size_t pixelBytes>
bool unfilterRow (int filter, juce::uint8* row, const juce::uint8* above, size_t length) noexcept
{
    juce::uint8 left[pixelBytes] {};
    juce::uint8 aboveLeft[pixelBytes] {};
    switch (filter)
    {
    case 0: // none
        return true;
    case 1: // the byte to the left
        for (size_t i = 0; i < length; i += pixelBytes)
            for (size_t c = 0; c < pixelBytes; ++c)
                row[i + c] = left[c] = static_cast<juce::uint8> (row[i + c] + left[c]);
        return true;
    case 2: // the byte above
        for (size_t i = 0; i < length; ++i)
            row[i] = static_cast<juce::uint8> (row[i] + above[i]);
        return true;
    case 3: // the mean of left and above
        for (size_t i = 0; i < length; i += pixelBytes)
            for (size_t c = 0; c < pixelBytes; ++c)
                row[i + c] = left[c] = static_cast<juce::uint8> (row[i + c] + ((left[c] + above[i + c]) >> 1));
        return true;
    case 4: // whichever of left, above and above-left is nearest their gradient
        for (size_t i = 0; i < length; i += pixelBytes)
            for (size_t c = 0; c < pixelBytes; ++c)
            {
                const auto up = above[i + c];
                row[i + c] = left[c] =
                    static_cast<juce::uint8> (row[i + c] + paethPredictor (left[c], up, aboveLeft[c]));
                aboveLeft[c] = up;
            }
        return true;
    default: return false;
    }
}

// Inflates and unfilters one 8-bit RGB or RGBA file row by row straight into the target's
// rows, converting each pixel as JUCE's own PNG loader does (premultiplied ARGB, or RGB).
bool readDirect (const juce::uint8* fileData, size_t fileSize, int width, int rows, bool hasAlpha,
                 juce::uint8* firstRow, int lineStride, int pixelStride)
{
    const size_t channels = hasAlpha ? 4 : 3;
    const size_t rowBytes = static_cast<size_t> (width) * channels;
    std::vector<juce::uint8> buffer (2 * (rowBytes + 1), 0);
    auto* above = buffer.data() + 1; // the filter byte sits just before each row
    auto* row = buffer.data() + rowBytes + 2;

    // The zlib wrapper's two header bytes are checked and skipped and the rest inflated as
    // raw deflate data: its checksum trails the last row, which is read without looking
    // further, and keeping the checksum as the rows come would cost a tenth of the time.
    ImageDataStream compressed (fileData, fileSize);
    juce::uint8 header[2] {};
    if (compressed.read (header, 2) != 2 || (header[0] & 0x0f) != deflateMethod ||
        (header[1] & presetDictionary) != 0 || ((header[0] << 8) | header[1]) % 31 != 0)
        return false;
    juce::GZIPDecompressorInputStream inflater (&compressed, false, juce::GZIPDecompressorInputStream::deflateFormat);
    for (int y = 0; y < rows; ++y)
    {
        const int wanted = static_cast<int> (rowBytes + 1);
        if (inflater.read (row - 1, wanted) != wanted)
            return false;
        if (!(hasAlpha ? unfilterRow<4> (row[-1], row, above, rowBytes)
                       : unfilterRow<3> (row[-1], row, above, rowBytes)))
            return false;

        auto* out = firstRow + static_cast<ptrdiff_t> (y) * lineStride;
        const auto* in = row;
        if (hasAlpha)
            for (int x = 0; x < width; ++x, in += 4, out += pixelStride)
            {
                juce::PixelARGB pixel;
                pixel.setARGB (in[3], in[0], in[1], in[2]);
                pixel.premultiply();
                *reinterpret_cast<juce::PixelARGB*> (out) = pixel;
            }
        else
            for (int x = 0; x < width; ++x, in += 3, out += pixelStride)
                reinterpret_cast<juce::PixelRGB*> (out)->setARGB (0, in[0], in[1], in[2]);
        std::swap (row, above);
    }
    return true;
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
        found.push_back ({ bytes + at, file.size, static_cast<int> (rowsSoFar), static_cast<int> (file.height),
                           file.direct, file.hasAlpha });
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

bool PngBands::decode (int band, const PixelTarget& target, Reader reader) const
{
    if (band < 0 || band >= size() || target.data == nullptr)
        return false;
    const auto& b = bands[static_cast<size_t> (band)];

    if (reader == Reader::fastest && b.direct && b.hasAlpha == (pixelFormat == juce::Image::ARGB) &&
        target.pixelStride == (b.hasAlpha ? 4 : 3))
        return readDirect (b.data, b.size, width, b.rows, b.hasAlpha,
                           target.data + static_cast<ptrdiff_t> (b.firstRow) * target.lineStride, target.lineStride,
                           target.pixelStride);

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

juce::Image decodePngBands (const void* data, size_t size, int width, int height, PngBands::Reader reader)
{
    const PngBands bands (data, size, width, height);
    auto image = bands.allocate();
    const auto target = pixelTargetOf (image);
    for (int b = 0; b < bands.size(); ++b)
        if (!bands.decode (b, target, reader))
            return {};
    return image;
}
} // namespace resources
