// "presetbar": the preset bar in the editor's header at both editor sizes (1568 and 784
// wide), with the Default, a preset, the changed-since-load mark, each button pressed, and
// the list open over the window: a short list in one column, 20 presets in two, 150 in
// nine. The open list is drawn by the list's look-and-feel item by item, laid out as
// JUCE's popup lays it out (item height = the list's label height, columns from the
// look-and-feel's options, each column as wide as its widest item, the popup at least as
// wide as the list), since a real popup needs a display.

#include "editor/PresetManagerGui.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"
#include "tools/screenshots/Screenshots.h"

#include <memory>

namespace
{
using resources::ImageId;

// Where the editor puts the bar on its 2x grid: centred, 8 units down.
constexpr int barX = 559, barY = 8;

juce::File presetFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("R573_DOCUMENTS_DIR", {}))
        .getChildFile (juce::String (ids::companyName) + "/" + ids::productName + "/Presets");
}

// A folder of presets with the given names (besides the Default, which the processor makes).
void fillFolder (const juce::StringArray& names)
{
    const auto folder = presetFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    for (const auto& name : names)
    {
        juce::XmlElement document (ids::productCode);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (document, blob);
        folder.getChildFile (name + ids::presetExtension).replaceWithData (blob.getData(), blob.getSize());
    }
}

juce::StringArray someNames()
{
    return { "Bright Tape", "Drum Bus Glue", "Lo-fi Cassette", "Mastering 15 ips", "Slow Wow", "Vocal Air" };
}

juce::StringArray numberedNames (int count)
{
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
        names.add ("Preset " + juce::String (i).paddedLeft ('0', 3));
    return names;
}

// A processor over a fresh folder and its bar, at scale 1 (1568 wide) or 0.5 (784 wide).
struct Rig
{
    explicit Rig (const juce::StringArray& names, float scaleToUse)
        : scale (scaleToUse)
    {
        fillFolder (names);
        processor = std::make_unique<PluginProcessor>();
        bar = std::make_unique<PresetManagerGui> (*processor);
        bar->setBounds (px (barX), px (barY), px (450), px (38));
        bar->setVisible (true);
    }

    ~Rig()
    {
        bar.reset();
        for (int i = 0; i < 1000 && processor->getPool().getNumJobs() > 0; ++i)
            juce::Thread::sleep (5);
    }

    int px (int grid) const { return static_cast<int> (static_cast<float> (grid) * scale); }

    void load (int id)
    {
        bar->getComboLAF().loadArmed = 1;
        bar->getPresetBox().setSelectedId (id, juce::sendNotificationSync);
        processor->setPresetLoadPending (false);
    }

