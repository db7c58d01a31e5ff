/*
 * Draws the about box: a translucent rounded panel with the logo at the left, the version text at
 * the right and a link near the bottom. The version and build date are fixed at construction,
 * while positions and font sizes follow the current size, so the contents scale with the window.
 */
#include "editor/VersionWindowGui.h"

#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"

namespace
{
// The link in the artwork's amber, brighter under the mouse.
const juce::Colour linkColour { 0xffffb84a };
} // namespace

// year is cut from buildDate, so buildDate must be declared before it in the class: members
// initialise in declaration order, not in the order written here.
VersionWindowGui::VersionWindowGui (PluginProcessor& p)
    : AudioProcessorEditor (p),
      link (siteText, juce::URL (siteUrl)),
      version (JucePlugin_VersionString),
      buildDate (tidyBuildDate (__DATE__)),
      year (buildDate.getLastCharacters (4)),
      processorRef (p),
      logo (resources::image (resources::ImageId::aboutLogo))
{
    setSize (designWidth, designHeight);
    link.setTooltip (siteUrl);
    link.setColour (juce::HyperlinkButton::textColourId, linkColour);
    addAndMakeVisible (link);
}

VersionWindowGui::~VersionWindowGui() = default;

juce::String VersionWindowGui::tidyBuildDate (const char* compilerDate)
{
    // __DATE__ pads a one-digit day with a second space, which yields an empty token; dropping it
    // leaves single spaces.
    auto parts = juce::StringArray::fromTokens (juce::String (compilerDate), " ", {});
    parts.removeEmptyStrings();
    return parts.joinIntoString (" ");
}

juce::String VersionWindowGui::getAboutText() const
{
    // A system name such as "Windows 11" is cut to its first seven characters, "Windows".
    juce::String text;
    text << ids::productName << " v" << version << "\n\nBuild date: " << buildDate << "\n\n"
         << juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) << year << " " << ids::companyName << "\n\n"
         << processorRef.getWrapperTypeName() << " plug-in for "
         << processorRef.getOperatingSystemName().substring (0, 7);
    return text;
}

juce::Rectangle<float> VersionWindowGui::getLogoArea() const noexcept
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // A square centred vertically: at 500 x 300 its side is 150, from y 75 to 225.
    return { 0.05f * w, 0.5f * h - 0.15f * w, 0.3f * w, 0.3f * w };
}

juce::Rectangle<int> VersionWindowGui::getTextArea() const noexcept
{
    // At 500 x 300 this is 240, so the text starts at x 260; the cap keeps a narrow window's text
    // area inside it.
    const int a = juce::jmin (getWidth(), static_cast<int> (0.8 * getHeight()));
    return { getWidth() - a, 0, a, getHeight() };
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.03f * w);

    g.drawImage (logo, getLogoArea(), juce::RectanglePlacement::stretchToFit);

    // The design's 15-unit text at the present height.
    g.setFont (juce::Font (h * 15.0f / static_cast<float> (designHeight)));
    g.setColour (juce::Colours::white);
    g.drawFittedText (getAboutText(), getTextArea(), juce::Justification::centred, 10, 1.0f);
}

void VersionWindowGui::resized()
{
    const int w = static_cast<int> (0.6 * getWidth());
    const int h = static_cast<int> (0.07 * getHeight());
    link.setBounds (static_cast<int> (0.5 * getWidth()) - w / 2, static_cast<int> (0.95 * getHeight()) - h / 2, w, h);
    // The true flag makes the button refit its text height to its own bounds.
    link.setFont (juce::Font (static_cast<float> (h)), true, juce::Justification::centred);
}
