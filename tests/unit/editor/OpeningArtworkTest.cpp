/*
 * Checks the list of images chosen for an editor's opening against the tape formula, the
 * colour-blind option and the stored meter theme. Each case prepares a new processor, sets the
 * three inputs and asks for the list. It must leave out the variants that are not in view, contain
 * no image twice and run from the most pixels to the fewest.
 */
#include "editor/OpeningArtwork.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "resources/Artwork.h"
#include "tests/support/ColourBlindOptionGuard.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using resources::ImageId;

bool has (const std::vector<ImageId>& ids, ImageId id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

long pixelsOf (ImageId id)
{
    const auto& r = resources::imageResource (id);
    // Widened before the multiplication so that the product is formed as a long.
    return static_cast<long> (r.width) * r.height;
}

} // namespace

TEST (OpeningArtwork, QueuesWhatTheWindowShowsLargestFirstAndNothingItDoesNot)
{
    // Declared before the processors, so each of them starts on this folder and is gone before it
    // is removed.
    testsupport::ScopedDocumentsFolder documents;
    testsupport::ColourBlindOptionGuard restoreOption;

    struct Case
    {
        float formula;
        bool colourBlind;
        int storedTheme; // 1 "Modern", 2 "Classic "
    };
    const Case cases[] = { { 0.0f, false, 1 }, { 1.0f, false, 1 }, { 0.0f, true, 2 }, { 1.0f, true, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.formula) + (c.colourBlind ? " colour-blind" : "") + " theme " +
                      juce::String (c.storedTheme));
        testsupport::PreparedProcessor processor;
        testsupport::setHostParameter (*processor, ids::tapeFormula, c.formula);
        processor->setStateTreeValue (c.storedTheme, ids::meterTheme, ids::extraSection);
        // Set once the processor exists, because a new instance reads this option from its presets
        // and would overwrite it.
        globalColorblindMode.store (c.colourBlind ? 1.0f : 0.0f);

        const auto shown = OpeningArtwork::shownAtOpening (*processor);
        const bool set1 = c.formula == 1.0f;
        EXPECT_EQ (has (shown, ImageId::reelLeftBlue), !set1);
        EXPECT_EQ (has (shown, ImageId::reelRightSpoked), !set1);
        EXPECT_EQ (has (shown, ImageId::reelLeftCopper), set1);
        EXPECT_EQ (has (shown, ImageId::reelRightSlotted), set1);
        EXPECT_EQ (has (shown, ImageId::buttonShelfSwitchCb), c.colourBlind);
        EXPECT_EQ (has (shown, ImageId::buttonEffectSwitchCb), c.colourBlind);
        EXPECT_EQ (has (shown, ImageId::mainUnlitClassic), c.storedTheme == 2);
        EXPECT_EQ (has (shown, ImageId::mainLitClassic), c.storedTheme == 2);
        EXPECT_EQ (has (shown, ImageId::mainUnlitModern), c.storedTheme != 2);

        // Everything else is there, once, the largest first.
        const int notShown = 2 + (c.colourBlind ? 0 : 2) + (c.storedTheme == 2 ? 1 : 2);
        // In the first case 2 reels, 2 colour-blind images and 2 classic images are missing, so 6.
        // In the third it is 2 + 0 + 1 = 3.
        EXPECT_EQ (static_cast<int> (shown.size()), resources::imageCount - notShown);
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_GE (pixelsOf (shown[i - 1]), pixelsOf (shown[i])) << i;
        auto sorted = shown;
        std::sort (sorted.begin(), sorted.end());
        // Sorting a copy puts equal ids side by side, so finding no equal neighbours means there
        // are no duplicates.
        EXPECT_EQ (std::adjacent_find (sorted.begin(), sorted.end()), sorted.end());
    }
}
