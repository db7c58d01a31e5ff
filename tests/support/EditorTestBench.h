#pragma once

// Headless support for editor component tests: a processor prepared as a host does,
// components laid out and painted into images, timers driven by hand, pixels sampled, and
// the message loop run where a JUCE call is asynchronous. No display is needed: the
// software renderer paints into juce::Image.

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace testsupport
{
// A processor made through createPluginFilter (as the plug-in client makes it) and prepared.
class PreparedProcessor
{
public:
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 512)
        : owner (createPluginFilter()),
          processor (dynamic_cast<PluginProcessor&> (*owner))
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~PreparedProcessor() { processor.releaseResources(); }

    PluginProcessor& operator*() noexcept { return processor; }
    PluginProcessor* operator->() noexcept { return &processor; }

private:
    std::unique_ptr<juce::AudioProcessor> owner;

public:
    PluginProcessor& processor;
};

// Lays the component out at the given size (resized runs) and paints it with all its
// children into a transparent ARGB image of that size, as the screen would show it.
inline juce::Image paintComponent (juce::Component& component, int width, int height)
{
    component.setBounds (component.getX(), component.getY(), width, height);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline juce::Image paintComponent (juce::Component& component)
{
    return paintComponent (component, component.getWidth(), component.getHeight());
}

// Drives a timer tick by hand, as the timer thread would.
inline void fireTimer (juce::MultiTimer& timers, int timerID)
{
    timers.timerCallback (timerID);
}

// Runs the message loop for a while, for JUCE calls that post a message (triggerClick,
// async notifications, Value listeners).
inline void dispatchMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Light given off by a region: perceived brightness weighted by opacity, averaged.
inline float brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return 0.0f;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            sum += c.getFloatAlpha() * c.getPerceivedBrightness();
        }
    return static_cast<float> (sum / (area.getWidth() * area.getHeight()));
}

inline float brightness (const juce::Image& image)
{
    return brightness (image, image.getBounds());
}

// True when nothing at all was painted.
inline bool isBlank (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
                return false;
    return true;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}

// The image a look-and-feel would draw into an area, for comparing with what was painted.
inline juce::Image drawnInto (const juce::Image& source, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.drawImage (source, juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)),
                 juce::RectanglePlacement::stretchToFit);
    return image;
}

// Counts the repaints a component asks for (every repaint reaches its cached image), so a
// test can tell whether something repainted it. The component owns the counter; it must
// be visible, and installing the counter itself counts one repaint.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    static RepaintCounter& installOn (juce::Component& component)
    {
        auto* counter = new RepaintCounter (component);
        component.setCachedComponentImage (counter);
        return *counter;
    }

    int count = 0;
    // What the repaints asked for, in the component's coordinates, and whether one of them
    // was for the whole component. reset() starts a new count.
    juce::RectangleList<int> areas;
    bool wholeComponent = false;

    void reset()
    {
        count = 0;
        areas.clear();
        wholeComponent = false;
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        ++count;
        wholeComponent = true;
        areas.add (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

private:
    explicit RepaintCounter (juce::Component& c)
        : owner (c)
    {
    }
    juce::Component& owner;
};

// A plain left click at a point of a page (page coordinates), delivered to the component
// the mouse would find there (hit tests and click interception included) as its press and
// release. Returns that component, or nullptr when the point is outside the page.
inline juce::Component* clickAt (juce::Component& page, juce::Point<int> at)
{
    auto* target = page.getComponentAt (at);
    if (target == nullptr)
        return nullptr;
    const auto local = target->getLocalPoint (&page, at).toFloat();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    auto event = [&] (juce::ModifierKeys mods)
    {
        return juce::MouseEvent (source, local, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, target,
                                 target, now, local, now, 1, false);
    };
    target->mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    target->mouseUp (event ({}));
    return target;
}

// The host's transport as the processor sees it: a play head that the processor reads at
// the start of every block. Setting the state runs an empty block, which is enough for the
// processor to take it in (as the next block of a playing host would).
class HostTransport : public juce::AudioPlayHead
{
public:
    explicit HostTransport (PluginProcessor& p)
        : processor (p)
    {
        processor.setPlayHead (this);
    }

    ~HostTransport() override { processor.setPlayHead (nullptr); }

    void setPlaying (bool shouldPlay)
    {
        playing = shouldPlay;
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

private:
    PluginProcessor& processor;
    bool playing = false;
};

// Sets a host parameter to a plain value as the host does, so it reaches the processor's
// parameter-change path and its setting slot.
inline void setHostParameter (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float hostParameterValue (PluginProcessor& processor, const char* id)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    jassert (parameter != nullptr);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

// A mouse event on a component, for handlers that look only at which component and
// which buttons. Made from the desktop's main mouse source.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys modifiers = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, centre, modifiers, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, centre, now, 1, false);
}
} // namespace testsupport
