#pragma once

// What the page benchmarks share: CPU clocks, and a stand-in for the window that paints
// what a page asks to repaint as JUCE's Linux window does.

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>

namespace pagebench
{
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1.0e-9;
}

inline double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1.0e-9;
}

// Stands in for the window: collects the regions the page asks to repaint and paints them
// together at every vertical blank into an image of their bounds, clearing them first, as
// JUCE's Linux window does.
class VBlankPainter : public juce::CachedComponentImage, private juce::Timer
{
public:
    explicit VBlankPainter (juce::Component& c)
        : page (c)
    {
        startTimerHz (60);
    }

    ~VBlankPainter() override { stopTimer(); }

    bool invalidateAll() override
    {
        pending.add (page.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        pending.add (area);
        return true;
    }
    void paint (juce::Graphics& g) override { page.paintEntireComponent (g, false); }
    void releaseResources() override {}

    void resetCounts()
    {
        frames = 0;
        pixels = 0;
    }

    long frames = 0;
    double pixels = 0.0;

private:
    void timerCallback() override
    {
        auto regions = pending;
        pending.clear();
        regions.clipTo (page.getLocalBounds());
        const auto total = regions.getBounds();
        if (total.isEmpty())
            return;
        if (image.getWidth() < total.getWidth() || image.getHeight() < total.getHeight())
            image = juce::Image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());

        juce::RectangleList<int> local (regions);
        local.offsetAll (-total.getX(), -total.getY());
        for (const auto& r : local)
            image.clear (r);
        {
            juce::LowLevelGraphicsSoftwareRenderer context (image, -total.getPosition(), local);
            juce::Graphics g (context);
            page.paintEntireComponent (g, true);
        }
        ++frames;
        for (const auto& r : regions)
            pixels += static_cast<double> (r.getWidth()) * r.getHeight();
    }

    juce::Component& page;
    juce::RectangleList<int> pending;
    juce::Image image;
};
// The message thread's and the whole process's CPU time per second of wall time, and the
// frames and pixels painted, while the message loop runs for the given time.
struct Figures
{
    double cpuPercent, processCpuPercent, framesPerSecond, megapixelsPerSecond;
};

inline Figures measure (VBlankPainter& painter, double seconds)
{
    painter.resetCounts();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const double cpuStart = threadCpuSeconds();
    const double processStart = processCpuSeconds();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (static_cast<int> (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    return { 100.0 * (threadCpuSeconds() - cpuStart) / wall, 100.0 * (processCpuSeconds() - processStart) / wall,
             static_cast<double> (painter.frames) / wall, painter.pixels / wall / 1.0e6 };
}

} // namespace pagebench
