#include "resources/Artwork.h"

#include "R573Artwork.h"
#include "resources/PngBands.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace resources
{
const std::array<ImageResource, imageCount>& allImages()
{
    static const std::array<ImageResource, imageCount> table { {
#define R573_ARTWORK_RESOURCE(id, stem, width, height, frames, family)                                                 \
    ImageResource { ImageId::id, #stem ".png", R573Artwork::stem##_png, R573Artwork::stem##_pngSize, width,            \
                    height,      frames },
        R573_ARTWORK_IMAGES (R573_ARTWORK_RESOURCE)
#undef R573_ARTWORK_RESOURCE
    } };
    return table;
}

const ImageResource& imageResource (ImageId id)
{
    jassert (id != ImageId::none && id != ImageId::count);
    return allImages()[static_cast<size_t> (id)];
}

juce::Rectangle<int> frameBounds (int stripWidth, int stripHeight, int frames, int index)
{
    if (frames <= 0)
        return {};
    const float fh = static_cast<float> (stripHeight / frames);
    return { 0, static_cast<int> (static_cast<float> (index) * fh), stripWidth, static_cast<int> (fh) };
}

juce::Array<juce::Image> cutFrames (const juce::Image& strip, int frames)
{
    juce::Array<juce::Image> result;
    for (int i = 0; i < frames; ++i)
        result.add (strip.isValid()
                        ? strip.getClippedImage (frameBounds (strip.getWidth(), strip.getHeight(), frames, i))
                        : juce::Image());
    return result;
}

//==============================================================================
namespace
{
// Holds every decoded image for the life of the module, so a picture is decoded once
// per process however often editors open and close (the image cache alone lets go of
// images nobody holds after a few seconds).
//
// A picture is stored as one or more PNG bands (PngBands). Decoding it means decoding
// each of its bands into its rows of one image; any thread may take the next band of any
// picture, so the bands of one tall strip decode on several threads at once. Asking for
// a picture decodes its remaining bands on the asking thread, then waits for those still
// decoding elsewhere. Queued pictures are decoded by a few threads of the store's own,
// which end when the queues are empty.
class DecodedImages : private juce::DeletedAtShutdown
{
public:
    DecodedImages() = default;
    ~DecodedImages() override
    {
        {
            const std::lock_guard<std::mutex> lock (queueLock);
            stopping = true;
        }
        queueChanged.notify_all();
        for (auto& w : workers)
            w.thread.join();
        workers.clear();
        clearSingletonInstance();
    }

    juce::Image get (ImageId id)
    {
        auto& slot = slotOf (id);
        if (!slot.decoded.load (std::memory_order_acquire))
        {
            while (decodeOneBand (id))
            {
            }
            waitUntilDecoded (slot);
        }
        // Known to the image cache too, so a lookup of the embedded data there finds the
        // whole picture. The cache's housekeeping timer belongs to the message thread.
        if (!slot.cached && slot.image.isValid() && juce::MessageManager::existsAndIsCurrentThread())
        {
            juce::ImageCache::addImageToCache (slot.image, cacheKeyOf (id));
            slot.cached = true;
        }
        return slot.image;
    }

    // Decodes the images not yet decoded on up to `threads` threads and returns when all
    // are done.
    void decode (std::vector<ImageId> order, int threads)
    {
        sortLargestFirst (order);
        auto work = [this, &order]
        {
            for (auto id : order)
                while (decodeOneBand (id))
                {
                }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < juce::jmax (1, threads); ++t)
            pool.emplace_back (work);
        work();
        for (auto& t : pool)
            t.join();
        for (auto id : order)
            waitUntilDecoded (slotOf (id));
    }

    // Queues the images not yet decoded, in this order, and makes sure the store's threads
    // are running. Returns at once. Images wanted soon are taken before those queued for
    // the background, which also wait while a hold lasts.
    void queueImages (const std::vector<ImageId>& ids, bool soon)
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        if (stopping)
            return;
        const int urgency = soon ? queuedSoon : queuedInBackground;
        for (auto id : ids)
        {
            auto& slot = slotOf (id);
            if (!slot.decoded.load() && slot.queuedAs < urgency)
            {
                slot.queuedAs = urgency;
                (soon ? soonQueue : backgroundQueue).push_back (id);
            }
        }
        joinFinishedWorkers();
        while ((!soonQueue.empty() || !backgroundQueue.empty()) && running < maximumWorkers())
        {
            ++running;
            auto finished = std::make_shared<std::atomic<bool>> (false);
            workers.push_back ({ std::thread ([this, finished] { workerLoop (*finished); }), finished });
        }
    }

    void holdBackground (std::chrono::milliseconds longest)
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        holdUntil = std::max (holdUntil, std::chrono::steady_clock::now() + longest);
    }

    void resumeBackground()
    {
        {
            const std::lock_guard<std::mutex> lock (queueLock);
            holdUntil = std::chrono::steady_clock::time_point();
        }
        queueChanged.notify_all();
    }

    bool isDecoded (ImageId id) noexcept { return slotOf (id).decoded.load(); }

    int count()
    {
        int n = 0;
        for (auto& slot : slots)
            n += slot.decoded.load (std::memory_order_acquire) && slot.image.isValid() ? 1 : 0;
        return n;
    }

    size_t bytes()
    {
        size_t total = 0;
        for (auto& slot : slots)
            if (slot.decoded.load (std::memory_order_acquire) && slot.image.isValid())
            {
                const juce::Image::BitmapData pixels (slot.image, juce::Image::BitmapData::readOnly);
                total += static_cast<size_t> (pixels.lineStride) * static_cast<size_t> (slot.image.getHeight());
            }
        return total;
    }

    JUCE_DECLARE_SINGLETON (DecodedImages, false)

private:
    struct Slot
    {
        std::mutex lock; // held while the picture's bands are found and its image allocated
        bool prepared = false;
        std::unique_ptr<PngBands> bands;
        juce::Image image; // set once prepared; read by others only once decoded
        PixelTarget target;
        std::atomic<int> nextBand { 0 };  // the next band a thread may take
        std::atomic<int> bandsLeft { 0 }; // bands not yet decoded
        std::atomic<bool> failed { false };
        std::atomic<bool> decoded { false }; // every band done (or the picture failed)
        int queuedAs = notQueued;            // under the queue lock
        bool cached = false;                 // message thread only
    };

    static constexpr int notQueued = 0;
    static constexpr int queuedInBackground = 1;
    static constexpr int queuedSoon = 2;

    Slot& slotOf (ImageId id) noexcept { return slots[static_cast<size_t> (id)]; }

    static juce::int64 cacheKeyOf (ImageId id)
    {
        // The key juce::ImageCache::getFromMemory files embedded data under.
        return static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (imageResource (id).data));
    }

    static int maximumWorkers()
    {
        // Enough to spread the tall strips, while leaving the host's threads room.
        return juce::jlimit (1, 8, static_cast<int> (std::thread::hardware_concurrency()) - 1);
    }

    static void sortLargestFirst (std::vector<ImageId>& ids)
    {
        std::stable_sort (ids.begin(), ids.end(),
                          [] (ImageId a, ImageId b)
                          {
                              const auto& ra = imageResource (a);
                              const auto& rb = imageResource (b);
                              return static_cast<long> (ra.width) * ra.height >
                                     static_cast<long> (rb.width) * rb.height;
                          });
    }

    // Finds the picture's bands and allocates its image, once. False when there is nothing
    // left to take: the picture is decoded, or its data is broken (it then stays empty).
    bool prepare (ImageId id, Slot& slot)
    {
        const std::lock_guard<std::mutex> lock (slot.lock);
        if (slot.prepared)
            return !slot.decoded.load();
        slot.prepared = true;
        const auto& r = imageResource (id);
        slot.bands =
            std::make_unique<PngBands> (r.data, static_cast<size_t> (juce::jmax (0, r.dataSize)), r.width, r.height);
        if (!slot.bands->isValid())
        {
            jassertfalse; // the embedded data does not hold this picture at its catalogue size
            markDecoded (slot);
            return false;
        }
        slot.image = slot.bands->allocate();
        slot.target = pixelTargetOf (slot.image);
        slot.bandsLeft.store (slot.bands->size());
        return true;
    }

    // Takes the picture's next band and decodes it; false when no band was left to take.
    bool decodeOneBand (ImageId id)
    {
        auto& slot = slotOf (id);
        if (slot.decoded.load (std::memory_order_acquire) || !prepare (id, slot))
            return false;
        const int band = slot.nextBand.fetch_add (1);
        if (band >= slot.bands->size())
            return false;
        if (!slot.bands->decode (band, slot.target))
            slot.failed.store (true);
        if (slot.bandsLeft.fetch_sub (1) == 1)
        {
            if (slot.failed.load())
            {
                jassertfalse; // a band of the embedded data does not decode
                slot.image = {};
            }
            markDecoded (slot);
        }
        return true;
    }

    void markDecoded (Slot& slot)
    {
        {
            const std::lock_guard<std::mutex> lock (decodedLock);
            slot.decoded.store (true, std::memory_order_release);
        }
        decodedChanged.notify_all();
    }

    void waitUntilDecoded (Slot& slot)
    {
        std::unique_lock<std::mutex> lock (decodedLock);
        decodedChanged.wait (lock, [&slot] { return slot.decoded.load (std::memory_order_acquire); });
    }

    // A store thread: takes bands of the first queued picture that has any left, until
    // the queues are empty or the store goes.
    void workerLoop (std::atomic<bool>& finished)
    {
        ImageId id = ImageId::none;
        std::deque<ImageId>* from = nullptr;
        while (takeWork (id, from))
            if (!decodeOneBand (id))
            {
                const std::lock_guard<std::mutex> lock (queueLock);
                if (!from->empty() && from->front() == id)
                    from->pop_front();
            }
        finished.store (true);
    }

    // The picture to take a band of next and the queue it heads; false when the thread is
    // to end. Waits while only held-back work is left.
    bool takeWork (ImageId& id, std::deque<ImageId>*& from)
    {
        std::unique_lock<std::mutex> lock (queueLock);
        for (;;)
        {
            if (!stopping && !soonQueue.empty())
                from = &soonQueue;
            else if (!stopping && !backgroundQueue.empty())
            {
                if (std::chrono::steady_clock::now() < holdUntil)
                {
                    queueChanged.wait_until (lock, holdUntil);
                    continue;
                }
                from = &backgroundQueue;
            }
            else
            {
                // Counted off under the lock that queues work, so whoever queues next
                // starts a thread rather than counting on this one.
                --running;
                return false;
            }
            id = from->front();
            return true;
        }
    }

    // Called with the queue lock held.
    void joinFinishedWorkers()
    {
        for (auto it = workers.begin(); it != workers.end();)
            if (it->finished->load())
            {
                it->thread.join();
                it = workers.erase (it);
            }
            else
                ++it;
    }

    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::array<Slot, imageCount> slots;
    std::mutex decodedLock;
    std::condition_variable decodedChanged;

    std::mutex queueLock; // guards everything below, and each slot's queuedAs
    std::condition_variable queueChanged;
    std::deque<ImageId> soonQueue;
    std::deque<ImageId> backgroundQueue;
    std::chrono::steady_clock::time_point holdUntil;
    std::vector<Worker> workers;
    int running = 0; // workers that have not yet left their loop
    bool stopping = false;
};

