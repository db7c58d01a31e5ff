#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The About window: a dark rounded panel with the logo at the left and, at the right, the
// product and version, the build date, the year with the publisher, and the plug-in format
// with the operating system; a link to the maker's site runs along the bottom. The editor
// lays it over a blurred picture of itself and shows or hides it from its timer: showRequest
// says what is wanted, shownState what the editor last applied. Message thread only.
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 500;
    static constexpr int designHeight = 250;

    // The maker's site, and the address as the link shows it.
    static constexpr const char* siteUrl = "https://www.quorvane.com";
    static constexpr const char* siteText = "www.quorvane.com";

    explicit VersionWindowGui (PluginProcessor& processor);
    ~VersionWindowGui() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The text as painted, with the processor's format and system names as they are now.
    juce::String getAboutText() const;
    // Where the logo and the text go at the present size.
    juce::Rectangle<float> getLogoArea() const noexcept;
    juce::Rectangle<int> getTextArea() const noexcept;

    juce::HyperlinkButton& getLink() noexcept { return link; }
    const juce::String& getVersion() const noexcept { return version; }
    const juce::String& getBuildDate() const noexcept { return buildDate; }
    const juce::String& getYear() const noexcept { return year; }

    // The build date as the compiler writes it ("Mmm dd yyyy", the day padded with a
    // blank), shown with single blanks.
    static juce::String tidyBuildDate (const char* compilerDate);

    int showRequest = 0;
    int shownState = -1;

private:
    juce::HyperlinkButton link;
    juce::String version;
    juce::String buildDate;
    juce::String year;
    PluginProcessor& processorRef;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
