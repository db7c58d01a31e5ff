/*
 * Checks the picture catalogue against hand-written expectations: sizes, frame counts, brightness,
 * style tables and the way the pictures are stored. Most tests take an ImageId through
 * resources::imageResource for its catalogue entry, resources::image for the decoded strip and
 * resources::cutFrames for its frames, then measure or compare pixels with the helpers light and
 * samePixels. The storage test goes round that path by finding the PNG files in the raw bytes and
 * decoding them one at a time with JUCE. The tests share the decoded pictures behind
 * resources::image but pass no results to one another, so they need no particular order.
 */
#include "resources/Artwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace
{
using resources::ImageId;

// One expected catalogue row. Width and height describe the whole strip, with its frames stacked
// downwards, so one frame is height / frames rows tall: knobOutput has 24311 / 151 = 161 rows per
// frame.
struct Binding
{
    ImageId id;
    int width;
    int height;
    int frames;
};

// The sizes and frame counts the look-and-feels and pages are laid out for, written out
// here independently of the catalogue, so a slip in either shows.
const Binding bindings[] = {
    // Button styles (frame 0 off, frame 1 on)
    { ImageId::buttonShelfSwitch, 120, 70, 2 },
    { ImageId::buttonShelfSwitchCb, 120, 70, 2 },
    { ImageId::buttonShelfZeroOverlay, 120, 35, 1 },
    { ImageId::buttonEffectSwitch, 200, 70, 2 },
    { ImageId::buttonEffectSwitchCb, 200, 70, 2 },
    { ImageId::buttonBypass, 60, 76, 2 },
    { ImageId::buttonPolarity, 58, 76, 2 },
    { ImageId::buttonAbSwitch, 96, 76, 2 },
    { ImageId::buttonAbCopy, 64, 152, 4 },
    { ImageId::buttonSettings, 46, 76, 2 },
    { ImageId::buttonPresetSave, 70, 76, 2 },
    { ImageId::buttonPresetSaveAs, 70, 76, 2 },
    { ImageId::buttonPresetPrevious, 22, 76, 2 },
    { ImageId::buttonPresetNext, 22, 76, 2 },
    { ImageId::buttonCorner, 50, 48, 2 },
    { ImageId::buttonLink, 66, 80, 2 },
    { ImageId::buttonExpandEffectsPage, 33, 52, 2 },
    { ImageId::buttonExpandBar, 33, 52, 2 },
    { ImageId::buttonRawInput, 50, 70, 2 },
    { ImageId::buttonFlange, 102, 204, 2 },
    { ImageId::buttonCenter, 58, 76, 2 },
    // Slider styles
    { ImageId::knobOutput, 160, 24311, 151 },
    { ImageId::knobInput, 160, 24311, 151 },
    { ImageId::knobSmall, 34, 4760, 140 },
    { ImageId::knobSmallZeroMarker, 34, 34, 1 },
    { ImageId::knobLowShelfBias, 93, 11011, 121 },
    { ImageId::knobHighShelfBias, 92, 10890, 121 },
    { ImageId::switchDelayIpsInactive, 200, 35, 1 },
    { ImageId::switchTapeOn, 118, 186, 2 },
    { ImageId::switchTapeThru, 118, 186, 2 },
    { ImageId::switchIps15, 101, 202, 2 },
    { ImageId::switchIps30, 102, 202, 2 },
    { ImageId::switchFormula456, 101, 202, 2 },
    { ImageId::switchFormula900, 102, 202, 2 },
    { ImageId::leverShelfPosition, 29, 72, 2 },
    { ImageId::knobLofi, 91, 10890, 121 },
    { ImageId::knobModulation, 90, 10890, 121 },
    { ImageId::knobDelay, 89, 10890, 121 },
    { ImageId::knobDelayBlend, 91, 10890, 121 },
    { ImageId::leverModulationMode, 28, 72, 2 },
    { ImageId::switchStageFocus, 58, 114, 3 },
    { ImageId::screwVu, 30, 2430, 81 },
    // Top-level content
    { ImageId::headerStrip, 1568, 50, 1 },
    { ImageId::footerStrip, 1568, 40, 1 },
    { ImageId::hissLed, 30, 13, 1 },
    { ImageId::aboutLogo, 512, 512, 1 },
    // Main page and VU meters
    { ImageId::mainBackground, 1568, 510, 1 },
    { ImageId::mainUnlitModern, 1568, 510, 1 },
    { ImageId::mainUnlitClassic, 1568, 510, 1 },
    { ImageId::mainLitClassic, 1568, 510, 1 },
    { ImageId::vuNeedleInput, 269, 17080, 140 },
    { ImageId::vuNeedleOutput, 269, 17080, 140 },
    { ImageId::vuActivityLeftGlow, 404, 203, 1 },
    { ImageId::vuActivityLeftLamp, 404, 203, 1 },
    { ImageId::vuActivityRightGlow, 403, 203, 1 },
    { ImageId::vuActivityRightLamp, 403, 203, 1 },
    { ImageId::vuLamp, 42, 42, 1 },
    { ImageId::vuOverloadLamp, 42, 42, 1 },
    // Tape-effects bar
    { ImageId::barBackground, 1568, 354, 1 },
    // Effects page and the tape machine
    { ImageId::deckBackground, 1568, 660, 1 },
    { ImageId::deckLitPower, 136, 75, 1 },
    { ImageId::deckLit30Ips, 99, 42, 1 },
    { ImageId::deckLitLoad, 91, 41, 1 },
    { ImageId::deckLitPre, 87, 37, 1 },
    { ImageId::deckLitPlay, 109, 37, 1 },
    { ImageId::deckLitRecord, 109, 37, 1 },
    { ImageId::deckLitStop, 94, 37, 1 },
    { ImageId::deckLitSync, 90, 42, 1 },
    { ImageId::reelLeftBlue, 604, 30780, 90 },
    { ImageId::reelLeftCopper, 604, 30780, 90 },
    { ImageId::reelRightSpoked, 605, 20520, 60 },
    { ImageId::reelRightSlotted, 605, 20520, 60 },
    { ImageId::capstan, 150, 18090, 90 },
    { ImageId::headBlock, 281, 265, 1 },
    { ImageId::deckEmpty, 1568, 660, 1 },
};

// Light given off by a region: brightness weighted by opacity, averaged over the region.
double light (const juce::Image& image)
{
    // Maps the pixels once for the whole loop; the image must be valid, since there are no pixels
    // to map behind a null one.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Weighting by alpha makes a fully transparent pixel count as dark whatever colour it
            // holds, so a region half opaque white and half transparent averages 0.5.
            const auto c = pixels.getPixelColour (x, y);
            sum += c.getFloatAlpha() * c.getPerceivedBrightness();
        }
    // Dividing by the area makes regions of different sizes comparable; the lower bound of 1 keeps
    // the divisor from being zero.
    return sum / juce::jmax (1, image.getWidth() * image.getHeight());
}