JUCE_IMPLEMENT_SINGLETON (DecodedImages)
} // namespace

juce::Image image (ImageId id)
{
    if (id == ImageId::none || id == ImageId::count)
        return {};
    return DecodedImages::getInstance()->get (id);
}

void decodeAllImages (int threads)
{
    std::vector<ImageId> all;
    for (const auto& r : allImages())
        all.push_back (r.id);
    DecodedImages::getInstance()->decode (std::move (all), threads);
}

void decodeImagesSoon (const std::vector<ImageId>& ids)
{
    DecodedImages::getInstance()->queueImages (ids, true);
}

void decodeImagesInBackground (const std::vector<ImageId>& ids)
{
    DecodedImages::getInstance()->queueImages (ids, false);
}

void holdBackgroundDecoding (std::chrono::milliseconds longest)
{
    DecodedImages::getInstance()->holdBackground (longest);
}

void resumeBackgroundDecoding()
{
    DecodedImages::getInstance()->resumeBackground();
}

bool isDecoded (ImageId id)
{
    if (id == ImageId::none || id == ImageId::count)
        return false;
    return DecodedImages::getInstance()->isDecoded (id);
}

int decodedImageCount()
{
    return DecodedImages::getInstance()->count();
}

size_t decodedImageBytes()
{
    return DecodedImages::getInstance()->bytes();
}

