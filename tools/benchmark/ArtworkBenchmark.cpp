/*
 * Times the decoding of the embedded images in three stages and prints the results as it goes. The
 * first two stages call decodePngBands directly and keep their images local, first to fill the
 * per-image timings and then to compare the two readers. The third goes through the shared store,
 * so its first-use figure holds only if nothing earlier in the process has asked the store for an
 * image. The per-image timings from the first stage are sorted last, for the closing table.
 */
#include "tools/benchmark/ArtworkBenchmark.h"

#include "resources/Artwork.h"
#include "resources/PngBands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Scans the status text for its VmRSS line; std::stol skips the blanks before the number and stops
// at the unit, so "VmRSS:   51200 kB" gives 51200. Where there is no such file or line the result
// is 0, and the growth figures below then print as +0.0.
long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return 0;
}

size_t pixelBytes (const juce::Image& image)
{
    // An invalid image has no pixel data to map, so it counts as 0 bytes.
    if (!image.isValid())
        return 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The stride takes in any padding at the end of a row, so this is the memory held and not just
    // width times pixel size.
    return static_cast<size_t> (pixels.lineStride) * static_cast<size_t> (image.getHeight());
}

double megabytes (double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}
} // namespace

int runArtworkBenchmark (const juce::StringArray& args)
{
    // hardware_concurrency may return 0 when the count is unknown; the lower limit turns that into
    // one thread.
    int threads = juce::jlimit (1, 8, static_cast<int> (std::thread::hardware_concurrency()));
    const int threadsAt = args.indexOf ("--threads");
    // A trailing --threads without a number keeps the default. Text that is not a number reads as
    // 0 and becomes 1, and 100 becomes 64.
    if (threadsAt >= 0 && threadsAt + 1 < args.size())
        threads = juce::jlimit (1, 64, args[threadsAt + 1].getIntValue());

    size_t pngBytes = 0;
    for (const auto& r : resources::allImages())
        pngBytes += static_cast<size_t> (r.dataSize);
    std::printf ("artwork: %d images, %.1f MB of PNG embedded\n", resources::imageCount,
                 megabytes (static_cast<double> (pngBytes)));

    // One after another, each decoded from its PNG bands on this thread (what opening the
    // pages one by one would cost without the store's threads).
    struct Timing
    {
        // Only the pointer is kept, so the name must stay alive until the table at the end is
        // printed.
        const char* name;
        double ms;
        size_t bytes;
    };
    std::vector<Timing> timings;
    {
        const long rssBefore = residentKilobytes();
        // Holds the decoded images until rssAfter has been read; if each were dropped after its
        // decode, the memory growth would not show the whole set.
        std::vector<juce::Image> images;
        size_t bytes = 0;
        const auto start = Clock::now();
        for (const auto& r : resources::allImages())
        {
            const auto t0 = Clock::now();
            images.push_back (resources::decodePngBands (r.data, static_cast<size_t> (r.dataSize), r.width, r.height));
            // Braced initialisers run from left to right, so the clock is read before pixelBytes
            // maps the image and that work stays out of the decode time.
            timings.push_back ({ r.fileName, millisecondsSince (t0), pixelBytes (images.back()) });
            bytes += timings.back().bytes;
        }
        const double total = millisecondsSince (start);
        const long rssAfter = residentKilobytes();
        std::printf ("decoded one by one on one thread: %.0f ms, %.1f MB of pixels, resident memory +%.1f MB\n", total,
                     megabytes (static_cast<double> (bytes)), static_cast<double> (rssAfter - rssBefore) / 1024.0);
    }

    // The two band readers on the same pictures, taking turns so that the machine's load
    // falls on both alike: the best of three whole passes each.
    {
        using Reader = resources::PngBands::Reader;
        auto pass = [] (Reader reader)
        {
            const auto start = Clock::now();
            for (const auto& r : resources::allImages())
                resources::decodePngBands (r.data, static_cast<size_t> (r.dataSize), r.width, r.height, reader);
            return millisecondsSince (start);
        };
        // Start values far above a real pass, so that the first round replaces both.
        double own = 1.0e9, juceLoader = 1.0e9;
        for (int round = 0; round < 3; ++round)
        {
            own = std::min (own, pass (Reader::fastest));
            juceLoader = std::min (juceLoader, pass (Reader::juceLoader));
        }
        std::printf ("one by one on one thread, best of 3: our band reader %.0f ms, JUCE's PNG loader %.0f ms\n", own,
                     juceLoader);
    }

    // The editor's first use: the process-wide store, every image decoded once, in parallel.
    {
        // The images of the first stage are gone by now, but the allocator may still hold their
        // memory and reuse it, so this growth can be smaller than the pixel total.
        const long rssBefore = residentKilobytes();
        const auto start = Clock::now();
        resources::decodeAllImages (threads);
        const double total = millisecondsSince (start);
        const long rssAfter = residentKilobytes();
        std::printf ("decoded on %d threads through the store (first use): %.0f ms, %d images, %.1f MB of pixels, "
                     "resident memory +%.1f MB\n",
                     threads, total, resources::decodedImageCount(),
                     megabytes (static_cast<double> (resources::decodedImageBytes())),
                     static_cast<double> (rssAfter - rssBefore) / 1024.0);

        // With the store filled, this loop measures the lookups alone.
        const auto again = Clock::now();
        for (const auto& r : resources::allImages())
            resources::image (r.id);
        std::printf ("every image asked for again: %.2f ms (decoded once per process)\n", millisecondsSince (again));
    }

    std::sort (timings.begin(), timings.end(), [] (const Timing& a, const Timing& b) { return a.ms > b.ms; });
    std::printf ("slowest to decode:\n");
    for (size_t i = 0; i < std::min<size_t> (8, timings.size()); ++i)
        std::printf ("  %-28s %7.1f ms %8.1f MB\n", timings[i].name, timings[i].ms,
                     megabytes (static_cast<double> (timings[i].bytes)));
    return 0;
}
