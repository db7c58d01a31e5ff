// The settings menu, the About window and the missing-guide warning:
// "settings-menu" (the window with the menu open at the settings button, User
// Guide > Dark Mode unfolded), "about" and "about-2x" (the About window over
// the blurred window at 784 and 1568 wide) and "missing-guide" (the warning a
// missing guide gives).

#include "editor/PluginEditor.h"
#include "editor/SettingsMenu.h"
#include "editor/SettingsOptions.h"
#include "processor/PluginProcessor.h"
#include "tools/screenshots/Screenshots.h"

#include <memory>

namespace
{
// Stands in for the message loop: each round fires the running timers with ids 0 to 19 once,
// whatever their intervals, in the component and all its descendants. Only components that are
// MultiTimers themselves are reached.
void settle (juce::Component& component, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        // A named std::function, because the lambda has to call itself for the children.
        std::function<void (juce::Component&)> tick = [&] (juce::Component& c)
        {
            if (auto* timers = dynamic_cast<juce::MultiTimer*> (&c))
                for (int id = 0; id < 20; ++id)
                    if (timers->isTimerRunning (id))
                        timers->timerCallback (id);
            // Walked after the component's own callbacks, so children added by those are ticked in
            // the same round.
            for (auto* child : c.getChildren())
                tick (*child);
        };
        tick (component);
    }
}

// Declare it before the editor that uses it: locals are destroyed in reverse, so the editor goes
// first and the processor is released after that.
struct Prepared
{
    Prepared()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
    }
    ~Prepared() { processor.releaseResources(); }
    PluginProcessor processor;
};

// One column of a menu as the look-and-feel draws it, the item with
// highlightedId lit.
juce::Image drawMenuColumn (const juce::PopupMenu& menu, int highlightedIndex, std::vector<int>& itemTops)
{
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const int border = lf.getPopupMenuBorderSize();
    int width = 0, height = 0;
    std::vector<int> heights;
    // The image needs its final size before anything is drawn, so this pass only measures: the
    // widest item sets the width and the heights add up.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize (item.text, item.isSeparator, -1, w, h);
        width = juce::jmax (width, w);
        heights.push_back (h);
        height += h;
    }
    juce::Image image (juce::Image::ARGB, width + 2 * border, height + 2 * border, true);
    juce::Graphics g (image);
    lf.drawPopupMenuBackground (g, image.getWidth(), image.getHeight());
    int y = border, index = 0;
    itemTops.clear();
    // The index counts separators too, starting at 0, and must stay in step with heights and with
    // the counting in subMenuAt().
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++index)
    {
        const auto& item = it.getItem();
        const int h = heights[static_cast<size_t> (index)];
        // Relative to the column's image, border included: with a border of 2 and items 20 high
        // the tops are 2, 22, 42. menuShot() uses them to place the submenus.
        itemTops.push_back (y);
        lf.drawPopupMenuItem (g, { border, y, width, h }, item.isSeparator, item.isEnabled, index == highlightedIndex,
                              item.isTicked, item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr,
                              nullptr);
        y += h;
    }
    return image;
}

// Counts entries as drawMenuColumn() does, without descending into submenus. The result still
// belongs to the menu, and is null when the entry has no submenu or the index is out of range.
const juce::PopupMenu* subMenuAt (const juce::PopupMenu& menu, int index)
{
    int i = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++i)
        if (i == index)
            return it.getItem().subMenu.get();
    return nullptr;
}

// The shadow goes down first so that the picture covers all but its spill round the edges.
void drawWithShadow (juce::Graphics& g, const juce::Image& image, juce::Point<int> at)
{
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, { 2, 3 })
        .drawForRectangle (g, image.getBounds().withPosition (at));
    g.drawImageAt (image, at.x, at.y);
}

juce::Image menuShot()
{
    Prepared prepared;
    PluginEditor editor (prepared.processor);
    editor.setSize (784, 630);
    settle (editor, 12);
    editor.prepareSettingsMenu();
    auto picture = screenshots::snapshot (editor);

    // Opened at the mouse over the settings button; the menus unfold to the left
    // where the window ends.
    const auto& menu = editor.getSettingsMenu();
    std::vector<int> mainTops, guideTops, darkTops;
    const auto main = drawMenuColumn (menu, 1, mainTops);
    // Entry 1 here, and entry 1 of the submenu it opens, must both carry submenus, as the results
    // are dereferenced directly. If the menu's order changes, these indices and the lit ones have
    // to change with it.
    const auto* guides = subMenuAt (menu, 1);
    const auto guideColumn = drawMenuColumn (*guides, 1, guideTops);
    const auto darkColumn = drawMenuColumn (*subMenuAt (*guides, 1), 1, darkTops);

    const auto button = editor.getSettingsButton().getBounds();
    // The main column's top-right corner sits at the button's centre, and each further column ends
    // where the previous one starts, level with the lit item. With the centre at (700, 20), widths
    // of 150 and 120 and a second item top of 22, main lands at (550, 20) and the guide column at
    // (430, 42).
    const juce::Point<int> mainAt (button.getCentreX() - main.getWidth(), button.getCentreY());
    const juce::Point<int> guideAt (mainAt.x - guideColumn.getWidth(), mainAt.y + mainTops[1]);
    const juce::Point<int> darkAt (guideAt.x - darkColumn.getWidth(), guideAt.y + guideTops[1]);

    juce::Graphics g (picture);
    drawWithShadow (g, main, mainAt);
    drawWithShadow (g, guideColumn, guideAt);
    drawWithShadow (g, darkColumn, darkAt);
    return picture;
}

juce::Image aboutShot (int width)
{
    // The format as a host shows it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    Prepared prepared;
    // The processor's constructor has read the type by now, so it is put back for the processors
    // that later pictures create.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    PluginEditor editor (prepared.processor);
    // Multiplies before dividing, since 630 / 784 alone is 0 in integers: 1568 gives 1260.
    editor.setSize (width, width * 630 / 784);
    settle (editor, 12);
    editor.handleSettingsMenuResult (SettingsMenu::about);
    settle (editor, 2);
    return screenshots::snapshot (editor);
}

juce::Image missingGuideShot()
{
    juce::DialogWindow::LaunchOptions options;
    // Only fills in the options. Nothing is launched, and the window is built from them by hand
    // below.
    PluginEditor::setUpMissingFileWarning (options);
    // Off the desktop a native title bar would not be drawn: JUCE's own stands in
    // for it.
    juce::DialogWindow window (options.dialogTitle, options.dialogBackgroundColour, true, false);
    window.setUsingNativeTitleBar (false);
    // release() hands the content over to the window, which deletes it. The true makes the window
    // take its size from the content, so no setSize() is needed.
    window.setContentOwned (options.content.release(), true);
    window.setResizable (options.resizable, options.useBottomRightCornerResizer);
    return screenshots::snapshot (window, {});
}

struct Registrations
{
    // Constructing an entry from a name and a function is what registers it. The copies the vector
    // takes from the list do not register again.
    std::vector<screenshots::Registration> shots {
        { "settings-menu", menuShot },
        { "about", [] { return aboutShot (784); } },
        { "about-2x", [] { return aboutShot (1568); } },
        { "missing-guide", missingGuideShot },
    };
};

const Registrations registrations;
} // namespace
