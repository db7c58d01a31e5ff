// Draws every image of the editor at its catalogue size and frame count and writes it
// as PNG (a tall strip as several PNG bands in one file). The build runs it and embeds
// the files; nothing it writes is kept in the repository.
//
//   r573_artwork_generator --output DIR --font FILE [--threads N] [--only STEM]
//       draws the images into DIR; a file whose bytes would not change is left alone,
//       so the build recompiles only the images that changed.
//   r573_artwork_generator --verify DIR --font FILE [--threads N]
//       draws the images again and exits with 1 when any file in DIR differs: the
//       output must be the same bytes on every run.

#include "tools/artwork/Families.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Painter = void (*) (const artwork::Spec&, juce::Image&);

struct Entry
{
    artwork::Spec spec;
    Painter paint;
};

const std::vector<Entry>& catalogue()
{
    static const std::vector<Entry> entries {
#define R573_ARTWORK_ENTRY(id, stem, width, height, frames, family)                                                    \
    Entry { { resources::ImageId::id, #stem, width, height, frames }, &artwork::paint##family },
        R573_ARTWORK_IMAGES (R573_ARTWORK_ENTRY)
#undef R573_ARTWORK_ENTRY
    };
    return entries;
}

bool isOpaque (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 255)
                return false;
    return true;
}

bool isBlank (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                return false;
    return true;
}

// About 25 ms of decoding on one thread: small enough that the tallest strips spread over
// several threads, large enough that the cost of each extra file stays small.
constexpr long maximumBandPixels = 1L << 20;

// The image cut into bands of equal height (the last one may be shorter), each of at
// most maximumBandPixels pixels where the width allows; one band for a small image.
std::vector<juce::Rectangle<int>> bandsOf (int width, int height)
{
    const long pixels = static_cast<long> (width) * height;
    const int count = static_cast<int> (
        juce::jlimit (1L, static_cast<long> (height), (pixels + maximumBandPixels - 1) / maximumBandPixels));
    const int rows = (height + count - 1) / count;
    std::vector<juce::Rectangle<int>> bands;
    for (int top = 0; top < height; top += rows)
        bands.push_back ({ 0, top, width, juce::jmin (rows, height - top) });
    return bands;
}

// Draws one image and encodes it. Opaque pictures are written without an alpha channel,
// which makes both the file and the decoded image smaller.
juce::MemoryBlock render (const Entry& entry, juce::String& problem)
{
    const auto& spec = entry.spec;
    juce::Image image (juce::Image::ARGB, spec.width, spec.height, true, juce::SoftwareImageType());
    entry.paint (spec, image);

    if (image.getWidth() != spec.width || image.getHeight() != spec.height)
    {
        problem = juce::String (spec.stem) + ": the painter changed the image size";
        return {};
    }
    if (isBlank (image))
    {
        problem = juce::String (spec.stem) + ": nothing was drawn";
        return {};
    }

    if (isOpaque (image))
        image = image.convertedToFormat (juce::Image::RGB);

    // A tall strip is written as several PNG bands one after another, so that the editor
    // can decode its bands on several threads at once (resources/PngBands.h).
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    for (const auto& band : bandsOf (spec.width, spec.height))
        if (!png.writeImageToStream (image.getClippedImage (band), out))
        {
            problem = juce::String (spec.stem) + ": PNG encoding failed";
            return {};
        }
    return out.getMemoryBlock();
}

struct Options
{
    juce::File folder;
    juce::File font;
    bool verify = false;
    int threads = 4;
    juce::String only;
};

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if ((arg == "--output" || arg == "--verify") && hasValue)
        {
            options.verify = arg == "--verify";
            options.folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        }
        else if (arg == "--font" && hasValue)
            options.font = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--threads" && hasValue)
            options.threads = juce::jlimit (1, 64, juce::String (argv[++i]).getIntValue());
        else if (arg == "--only" && hasValue)
            options.only = argv[++i];
        else
            return false;
    }
    return options.folder != juce::File() && options.font.existsAsFile();
}

int run (const Options& options)
{
    juce::MemoryBlock fontData;
    if (!options.font.loadFileAsData (fontData))
    {
        std::fprintf (stderr, "cannot read the font %s\n", options.font.getFullPathName().toRawUTF8());
        return 2;
    }
    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
    {
        std::fprintf (stderr, "the font %s does not load\n", options.font.getFullPathName().toRawUTF8());
        return 2;
    }
    artwork::setTypeface (typeface);

    if (!options.verify && !options.folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", options.folder.getFullPathName().toRawUTF8());
        return 2;
    }

    // Largest first, so the threads finish together.
    std::vector<const Entry*> work;
    for (const auto& e : catalogue())
        if (options.only.isEmpty() || options.only == e.spec.stem)
            work.push_back (&e);
    std::stable_sort (work.begin(), work.end(),
                      [] (const Entry* a, const Entry* b) {
                          return static_cast<long> (a->spec.width) * a->spec.height >
                                 static_cast<long> (b->spec.width) * b->spec.height;
                      });

    std::atomic<size_t> next { 0 };
    std::mutex reportLock;
    juce::StringArray problems, differences;
    int written = 0;
    size_t totalBytes = 0;

    auto worker = [&]
    {
        for (size_t i = next++; i < work.size(); i = next++)
        {
            const auto& entry = *work[i];
            juce::String problem;
            const auto png = render (entry, problem);
            const auto file = options.folder.getChildFile (juce::String (entry.spec.stem) + ".png");

            juce::MemoryBlock existing;
            const bool same = file.loadFileAsData (existing) && existing == png;

            const std::lock_guard<std::mutex> lock (reportLock);
            if (problem.isNotEmpty())
            {
                problems.add (problem);
                continue;
            }
            totalBytes += png.getSize();
            if (options.verify)
            {
                if (!same)
                    differences.add (file.getFileName());
            }
            else if (!same)
            {
                if (file.replaceWithData (png.getData(), png.getSize()))
                    ++written;
                else
                    problems.add ("cannot write " + file.getFullPathName());
            }
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t)
        threads.emplace_back (worker);
    for (auto& t : threads)
        t.join();

    for (const auto& p : problems)
        std::fprintf (stderr, "artwork: %s\n", p.toRawUTF8());
    if (!problems.isEmpty())
        return 1;

    if (options.verify)
    {
        for (const auto& d : differences)
            std::fprintf (stderr, "artwork: %s differs from a fresh drawing\n", d.toRawUTF8());
        std::printf ("artwork: %d images checked, %d differ\n", static_cast<int> (work.size()), differences.size());
        return differences.isEmpty() ? 0 : 1;
    }

    std::printf ("artwork: %d images, %d rewritten, %.1f MB of PNG\n", static_cast<int> (work.size()), written,
                 static_cast<double> (totalBytes) / (1024.0 * 1024.0));
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (!parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s (--output DIR | --verify DIR) --font FILE [--threads N] [--only STEM]\n",
                      argc > 0 ? argv[0] : "r573_artwork_generator");
        return 2;
    }
    const int result = run (options);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