// Exact comparison that stops at the first differing pixel, so a single changed pixel makes two
// pictures different. Both images must be valid.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Equal bounds are needed before the loop, which uses a's width and height to index b as well.
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}
} // namespace

// Walks the table and holds each row against both the catalogue entry and the decoded picture, so
// a wrong entry and a wrong picture fail separately. An ASSERT that fails ends the whole test,
// leaving the later rows unchecked; an EXPECT lets them run.
TEST (Artwork, EveryImageDecodesAtItsBindingSizeWithItsFrames)
{
    std::set<ImageId> covered;
    for (const auto& b : bindings)
    {
        // Puts the picture's file name into each failure message from this pass of the loop, as
        // the checks below don't name it themselves.
        SCOPED_TRACE (resources::imageResource (b.id).fileName);
        // insert reports false in second when the id is already in the set, which catches a row
        // pasted twice.
        EXPECT_TRUE (covered.insert (b.id).second) << "listed twice";

        const auto& r = resources::imageResource (b.id);
        EXPECT_EQ (r.width, b.width);
        EXPECT_EQ (r.height, b.height);
        EXPECT_EQ (r.frames, b.frames);
        // Fatal, unlike the size checks above, because decoding below has nothing to work on
        // without bytes.
        ASSERT_NE (r.data, nullptr);
        ASSERT_GT (r.dataSize, 0);

        const auto image = resources::image (b.id);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), b.width);
        EXPECT_EQ (image.getHeight(), b.height);

        // The strip divides into whole frames, each of the strip's width.
        EXPECT_EQ (b.height % b.frames, 0);
        // The frame count comes from the table, not the catalogue. For buttonAbCopy, 152 rows in 4
        // frames must give four pictures of 64 x 38.
        const auto frames = resources::cutFrames (image, b.frames);
        ASSERT_EQ (frames.size(), b.frames);
        for (const auto& f : frames)
        {
            EXPECT_EQ (f.getWidth(), b.width);
            EXPECT_EQ (f.getHeight(), b.height / b.frames);
        }
    }
    // The set holds distinct ids, so a duplicate row can't make up for a missing one. A picture
    // added to the catalogue needs a row in bindings, or this count falls short.
    EXPECT_EQ (covered.size(), static_cast<size_t> (resources::imageCount)) << "an image without a binding";
}

