#pragma once

// The screenshot program's registry: each source file of tools/screenshots registers the
// pictures it makes under a name, and the program writes each as <name>.png. Later sheets
// (sliders, pages, the whole window in named states) add their own files.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace screenshots
{
struct Shot
{
    juce::String name;
    std::function<juce::Image()> render;
};

std::vector<Shot>& registry();

struct Registration
{
    Registration (const juce::String& name, std::function<juce::Image()> render)
    {
        registry().push_back ({ name, std::move (render) });
    }
};

// A sheet of labelled rows of pictures on a dark ground, for looking at many controls at once.
class Sheet
{
public:
    explicit Sheet (const juce::String& title);

    struct Cell
    {
        juce::Image image;
        juce::String caption;
    };
    void addRow (const juce::String& label, std::vector<Cell> cells);
    void addHeading (const juce::String& text);

    juce::Image render() const;

private:
    struct Row
    {
        juce::String label;
        std::vector<Cell> cells;
        bool heading = false;
    };
    juce::String title;
    std::vector<Row> rows;
};

// Paints a component (with its children) at its current size into an image over a ground.
juce::Image snapshot (juce::Component& component, const juce::Image& ground = {});
} // namespace screenshots