//==============================================================================
namespace
{
constexpr std::array<ImageId, 3> noPositions { ImageId::none, ImageId::none, ImageId::none };

const std::array<ButtonStyleArtwork, 18> buttonStyles { {
    { 2, ImageId::buttonShelfSwitch, ImageId::buttonShelfSwitchCb, ImageId::buttonShelfZeroOverlay, 2 },
    { 3, ImageId::buttonEffectSwitch, ImageId::buttonEffectSwitchCb, ImageId::none, 2 },
    { 5, ImageId::buttonBypass, ImageId::none, ImageId::none, 2 },
    { 6, ImageId::buttonPolarity, ImageId::none, ImageId::none, 2 },
    { 19, ImageId::buttonAbSwitch, ImageId::none, ImageId::none, 2 },
    { 20, ImageId::buttonAbCopy, ImageId::none, ImageId::none, 4 },
    { 21, ImageId::buttonSettings, ImageId::none, ImageId::none, 2 },
    { 25, ImageId::buttonPresetSave, ImageId::none, ImageId::none, 2 },
    { 26, ImageId::buttonPresetSaveAs, ImageId::none, ImageId::none, 2 },
    { 27, ImageId::buttonPresetPrevious, ImageId::none, ImageId::none, 2 },
    { 28, ImageId::buttonPresetNext, ImageId::none, ImageId::none, 2 },
    { 29, ImageId::buttonCorner, ImageId::none, ImageId::none, 2 },
    { 33, ImageId::buttonLink, ImageId::none, ImageId::none, 2 },
    { 46, ImageId::buttonExpandEffectsPage, ImageId::none, ImageId::none, 2 },
    { 47, ImageId::buttonExpandBar, ImageId::none, ImageId::none, 2 },
    { 48, ImageId::buttonRawInput, ImageId::none, ImageId::none, 2 },
    { 51, ImageId::buttonFlange, ImageId::none, ImageId::none, 2 },
    { 52, ImageId::buttonCenter, ImageId::none, ImageId::none, 2 },
} };

SliderStyleArtwork knob (int style, ImageId strip, int frames, ImageId zero = ImageId::none)
{
    return { style, 0, strip, frames, zero, PositionLayout::none, 0, noPositions, ImageId::none, ImageId::none };
}

SliderStyleArtwork positions (int style, PositionLayout layout, std::array<ImageId, 3> images, int count,
                              ImageId colourBlind = ImageId::none, ImageId inactive = ImageId::none)
{
    return { style, 1, ImageId::none, 0, ImageId::none, layout, count, images, colourBlind, inactive };
}

const std::vector<SliderStyleArtwork>& sliderStyles()
{
    static const std::vector<SliderStyleArtwork> styles {
        knob (2, ImageId::knobOutput, 151),
        knob (3, ImageId::knobInput, 151),
        knob (9, ImageId::knobSmall, 140, ImageId::knobSmallZeroMarker),
        knob (10, ImageId::knobLowShelfBias, 121),
        knob (11, ImageId::knobHighShelfBias, 121),
        // The delay speeds use the effect switches' window for each of their three rows.
        positions (14, PositionLayout::stacked,
                   { ImageId::buttonEffectSwitch, ImageId::buttonEffectSwitch, ImageId::buttonEffectSwitch }, 3,
                   ImageId::buttonEffectSwitchCb, ImageId::switchDelayIpsInactive),
        positions (18, PositionLayout::stacked, { ImageId::switchTapeOn, ImageId::switchTapeThru, ImageId::none }, 2),
        positions (19, PositionLayout::sideBySide, { ImageId::switchIps15, ImageId::switchIps30, ImageId::none }, 2),
        positions (20, PositionLayout::sideBySide,
                   { ImageId::switchFormula456, ImageId::switchFormula900, ImageId::none }, 2),
        knob (21, ImageId::leverShelfPosition, 2),
        knob (23, ImageId::knobLofi, 121),
        knob (24, ImageId::knobModulation, 121),
        knob (25, ImageId::knobDelay, 121),
        knob (26, ImageId::knobDelayBlend, 121),
        knob (27, ImageId::leverModulationMode, 2),
        { 28, 2, ImageId::switchStageFocus, 3, ImageId::none, PositionLayout::none, 0, noPositions, ImageId::none,
          ImageId::none },
        knob (29, ImageId::screwVu, 81),
    };
    return styles;
}
} // namespace

const ButtonStyleArtwork* buttonStyle (int style)
{
    for (const auto& s : buttonStyles)
        if (s.style == style)
            return &s;
    return nullptr;
}

const SliderStyleArtwork* sliderStyle (int style)
{
    for (const auto& s : sliderStyles())
        if (s.style == style)
            return &s;
    return nullptr;
}
} // namespace resources
