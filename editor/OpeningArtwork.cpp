#include "editor/OpeningArtwork.h"

#include "pages/TapeFXAnimation.h"
#include "resources/Artwork.h"

OpeningArtwork::OpeningArtwork (PluginProcessor& processor)
{
    // The reel strips the effects page shows take far longer to decode than all the other
    // pictures of the window together: they start on threads of their own while the window's
    // parts are built (and decode their smaller pictures) here, and the page waits only for
    // what is left of them.
    for (int set : { 0, 1 })
        if (TapeFXAnimation::setShowsAtOpening (processor, set))
            resources::decodeImagesInBackground (TapeFXAnimation::reelImages (set));
}
