#include "tools/host/EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>

namespace testhost
{
EditorWindow::EditorWindow (juce::AudioPluginInstance& plugin)
    : juce::DocumentWindow ("R573 KSV Tape", juce::Colours::black, 0, true)
{
    setUsingNativeTitleBar (true);
    hostedEditor = plugin.createEditorIfNeeded();
    if (hostedEditor != nullptr)
        setContentOwned (hostedEditor, true);
    setTopLeftPosition (40, 40);
    setVisible (true);
    toFront (false);
}

EditorWindow::~EditorWindow()
{
    clearContentComponent();
}

void EditorWindow::resizeContent (int width, int height)
{
    if (auto* content = getContentComponent())
        content->setSize (width, height);
}

juce::Image EditorWindow::grabScreen() const
{
    // Read the window's pixels back from the X server: what the plug-in drew into its own
    // embedded window is only there, not in any JUCE component of the host.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || getPeer() == nullptr)
        return {};

    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (getWindowHandle()));
    XWindowAttributes attributes;
    juce::Image result;
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.width > 0 && attributes.height > 0)
    {
        if (auto* x = XGetImage (display, window, 0, 0, static_cast<unsigned> (attributes.width),
                                 static_cast<unsigned> (attributes.height), AllPlanes, ZPixmap))
        {
            result =
                juce::Image (juce::Image::RGB, attributes.width, attributes.height, false, juce::SoftwareImageType());
            juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
            for (int py = 0; py < attributes.height; ++py)
                for (int px = 0; px < attributes.width; ++px)
                {
                    const auto value = XGetPixel (x, px, py);
                    pixels.setPixelColour (px, py,
                                           juce::Colour (static_cast<juce::uint8> ((value >> 16) & 0xff),
                                                         static_cast<juce::uint8> ((value >> 8) & 0xff),
                                                         static_cast<juce::uint8> (value & 0xff)));
                }
            XDestroyImage (x);
        }
    }
    XCloseDisplay (display);
    return result;
}

//==============================================================================
AudioThread::AudioThread (HostedPlugin& plugin, int channels, int blockSize, double sampleRate)
    : thread ([this, &plugin, channels, blockSize, sampleRate] { run (plugin, channels, blockSize, sampleRate); })
{
}

AudioThread::~AudioThread()
{
    keepRunning = false;
    thread.join();
}

void AudioThread::run (HostedPlugin& plugin, int channels, int blockSize, double sampleRate)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
    auto next = std::chrono::steady_clock::now();
    long phase = 0;
    while (keepRunning)
    {
        // A -12 dBFS sine, so meters and needles have something to show.
        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto v = static_cast<float> (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 *
                                                                static_cast<double> (phase) / sampleRate));
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, v);
        }
        plugin.process (buffer);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite (buffer.getSample (c, i)))
                    finite = false;
        ++processed;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
        std::this_thread::sleep_until (next);
    }
}

namespace
{
int ignoreXError (::Display*, XErrorEvent*)
{
    // What a JUCE application does: without a window manager (as under Xvfb) some window
    // hints refer to atoms that do not exist, which is harmless.
    return 0;
}
} // namespace

bool haveDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    // JUCE sets these up only in a JUCEApplication; this host is a console program. Xlib
    // is used from more than one thread (the host's and the plug-in's JUCE), and Xlib's
    // default error handler would end the process on the first harmless error.
    static const bool prepared = []
    {
        XInitThreads();
        XSetErrorHandler (ignoreXError);
        return true;
    }();
    juce::ignoreUnused (prepared);

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace testhost