TEST (Artwork, DecodedOncePerProcess)
{
    const auto a = resources::image (ImageId::buttonBypass);
    const auto b = resources::image (ImageId::buttonBypass);
    EXPECT_TRUE (a.isValid());
    // juce::Image is a handle to reference-counted pixel data, so equal pointers mean shared
    // storage, not merely equal pictures. Both handles are still alive here, which rules out a
    // freed address being used again.
    EXPECT_EQ (a.getPixelData(), b.getPixelData());
}

// Checks the frame arithmetic on plain numbers first, then on a real strip, and last on the empty
// inputs.
TEST (Artwork, FilmstripFrameIIsAtTruncIFrameHeight)
{
    // The inputs of frameBounds and the rectangle it must give, in strip coordinates.
    struct Case
    {
        int width, height, frames, index;
        juce::Rectangle<int> expected;
    };
    // The last frames end exactly at the strip's bottom: 150 * 161 + 161 = 24311 and 139 * 122 +
    // 122 = 17080. A count of zero must give an empty rectangle instead of dividing by it.
    const Case cases[] = {
        { 160, 24311, 151, 0, { 0, 0, 160, 161 } },
        { 160, 24311, 151, 75, { 0, 75 * 161, 160, 161 } },
        { 160, 24311, 151, 150, { 0, 150 * 161, 160, 161 } },
        { 269, 17080, 140, 139, { 0, 139 * 122, 269, 122 } },
        // A height that does not divide: fh = 100 div 3 = 33; the last row is never shown.
        { 10, 100, 3, 1, { 0, 33, 10, 33 } },
        { 10, 100, 3, 2, { 0, 66, 10, 33 } },
        { 10, 100, 0, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resources::frameBounds (c.width, c.height, c.frames, c.index), c.expected)
            << c.width << "x" << c.height << " / " << c.frames << " frame " << c.index;

    // Frames share the strip's pixels: frame i shows the strip's rows from trunc (i x fh).
    const auto strip = resources::image (ImageId::screwVu);
    // The strip has 2430 rows, so 81 frames are 30 rows each, which is the 30 used in the row sum
    // below.
    const auto frames = resources::cutFrames (strip, 81);
    ASSERT_EQ (frames.size(), 81);
    // Samples the first, middle and last frames at their top, middle and bottom rows, down the
    // centre column. The last sample, frame 80 row 29, is strip row 80 * 30 + 29 = 2429, the very
    // last one.
    for (int i : { 0, 40, 80 })
        for (int y : { 0, 15, 29 })
            EXPECT_EQ (frames[i].getPixelAt (15, y), strip.getPixelAt (15, i * 30 + y));

    // An empty strip gives empty frames; no frames from a count of zero.
    const auto empty = resources::cutFrames (juce::Image(), 4);
    // The requested count is kept even without pixels, so code that indexes by frame stays in
    // range and meets invalid images instead.
    ASSERT_EQ (empty.size(), 4);
    for (const auto& f : empty)
        EXPECT_FALSE (f.isValid());
    EXPECT_TRUE (resources::cutFrames (strip, 0).isEmpty());
}

TEST (Artwork, LitFramesAreBrighterThanUnlitOnes)
{
    // Switches tell on from off by brightness, not by colour alone: for each pair of
    // (unlit frame, lit frame) the lit one gives off clearly more light.
    struct Pair
    {
        // The strip both frames are cut from; a strip with several states can appear more than
        // once, as buttonAbCopy does with 0/1 and 2/3.
        ImageId id;
        int unlit, lit;
    };
    const Pair pairs[] = {
        { ImageId::buttonShelfSwitch, 0, 1 },  { ImageId::buttonShelfSwitchCb, 0, 1 },
        { ImageId::buttonEffectSwitch, 0, 1 }, { ImageId::buttonEffectSwitchCb, 0, 1 },
        { ImageId::buttonBypass, 0, 1 },       { ImageId::buttonPolarity, 0, 1 },
        { ImageId::buttonAbCopy, 0, 1 },       { ImageId::buttonAbCopy, 2, 3 },
        { ImageId::buttonSettings, 0, 1 },     { ImageId::buttonPresetSave, 0, 1 },
        { ImageId::buttonPresetSaveAs, 0, 1 }, { ImageId::buttonPresetPrevious, 0, 1 },
        { ImageId::buttonPresetNext, 0, 1 },   { ImageId::buttonCorner, 0, 1 },
        { ImageId::buttonLink, 0, 1 },         { ImageId::buttonExpandEffectsPage, 0, 1 },
        { ImageId::buttonExpandBar, 0, 1 },    { ImageId::buttonRawInput, 0, 1 },
        { ImageId::buttonFlange, 0, 1 },       { ImageId::buttonCenter, 0, 1 },
        { ImageId::switchTapeOn, 0, 1 },       { ImageId::switchTapeThru, 0, 1 },
        { ImageId::switchIps15, 0, 1 },        { ImageId::switchIps30, 0, 1 },
        { ImageId::switchFormula456, 0, 1 },   { ImageId::switchFormula900, 0, 1 },
    };
    for (const auto& p : pairs)
    {
        const auto& r = resources::imageResource (p.id);
        const auto frames = resources::cutFrames (resources::image (p.id), r.frames);
        // Guards the indexing below: lit is the higher index in each pair, so one check covers
        // both.
        ASSERT_GT (frames.size(), p.lit);
        const double off = light (frames[p.unlit]);
        const double on = light (frames[p.lit]);
        // The lit frame must beat the unlit one by 15 percent plus a small fixed step. With off at
        // 0.2, on must exceed 0.235; with off at 0, the ratio alone would accept any glimmer, and
        // the fixed step still demands more than 0.005.
        EXPECT_GT (on, off * 1.15 + 0.005) << r.fileName << " frames " << p.unlit << "/" << p.lit;
    }
}

TEST (Artwork, NeighbouringFramesOfEveryStripDiffer)
{
    // A test or a user can tell which frame is shown: no two neighbours are the same picture.
    for (const auto& r : resources::allImages())
    {
        // A single frame has no neighbour to compare, so its strip needn't be fetched at all.
        if (r.frames < 2)
            continue;
        const auto frames = resources::cutFrames (resources::image (r.id), r.frames);
        // Starts at 1 to pair each frame with the one before it. Frames further apart, including
        // the last and the first, may be alike without failing.
        for (int i = 1; i < frames.size(); ++i)
            EXPECT_FALSE (samePixels (frames[i - 1], frames[i])) << r.fileName << " frames " << i - 1 << " and " << i;
    }
}

// Looks styles up by number and checks three things: the pictures named, the frame counts against
// the catalogue, and a null result for numbers that have no style.
TEST (Artwork, StyleTablesGiveTheirStripsAndFrames)
{
    // What buttonStyle must return for one style number; ImageId::none stands for a picture the
    // style doesn't have.
    struct ButtonCase
    {
        int style;
        ImageId strip, colourBlind, zero;
        int frames;
    };
    const ButtonCase buttons[] = {
        { 2, ImageId::buttonShelfSwitch, ImageId::buttonShelfSwitchCb, ImageId::buttonShelfZeroOverlay, 2 },
        { 3, ImageId::buttonEffectSwitch, ImageId::buttonEffectSwitchCb, ImageId::none, 2 },
        { 20, ImageId::buttonAbCopy, ImageId::none, ImageId::none, 4 },
        { 29, ImageId::buttonCorner, ImageId::none, ImageId::none, 2 },
        { 52, ImageId::buttonCenter, ImageId::none, ImageId::none, 2 },
    };
    for (const auto& c : buttons)
    {
        const auto* s = resources::buttonStyle (c.style);
        // The result is a pointer that can be null, so this must stop the test before the fields
        // are read.
        ASSERT_NE (s, nullptr) << c.style;
        EXPECT_EQ (s->strip, c.strip);
        EXPECT_EQ (s->colourBlindStrip, c.colourBlind);
        EXPECT_EQ (s->zeroOverlay, c.zero);
        EXPECT_EQ (s->frames, c.frames);
        // The frame count is held in both the style table and the catalogue; this keeps the two in
        // step, so that a strip is cut into the frames its style expects.
        EXPECT_EQ (resources::imageResource (s->strip).frames, c.frames);
    }
    // Numbers in the gaps between styles, next to them, below zero and far above them must all
    // give null rather than a neighbouring style.
    for (int style : { 0, 1, 4, 7, 18, 22, 30, 49, 50, 53, -1, 1000 })
        EXPECT_EQ (resources::buttonStyle (style), nullptr) << style;
    for (int style : { 2, 3, 5, 6, 19, 20, 21, 25, 26, 27, 28, 29, 33, 46, 47, 48, 51, 52 })
        EXPECT_NE (resources::buttonStyle (style), nullptr) << style;

    // Slider styles: filmstrip knobs and the position switches.
    for (int style : { 2, 3, 9, 10, 11, 21, 23, 24, 25, 26, 27, 28, 29 })
    {
        const auto* s = resources::sliderStyle (style);
        ASSERT_NE (s, nullptr) << style;
        // Filmstrip styles show one frame of a single strip, so they carry no position layout; the
        // position switches further down do.
        EXPECT_EQ (s->layout, resources::PositionLayout::none);
        EXPECT_EQ (resources::imageResource (s->filmstrip).frames, s->frames) << style;
    }
    // Styles 9 and 28 can be dereferenced directly because the loop above has already stopped the
    // test if either was null.
    EXPECT_EQ (resources::sliderStyle (9)->zeroMarker, ImageId::knobSmallZeroMarker);
    EXPECT_EQ (resources::sliderStyle (28)->variant, 2);

    const auto* delaySpeeds = resources::sliderStyle (14);
    ASSERT_NE (delaySpeeds, nullptr);
    EXPECT_EQ (delaySpeeds->positions, 3);
    EXPECT_EQ (delaySpeeds->layout, resources::PositionLayout::stacked);
    // With three positions, index 2 is the last one.
    EXPECT_EQ (delaySpeeds->positionImages[2], ImageId::buttonEffectSwitch);
    EXPECT_EQ (delaySpeeds->colourBlindPositionImage, ImageId::buttonEffectSwitchCb);
    EXPECT_EQ (delaySpeeds->inactiveImage, ImageId::switchDelayIpsInactive);
    EXPECT_EQ (resources::sliderStyle (18)->layout, resources::PositionLayout::stacked);
    EXPECT_EQ (resources::sliderStyle (19)->layout, resources::PositionLayout::sideBySide);
    // Styles 19 and 20 must not show the same picture for their first position.
    EXPECT_NE (resources::sliderStyle (19)->positionImages[0], resources::sliderStyle (20)->positionImages[0]);
    for (int style : { 0, 1, 12, 13, 15, 22, 30, -3 })
        EXPECT_EQ (resources::sliderStyle (style), nullptr) << style;
}

namespace
{
// Where the PNG files of a stored picture start, found by their signature alone, without
// the loader's own walk through their chunks.
std::vector<size_t> fileStarts (const resources::ImageResource& r)
{
    // Written as single characters, so the array has no terminating zero and sizeof is exactly the
    // 8 bytes to compare.
    static const char signature[] = { '\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n' };
    std::vector<size_t> starts;
    const auto size = static_cast<size_t> (r.dataSize);
    // Adding to at, rather than subtracting from size, avoids unsigned wrap-around: data shorter
    // than 8 bytes gives no passes and an empty result.
    for (size_t at = 0; at + sizeof (signature) <= size; ++at)
        if (std::memcmp (r.data + at, signature, sizeof (signature)) == 0)
            starts.push_back (at);
    return starts;
}
} // namespace

TEST (Artwork, TallStripsAreStoredInBandsThatDecodeIntoTheirRows)
{
    // The strips the first open waits for are split, so their bands decode on several
    // threads; every stored picture, split or not, is its files' pictures stacked, each
    // decoded here by JUCE's own PNG loader.
    for (auto id : { ImageId::reelLeftBlue, ImageId::reelRightSlotted, ImageId::knobOutput, ImageId::vuNeedleInput,
                     ImageId::capstan })
        EXPECT_GT (fileStarts (resources::imageResource (id)).size(), 2u) << resources::imageResource (id).fileName;

    // Runs over the whole catalogue, so a picture stored as one file is checked as a single band
    // covering all its rows.
    for (const auto& r : resources::allImages())
    {
        SCOPED_TRACE (r.fileName);
        const auto starts = fileStarts (r);
        ASSERT_FALSE (starts.empty());
        // The first file must begin at byte 0, so no stray bytes come before it.
        EXPECT_EQ (starts.front(), 0u);
        const auto stored = resources::image (r.id);
        ASSERT_TRUE (stored.isValid());
        const juce::Image::BitmapData storedPixels (stored, juce::Image::BitmapData::readOnly);

        int top = 0;
        for (size_t f = 0; f < starts.size(); ++f)
        {
            // A file runs up to the start of the next one, and the last runs to the end of the
            // data. Starts of 0 and 5000 in 9000 bytes give the ranges 0 to 5000 and 5000 to 9000.
            const auto end = f + 1 < starts.size() ? starts[f + 1] : static_cast<size_t> (r.dataSize);
            const auto band = juce::ImageFileFormat::loadFrom (r.data + starts[f], end - starts[f]);
            ASSERT_TRUE (band.isValid()) << "band " << f;
            ASSERT_EQ (band.getWidth(), r.width);
            // Rows are compared as raw bytes below, which only makes sense when both images lay
            // out their pixels in the same format.
            ASSERT_EQ (band.getFormat(), stored.getFormat());
            // Checked before the rows are read, so top + y stays below the catalogued height.
            ASSERT_LE (top + band.getHeight(), r.height);
            const juce::Image::BitmapData bandPixels (band, juce::Image::BitmapData::readOnly);
            // Counts the pixel bytes only, not the line stride, so any padding at the end of a row
            // is left out of the comparison.
            const auto rowBytes = static_cast<size_t> (r.width * bandPixels.pixelStride);
            // Differing rows are counted and reported once per band, instead of one failure for
            // each row.
            int rowsDiffering = 0;
            for (int y = 0; y < band.getHeight(); ++y)
                rowsDiffering +=
                    std::memcmp (bandPixels.getLinePointer (y), storedPixels.getLinePointer (top + y), rowBytes) != 0
                        ? 1
                        : 0;
            EXPECT_EQ (rowsDiffering, 0) << "band " << f << " from row " << top;
            top += band.getHeight();
        }
        // The bands must fill the strip exactly; a missing last band would pass each row check and
        // show only here.
        EXPECT_EQ (top, r.height);
    }
}

TEST (Artwork, ThreadsAskingForOnePictureAtOnceShareOneDecodedImage)
{
    // The copper reel is shown only after a formula change, so it is likely still to be
    // decoded here: several threads ask at once, and each gets the same whole picture.
    constexpr int askers = 6;
    // Sized before the threads start, so each writes its own element and the vector never
    // reallocates under them; no lock is needed.
    std::vector<juce::Image> got (askers);
    {
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it while the threads run; got
        // is captured by reference and outlives them.
        for (int t = 0; t < askers; ++t)
            threads.emplace_back ([&got, t]
                                  { got[static_cast<size_t> (t)] = resources::image (ImageId::reelLeftCopper); });
        // Joining makes the writes to got visible here, and a std::thread destroyed while still
        // joinable would end the process.
        for (auto& t : threads)
            t.join();
    }
    const auto& r = resources::imageResource (ImageId::reelLeftCopper);
    // Comes before the pointer comparison, since null images would all compare equal and pass it.
    ASSERT_TRUE (got[0].isValid());
    EXPECT_EQ (got[0].getWidth(), r.width);
    EXPECT_EQ (got[0].getHeight(), r.height);
    for (const auto& image : got)
        EXPECT_EQ (image.getPixelData(), got[0].getPixelData());
    EXPECT_TRUE (resources::isDecoded (ImageId::reelLeftCopper));

    // A picture queued for the store's threads is whole when asked for, however far its
    // decoding had got.
    resources::decodeImagesInBackground ({ ImageId::reelRightSpoked, ImageId::knobInput });
    // Asked for straight after queuing, so the decoding may be waiting, under way or finished; the
    // result must be the whole picture in each case.
    const auto reel = resources::image (ImageId::reelRightSpoked);
    const auto& rr = resources::imageResource (ImageId::reelRightSpoked);
    EXPECT_EQ (reel.getHeight(), rr.height);
    const auto frames = resources::cutFrames (reel, rr.frames);
    ASSERT_EQ (frames.size(), rr.frames);
    // The last of the 60 frames covers rows 20178 to 20519, the end of the strip; rows left
    // transparent or black would give a light of 0.
    EXPECT_GT (light (frames.getLast()), 0.0); // the bottom band is in place too
}
