#pragma once

#include "tools/host/PluginHost.h"

#include <atomic>
#include <thread>

namespace testhost
{
// The plug-in's editor in a real top-level window, as a DAW shows it: the host asks the
// hosted VST3 for its editor (JUCE's plug-in view) and puts it in a window on the desktop.
// Needs an X display (run under xvfb-run). Message thread only.
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::AudioPluginInstance& plugin);
    ~EditorWindow() override; // deletes the editor; the plug-in lives on

    juce::AudioProcessorEditor* editor() const noexcept { return hostedEditor; }

    // Resizes the window's content as a user dragging the window's corner would.
    void resizeContent (int width, int height);

    // What the window shows on the screen now, the plug-in's own X window included.
    juce::Image grabScreen() const;

    void closeButtonPressed() override {}

private:
    juce::AudioProcessorEditor* hostedEditor = nullptr;
};

// Processes audio through the hosted plug-in on a thread of its own, block after block at
// about real-time pace, while the test works on the message thread.
class AudioThread
{
public:
    AudioThread (HostedPlugin& plugin, int channels, int blockSize, double sampleRate);
    ~AudioThread();

    int blocks() const noexcept { return processed.load(); }
    bool allFinite() const noexcept { return finite.load(); }

private:
    void run (HostedPlugin& plugin, int channels, int blockSize, double sampleRate);

    std::atomic<bool> keepRunning { true };
    std::atomic<int> processed { 0 };
    std::atomic<bool> finite { true };
    std::thread thread;
};

// True when an X display is there to open windows on. Call it before loading a plug-in:
// it also opens the host's connection to the display.
bool haveDisplay();
} // namespace testhost
