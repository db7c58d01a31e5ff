#pragma once

class PluginProcessor;

// Starts decoding the largest pictures a window shows as it opens before its parts are
// built, so the first open in a process waits about as long as the largest picture takes
// rather than for every picture in turn. Later opens find them decoded and cost nothing
// here. The reel set the tape formula does not name is left to the effects page, which
// decodes it in the background once the page stands. Message thread.
struct OpeningArtwork
{
    explicit OpeningArtwork (PluginProcessor& processor);
};
