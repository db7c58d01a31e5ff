/*
 * Checks the about window from outside: the text it offers, where its parts lie at three sizes,
 * and the pixels it paints. The text test ends in a line naming the plug-in format, so it takes
 * its processor from vst3Processor; the layout and paint tests build a plain one. In each test
 * with a window, the documents folder comes first, then the processor, then the window that refers
 * to it, so they are destroyed in the reverse order. The date test needs none of these, since
 * tidyBuildDate is static.
 */
#include "editor/VersionWindowGui.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace
{
// A processor as the VST3 client makes it, so the format name reads as a host shows it.
std::unique_ptr<PluginProcessor> vst3Processor()
{
    // JUCE's processor constructor reads this type, so it must be set before the processor is
    // made. It goes back to undefined afterwards, or a processor built later on this thread would
    // also report itself as VST3.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}
} // namespace

TEST (VersionWindowGui, TextNamesProductVersionBuildDateYearFormatAndSystem)
{
    ScopedDocumentsFolder docs;
    auto processor = vst3Processor();
    VersionWindowGui about (*processor);

    EXPECT_EQ (about.getWidth(), 500);
    EXPECT_EQ (about.getHeight(), 250);
    EXPECT_EQ (about.getVersion(), "1.2.5");
    EXPECT_EQ (about.getBuildDate(), VersionWindowGui::tidyBuildDate (__DATE__));
    EXPECT_EQ (about.getYear(), juce::String (__DATE__).getLastCharacters (4));

    const auto lines = juce::StringArray::fromLines (about.getAboutText());
    ASSERT_EQ (lines.size(), 7);
    EXPECT_EQ (lines[0], "R573 KSV Tape v1.2.5");
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "Build date: " + about.getBuildDate());
    EXPECT_TRUE (lines[4].contains (about.getYear()));
    EXPECT_TRUE (lines[4].contains ("Quorvane"));
    EXPECT_EQ (lines[6], "VST3 plug-in for Linux");
}

TEST (VersionWindowGui, BuildDateInTheCompilersFormWithSingleBlanks)
{
    EXPECT_EQ (VersionWindowGui::tidyBuildDate ("Dec 28 2026"), "Dec 28 2026");
    // The compiler pads a day below 10 with a blank, which leaves two blanks in a row; only one
    // may remain.
    EXPECT_EQ (VersionWindowGui::tidyBuildDate ("Jan  5 2027"), "Jan 5 2027");
}

TEST (VersionWindowGui, LinkToTheMakersSiteAlongTheBottomAtEverySize)
{
    ScopedDocumentsFolder docs;
    PluginProcessor processor;
    VersionWindowGui about (processor);
    auto& link = about.getLink();
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.getParentComponent(), &about);
    EXPECT_EQ (link.getButtonText(), VersionWindowGui::siteText);
    EXPECT_EQ (link.getURL().toString (false), VersionWindowGui::siteUrl);
    EXPECT_EQ (link.getTooltip(), VersionWindowGui::siteUrl);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> link, text;
        juce::Rectangle<float> logo;
    };
    // The numbers follow from the sizes: the logo is 0.3 of the width and centred in the height,
    // (255 - 117.6) / 2 = 68.7, while the text strip is 0.8 of the height, 0.8 x 255 = 204, set
    // against the right edge, 392 - 204 = 188.
    const Case cases[] = {
        { 500, 250, { 100, 229, 300, 17 }, { 300, 0, 200, 250 }, { 25.0f, 50.0f, 150.0f, 150.0f } },
        { 392, 255, { 79, 234, 235, 17 }, { 188, 0, 204, 255 }, { 19.6f, 68.7f, 117.6f, 117.6f } },
        { 1000, 500, { 200, 458, 600, 35 }, { 600, 0, 400, 500 }, { 50.0f, 100.0f, 300.0f, 300.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        about.setSize (c.w, c.h);
        EXPECT_EQ (link.getBounds(), c.link);
        EXPECT_EQ (about.getTextArea(), c.text);
        const auto logo = about.getLogoArea();
        EXPECT_NEAR (logo.getX(), c.logo.getX(), 0.01f);
        EXPECT_NEAR (logo.getY(), c.logo.getY(), 0.01f);
        EXPECT_NEAR (logo.getWidth(), c.logo.getWidth(), 0.01f);
    }
}

// Painted: a dark panel with rounded corners, the logo at the left, white text at the right.
TEST (VersionWindowGui, PaintsThePanelTheLogoAndTheText)
{
    ScopedDocumentsFolder docs;
    PluginProcessor processor;
    VersionWindowGui about (processor);

    for (const auto& size : { juce::Point<int> (500, 250), juce::Point<int> (392, 255), juce::Point<int> (1000, 500) })
    {
        SCOPED_TRACE (size.toString());
        const auto image = paintComponent (about, size.x, size.y);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        // The corner stays clear, the panel is black at 80 %.
        EXPECT_EQ (pixels.getPixelColour (0, 0).getAlpha(), 0);
        // At 500 x 250 this is pixel (250, 12), between the logo's right edge at 175 and the text
        // strip at 300.
        const auto panel = pixels.getPixelColour (size.x / 2, size.y / 20);
        EXPECT_NEAR (panel.getFloatAlpha(), 0.8f, 0.02f);
        EXPECT_LT (panel.getPerceivedBrightness(), 0.05f);

        EXPECT_GT (brightness (image, about.getLogoArea().toNearestInt()), 0.15f);
        // Text lights the strip at the right, and not the panel between logo and strip.
        const auto text = about.getTextArea().withTrimmedBottom (size.y / 8);
        EXPECT_GT (brightness (image, text), 0.02f);
        const int gapLeft = juce::roundToInt (about.getLogoArea().getRight()) + 2;
        // At 500 x 250 the gap runs from x = 177 for 121 columns, two pixels clear of logo and
        // strip, so smoothed edges do not count. It ends at row 150, well above the link at 229.
        const juce::Rectangle<int> gap (gapLeft, size.y / 10, juce::jmax (1, text.getX() - gapLeft - 2), size.y / 2);
        EXPECT_LT (brightness (image, gap), 0.01f);
        // The link is drawn.
        EXPECT_GT (brightness (image, about.getLink().getBounds()), 0.02f);
    }
}
