#include "resources/Artwork.h"

#include "R573Artwork.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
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
class DecodedImages : private juce::DeletedAtShutdown
{
public:
    DecodedImages() = default;
    ~DecodedImages() override
    {
        {
            const std::lock_guard<std::mutex> lock (backgroundLock);
            for (auto& b : background)
                b.thread.join();
            background.clear();
        }
        clearSingletonInstance();
    }

    juce::Image get (ImageId id)
    {
        auto& slot = slots[static_cast<size_t> (id)];
        const std::lock_guard<std::mutex> lock (slot.lock);
        if (!slot.decoded.load())
        {
            const auto& r = imageResource (id);
            slot.image = juce::ImageCache::getFromMemory (r.data, r.dataSize);
            slot.decoded.store (true);
        }
        return slot.image;
    }

    // Decodes the images not yet decoded on up to `threads` threads and returns when all
    // are done.
    void decode (std::vector<ImageId> order, int threads)
    {
        // Largest first, so the threads finish together. Workers decode into their slots;
        // the image cache is told about each picture here, on the calling thread, because
        // its housekeeping timer is not meant to be started from several threads at once.
        std::stable_sort (order.begin(), order.end(),
                          [] (ImageId a, ImageId b)
                          {
                              const auto& ra = imageResource (a);
                              const auto& rb = imageResource (b);
                              return static_cast<long> (ra.width) * ra.height >
                                     static_cast<long> (rb.width) * rb.height;
                          });

        std::vector<char> fresh (order.size(), 0);
        std::atomic<size_t> next { 0 };
        auto worker = [&]
        {
            for (size_t i = next++; i < order.size(); i = next++)
                fresh[i] = decodeSlot (order[i]) ? 1 : 0;
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < juce::jmin (juce::jmax (1, threads), static_cast<int> (order.size())); ++t)
            pool.emplace_back (worker);
        worker();
        for (auto& t : pool)
            t.join();

        for (size_t i = 0; i < order.size(); ++i)
            if (fresh[i] != 0)
            {
                const auto& r = imageResource (order[i]);
                const auto& slot = slots[static_cast<size_t> (order[i])];
                juce::ImageCache::addImageToCache (
                    slot.image, static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (r.data)));
            }
    }

    // Starts one thread per image not yet decoded and returns at once. get() of such an
    // image waits only for the rest of its decoding. The threads are joined before the
    // store goes, and finished ones at the next call.
    void decodeInBackground (const std::vector<ImageId>& ids)
    {
        const std::lock_guard<std::mutex> lock (backgroundLock);
        joinFinished();
        for (auto id : ids)
        {
            auto& slot = slots[static_cast<size_t> (id)];
            bool expected = false;
            if (slot.decoded.load() || !slot.queued.compare_exchange_strong (expected, true))
                continue;
            auto finished = std::make_shared<std::atomic<bool>> (false);
            background.push_back ({ std::thread (
                                        [this, id, finished]
                                        {
                                            decodeSlot (id);
                                            finished->store (true);
                                        }),
                                    finished });
        }
    }

    bool isDecoded (ImageId id) const noexcept { return slots[static_cast<size_t> (id)].decoded.load(); }

    int count()
    {
        int n = 0;
        for (auto& slot : slots)
        {
            const std::lock_guard<std::mutex> lock (slot.lock);
            n += slot.image.isValid() ? 1 : 0;
        }
        return n;
    }

    size_t bytes()
    {
        size_t total = 0;
        for (auto& slot : slots)
        {
            const std::lock_guard<std::mutex> lock (slot.lock);
            if (slot.image.isValid())
            {
                const juce::Image::BitmapData pixels (slot.image, juce::Image::BitmapData::readOnly);
                total += static_cast<size_t> (pixels.lineStride) * static_cast<size_t> (slot.image.getHeight());
            }
        }
        return total;
    }

    JUCE_DECLARE_SINGLETON (DecodedImages, false)

private:
    struct Slot
    {
        std::mutex lock;
        juce::Image image;
        std::atomic<bool> decoded { false };
        std::atomic<bool> queued { false }; // a background thread has it
    };

    // Decodes one image unless it is decoded already; true when this call decoded it.
    bool decodeSlot (ImageId id)
    {
        auto& slot = slots[static_cast<size_t> (id)];
        const std::lock_guard<std::mutex> lock (slot.lock);
        if (slot.decoded.load())
            return false;
        const auto& r = imageResource (id);
        slot.image = juce::ImageFileFormat::loadFrom (r.data, static_cast<size_t> (r.dataSize));
        slot.decoded.store (true);
        return true;
    }

    void joinFinished()
    {
        for (auto it = background.begin(); it != background.end();)
            if (it->finished->load())
            {
                it->thread.join();
                it = background.erase (it);
            }
            else
                ++it;
    }

    struct BackgroundDecode
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::array<Slot, imageCount> slots;
    std::mutex backgroundLock;
    std::vector<BackgroundDecode> background;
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

void decodeImagesInBackground (const std::vector<ImageId>& ids)
{
    DecodedImages::getInstance()->decodeInBackground (ids);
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