    // The header strip with the bar painted in its place: the whole width of the window,
    // or a part around the bar, at least the given height (a window below the header).
    juce::Image header (bool whole = false, int height = 0) const
    {
        const int w = px (1568), h = juce::jmax (px (50), height);
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff0b0b0c));
            g.drawImage (resources::image (ImageId::headerStrip),
                         juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (px (50))),
                         juce::RectanglePlacement::stretchToFit);
            g.setOrigin (bar->getPosition());
            bar->paintEntireComponent (g, true);
        }
        return whole ? image : image.getClippedImage (around());
    }

    // The part of the window a close look needs: the bar with some header on either side.
    juce::Rectangle<int> around (int height = 0) const
    {
        return { px (barX - 80), 0, px (450 + 160), juce::jmax (px (50), height) };
    }

    // The header with the bar's list open below it, one item highlighted.
    juce::Image withListOpen (int highlightedId) const
    {
        auto& box = bar->getPresetBox();
        auto& laf = bar->getComboLAF();
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        const auto options = laf.getOptionsForComboBoxPopupMenu (box, *label);

        const int n = box.getNumItems();
        const int columns = juce::jmin (options.getMinimumNumColumns(), juce::jmax (1, n));
        const int rows = (n + columns - 1) / columns;
        const int itemHeight = options.getStandardItemHeight();
        const int border = laf.getPopupMenuBorderSize();

        std::vector<int> widths (static_cast<size_t> (columns), itemHeight);
        for (int i = 0; i < n; ++i)
        {
            int w = 0, h = 0;
            laf.getIdealPopupMenuItemSize (box.getItemText (i), false, itemHeight, w, h);
            auto& column = widths[static_cast<size_t> (i / rows)];
            column = juce::jmax (column, w + border * 2);
        }
        int total = 0;
        for (auto w : widths)
            total += w;
        if (total < options.getMinimumWidth())
            for (auto& w : widths)
                w = options.getMinimumWidth() / columns;
        total = 0;
        for (auto w : widths)
            total += w;

        // The popup is a window of its own: it opens below the list and may reach past the
        // editor's edges (JUCE keeps it on the screen, here a little wider than the window).
        const auto window = header (true);
        const auto boxOnScreen = box.getBounds() + bar->getPosition();
        const juce::Rectangle<int> popup (
            juce::jmax (4, juce::jmin (boxOnScreen.getX(), window.getWidth() - total - 4)), boxOnScreen.getBottom(),
            total, rows * itemHeight + border * 2);
        const auto canvas = window.getBounds().getUnion (popup.expanded (8));
        juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight() + px (40), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0b0b0c));
        g.drawImageAt (window, 0, 0);
        const auto shown =
            around (image.getHeight()).getUnion (popup.expanded (8, 0)).getIntersection (image.getBounds());

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRect (popup.translated (3, 4));
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (popup.getPosition());
            g.reduceClipRegion (popup.withZeroOrigin());
            laf.drawPopupMenuBackground (g, popup.getWidth(), popup.getHeight());
        }

        int x = popup.getX() + border;
        for (int c = 0; c < columns; ++c)
        {
            for (int r = 0; r < rows; ++r)
            {
                const int i = c * rows + r;
                if (i >= n)
                    break;
                const int id = box.getItemId (i);
                const juce::Graphics::ScopedSaveState state (g);
                g.setOrigin ({ x, popup.getY() + border + r * itemHeight });
                g.reduceClipRegion (0, 0, widths[static_cast<size_t> (c)], itemHeight);
                laf.drawPopupMenuItem (g, { 0, 0, widths[static_cast<size_t> (c)], itemHeight }, false, true,
                                       id == highlightedId, id == box.getSelectedId(), false, box.getItemText (i), {},
                                       nullptr, nullptr);
            }
            x += widths[static_cast<size_t> (c)];
        }
        return image.getClippedImage (shown);
    }

    float scale;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<PresetManagerGui> bar;
};

juce::Image pressed (Rig& rig, juce::ToggleButton& button)
{
    button.setToggleState (true, juce::dontSendNotification);
    auto image = rig.header();
    button.setToggleState (false, juce::dontSendNotification);
    return image;
}

void addSize (screenshots::Sheet& sheet, float scale)
{
    const juce::String size = scale == 1.0f ? "1568 wide" : "784 wide";
    {
        Rig rig (someNames(), scale);
        sheet.addRow ("Default, " + size, { { rig.header (true), "the whole header as the editor opens" } });
        sheet.addRow ("", { { rig.header(), "the bar, closer" } });
        rig.load (4);
        sheet.addRow ("a preset loaded, " + size, { { rig.header(), "Lo-fi Cassette" } });
        rig.processor->setStateTreeValue (1, ids::redDotState, ids::extraSection);
        sheet.addRow ("changed since loaded", { { rig.header(), "the red dot at the top-left corner" } });
        rig.processor->setStateTreeValue (0, ids::redDotState, ids::extraSection);
        auto& bar = *rig.bar;
        sheet.addRow ("buttons pressed", { { pressed (rig, bar.getSaveButton()), "save" },
                                           { pressed (rig, bar.getPreviousButton()), "previous" } });
        sheet.addRow ("", { { pressed (rig, bar.getNextButton()), "next" },
                            { pressed (rig, bar.getSaveAsButton()), "save as" } });
        sheet.addRow ("list open, " + size,
                      { { rig.withListOpen (6), "7 presets: one column, the loaded one ticked" } });
    }
    {
        Rig rig (numberedNames (19), scale);
        rig.load (8);
        sheet.addRow ("20 presets", { { rig.withListOpen (12), "two columns" } });
    }
    {
        Rig rig (numberedNames (149), scale);
        rig.load (40);
        sheet.addRow ("150 presets", { { rig.withListOpen (77), "nine columns" } });
    }
}

juce::Image presetBarSheet()
{
    screenshots::Sheet sheet ("R573 KSV Tape: the preset bar in the header (2x is the editor at 1568 wide, 1x at 784)");
    sheet.addHeading ("1568 wide");
    addSize (sheet, 1.0f);
    sheet.addHeading ("784 wide");
    addSize (sheet, 0.5f);
    return sheet.render();
}

const screenshots::Registration registration ("presetbar", presetBarSheet);
} // namespace
