/*
 * Picks the pictures a window needs at once and queues them ahead of the rest. The settings and
 * the tape reels in use give a list of pictures to leave out, and the remaining catalogue is
 * decoded soon. The unused reels go to a background queue, which is held before anything is queued
 * and released from the message loop.
 */
#include "editor/OpeningArtwork.h"

#include "editor/SettingsOptions.h"
#include "pages/TapeFXAnimation.h"
#include "resources/Artwork.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace
{
using resources::ImageId;

bool contains (const std::vector<ImageId>& ids, ImageId id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// Serves both queues, so a reel left out of the opening list is exactly one that is queued in the
// background.
std::vector<ImageId> reelsNotShown (PluginProcessor& processor)
{
    std::vector<ImageId> ids;
    for (int set : { 0, 1 })
        if (!TapeFXAnimation::setShowsAtOpening (processor, set))
            for (auto id : TapeFXAnimation::reelImages (set))
                ids.push_back (id);
    return ids;
}
} // namespace

std::vector<ImageId> OpeningArtwork::shownAtOpening (PluginProcessor& processor)
{
    const auto ticks = SettingsOptions::ticksFor (processor);
    std::vector<ImageId> left;
    for (auto id : reelsNotShown (processor))
        left.push_back (id);
    if (!ticks.colourBlindMode)
        for (auto id : { ImageId::buttonShelfSwitchCb, ImageId::buttonEffectSwitchCb })
            left.push_back (id);
    if (ticks.meterTheme != 0)
        left.push_back (ImageId::mainUnlitModern);
    else
    {
        left.push_back (ImageId::mainUnlitClassic);
        left.push_back (ImageId::mainLitClassic);
    }

    // Starts from the whole catalogue, so a picture that no rule above names counts as shown.
    std::vector<ImageId> shown;
    for (const auto& r : resources::allImages())
        if (!contains (left, r.id))
            shown.push_back (r.id);
    // Orders by pixel count, not by either side: 100 x 2000 (200000) goes before 400 x 400
    // (160000). Equal areas keep their catalogue order.
    std::stable_sort (shown.begin(), shown.end(),
                      [] (ImageId a, ImageId b)
                      {
                          const auto& ra = resources::imageResource (a);
                          const auto& rb = resources::imageResource (b);
                          return static_cast<long> (ra.width) * ra.height > static_cast<long> (rb.width) * rb.height;
                      });
    return shown;
}

OpeningArtwork::OpeningArtwork (PluginProcessor& processor)
{
    // The reels not shown wait until the window is built, which it is when the message
    // loop next runs (or, where none runs, after a while), rather than taking cores from
    // the pictures the window shows on a busy machine.
    resources::holdBackgroundDecoding (std::chrono::milliseconds (backgroundHoldMs));
    resources::decodeImagesSoon (shownAtOpening (processor));
    resources::decodeImagesInBackground (reelsNotShown (processor));
    // Captures nothing, so it may run after this object has gone.
    juce::MessageManager::callAsync ([] { resources::resumeBackgroundDecoding(); });
}
