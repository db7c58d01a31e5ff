/*
 * Keeps the program's list of named pictures and paints components and labelled sheets into
 * software images, which need no display. Registration objects append to the list during static
 * initialisation, and main() later walks it and calls each render function. A Sheet collects rows
 * in the order they are added, and render() goes through them twice, once to size the image and
 * once to draw.
 */
#include "tools/screenshots/Screenshots.h"

namespace screenshots
{
std::vector<Shot>& registry()
{
    // Built on the first call, so a Registration in another source file can append to it whatever
    // order the files' statics are initialised in.
    static std::vector<Shot> shots;
    return shots;
}

namespace
{
constexpr int margin = 24;
constexpr int labelWidth = 260;
constexpr int gap = 18;
constexpr int captionHeight = 22;
const juce::Colour ground (0xff141517);
const juce::Colour text (0xffe9e2cf);
const juce::Colour dimText (0xff8f8a7e);
} // namespace

Sheet::Sheet (const juce::String& sheetTitle)
    : title (sheetTitle)
{
}

void Sheet::addRow (const juce::String& label, std::vector<Cell> cells)
{
    rows.push_back ({ label, std::move (cells), false });
}

void Sheet::addHeading (const juce::String& heading)
{
    rows.push_back ({ heading, {}, true });
}

juce::Image Sheet::render() const
{
    int width = 0;
    int height = margin + 40;
    // Measures first. Two 100 x 50 cells give 24 + 260 + 2 * 118 + 24 = 544, widened to 600 below,
    // and add 50 + 22 + 18 = 90 to the height. The drawing loop must advance y by the same
    // amounts, or rows run off the sheet.
    for (const auto& row : rows)
    {
        if (row.heading)
        {
            height += 44;
            continue;
        }
        int w = margin + labelWidth, h = 0;
        for (const auto& c : row.cells)
        {
            w += c.image.getWidth() + gap;
            h = juce::jmax (h, c.image.getHeight());
        }
        width = juce::jmax (width, w + margin);
        height += h + captionHeight + gap;
    }
    height += margin;

    juce::Image sheet (juce::Image::RGB, juce::jmax (width, 600), height, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (ground);
    g.setColour (text);
    g.setFont (22.0f);
    g.drawText (title, margin, margin, sheet.getWidth() - 2 * margin, 30, juce::Justification::centredLeft);

    int y = margin + 40;
    for (const auto& row : rows)
    {
        if (row.heading)
        {
            g.setColour (dimText);
            g.setFont (17.0f);
            g.drawText (row.label, margin, y + 14, sheet.getWidth() - 2 * margin, 24, juce::Justification::centredLeft);
            g.fillRect (margin, y + 40, sheet.getWidth() - 2 * margin, 1);
            y += 44;
            continue;
        }
        int h = 0;
        for (const auto& c : row.cells)
            h = juce::jmax (h, c.image.getHeight());
        g.setColour (text);
        g.setFont (15.0f);
        g.drawFittedText (row.label, margin, y, labelWidth - 12, h, juce::Justification::centredLeft, 3);
        int x = margin + labelWidth;
        for (const auto& c : row.cells)
        {
            g.drawImageAt (c.image, x, y + (h - c.image.getHeight()) / 2);
            g.setColour (dimText);
            g.setFont (13.0f);
            // Reaches half a gap past the picture on both sides, so neighbouring captions meet
            // without overlapping.
            g.drawText (c.caption, x - gap / 2, y + h + 2, c.image.getWidth() + gap, captionHeight - 4,
                        juce::Justification::centred);
            x += c.image.getWidth() + gap;
        }
        y += h + captionHeight + gap;
    }
    return sheet;
}

juce::Image snapshot (juce::Component& component, const juce::Image& groundImage)
{
    // At least one pixel each way, so a component without a size still gives a valid image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    if (groundImage.isValid())
        g.drawImage (groundImage, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace screenshots
