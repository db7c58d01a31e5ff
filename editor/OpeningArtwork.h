#pragma once

#include "resources/ArtworkCatalogue.h"

#include <vector>

class PluginProcessor;

// Starts decoding every picture a window shows as it opens before its parts are built, on
// the artwork store's threads, the tall strips band by band on several threads at once:
// the parts then take their pictures as they are built, decoding what is left of a
// picture themselves rather than waiting, so the first open in a process costs about the
// decoding of all its pictures spread over the threads rather than each picture in turn.
// The reel set the tape formula does not name is queued behind them, for a formula
// change, and held back until the window is built. Later opens find everything decoded
// and cost nothing here. Message thread.
struct OpeningArtwork
{
    // The longest the other reels wait when no message loop runs to say the window is built.
    static constexpr int backgroundHoldMs = 1000;

    explicit OpeningArtwork (PluginProcessor& processor);

    // What a window opening on this processor shows, largest first: every picture but the
    // reel set the formula does not name, the colour-blind strips while the option is off
    // and the meter faces of the theme not chosen.
    static std::vector<resources::ImageId> shownAtOpening (PluginProcessor& processor);
};
