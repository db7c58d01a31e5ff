/*
 * Tests what ComboBoxLAF draws and which popup options it returns. Most tests paint the box or a
 * single popup item into a software image and read pixels back, so they need no display; the last
 * one opens a real popup window and counts its columns. BoxRig holds a look-and-feel and a box and
 * installs one on the other. Several tests also watch loadArmed, which goes from 0 to 1 when a
 * popup item is drawn.
 */
#include "editor/lookandfeel/ComboBoxLAF.h"
#include "tests/support/DisplayForTests.h"
#include "tests/support/EditorTestBench.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A list box drawn by the look-and-feel, as the preset bar builds it.
struct BoxRig
{
    explicit BoxRig (int numItems, int width = 250, int height = 38)
    {
        box.setColour (juce::ComboBox::textColourId, juce::Colours::black);
        laf.setColour (juce::ComboBox::arrowColourId, juce::Colours::black);
        box.setLookAndFeel (&laf);
        // Ids start at 1 because juce::ComboBox uses id 0 for "nothing selected".
        for (int i = 1; i <= numItems; ++i)
            box.addItem ("Preset " + juce::String (i), i);
        box.setBounds (0, 0, width, height);
    }

    // The look-and-feel is taken off before the members go: JUCE asserts when one is destroyed
    // while a component still uses it.
    ~BoxRig() { box.setLookAndFeel (nullptr); }

    // Looked up afresh on each call, because the box can replace its label, for instance when its
    // colours change. A reference kept across such a change dangles.
    juce::Label& label() { return *dynamic_cast<juce::Label*> (box.getChildComponent (0)); }

    juce::Image paintBox()
    {
        juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // The four zeros are the button's rectangle, so the arrow has to be placed from the width
        // and height alone.
        laf.drawComboBox (g, box.getWidth(), box.getHeight(), false, 0, 0, 0, 0, box);
        return image;
    }

    ComboBoxLAF laf;
    juce::ComboBox box;
};

juce::Image paintItem (ComboBoxLAF& laf, bool separator, bool active, bool highlighted, int width = 200,
                       int height = 38)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The two fixed false arguments are the tick mark and the submenu arrow. No icon and no text
    // colour are passed, so the colour of the text has to come from the look-and-feel.
    laf.drawPopupMenuItem (g, { 0, 0, width, height }, separator, active, highlighted, false, false, "WWWWWW", {},
                           nullptr, nullptr);
    return image;
}

// The darkest row of one pixel column, inside the box's outline.
int darkestRow (const juce::Image& image, int x, float& brightness)
{
    int row = 0;
    // Brightness is at most 1, so a start of 2 makes the first row examined count.
    brightness = 2.0f;
    for (int y = 2; y < image.getHeight() - 2; ++y)
    {
        const float b = image.getPixelAt (x, y).getBrightness();
        // The strict comparison keeps the topmost of several equally dark rows.
        if (b < brightness)
        {
            brightness = b;
            row = y;
        }
    }
    return row;
}
} // namespace

TEST (ComboBoxLAF, PopupColumnsGrowWithTheListUpToNine)
{
    const struct
    {
        // The expected columns are items / 15 + 1 in whole numbers, capped at nine: 14 gives 1, 15
        // gives 2, 134 gives 8 + 1 = 9, and 150 would give 11 but stays at 9.
        int items, minimumColumns;
    } cases[] = { { 0, 1 }, { 1, 1 }, { 14, 1 }, { 15, 2 }, { 29, 2 }, { 30, 3 }, { 134, 9 }, { 150, 9 }, { 3000, 9 } };
    for (const auto& c : cases)
    {
        BoxRig rig (c.items);
        // Half of 0 or 1 is id 0, no selection, so the table covers boxes with and without a
        // selected item.
        rig.box.setSelectedId (c.items / 2, juce::dontSendNotification);
        const auto options = rig.laf.getOptionsForComboBoxPopupMenu (rig.box, rig.label());
        EXPECT_EQ (options.getMinimumNumColumns(), c.minimumColumns) << c.items;
        EXPECT_EQ (options.getMaximumNumColumns(), ComboBoxLAF::maximumColumns) << c.items;
        EXPECT_EQ (options.getTargetComponent(), &rig.box);
        EXPECT_EQ (options.getItemThatMustBeVisible(), rig.box.getSelectedId());
        // The selected item is only kept in view. It is not named as the initially selected one,
        // which stays 0.
        EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
        EXPECT_EQ (options.getMinimumWidth(), 250);
        EXPECT_EQ (options.getStandardItemHeight(), rig.label().getHeight());
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    }
}

TEST (ComboBoxLAF, OpeningThePopupOnABoxWithoutItsPanelColourKeepsTheLabelItWasGiven)
{
    // The panel colour is given to the box as the popup opens; that rebuilds the box's
    // label, the one the caller passed in.
    ComboBoxLAF laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setBounds (0, 0, 250, 38);
    auto& label = *dynamic_cast<juce::Label*> (box.getChildComponent (0));
    // Copied before the call below, because that call can destroy the label this reference names.
    const int height = label.getHeight();
    ASSERT_GT (height, 0);

    const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getStandardItemHeight(), height);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), laf.panelColour);
    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxLAF, BoxIsFlatGreyWithADownwardArrowDimmedWhileDisabled)
{
    BoxRig rig (3);
    const int w = rig.box.getWidth();

    for (const bool enabled : { true, false })
    {
        rig.box.setEnabled (enabled);
        const auto image = rig.paintBox();
        // Column 125 of 250 is well left of the arrow, which begins at 228, so only the panel is
        // there. Row 19 is half the height.
        EXPECT_EQ (image.getPixelAt (w / 2, 19), rig.laf.panelColour);

        // The chevron's tip (width - 15, centre + 3) lies below its ends (width - 22 and
        // width - 8, centre - 2): it points down.
        float tip = 0.0f, left = 0.0f, right = 0.0f;
        // With a width of 250 the tip is at column 235, and the ends are read at 229 and 241, one
        // pixel inside 228 and 242. The tip should be on row 22 and the ends on row 17, give or
        // take one row for anti-aliasing.
        const int tipRow = darkestRow (image, w - 15, tip);
        const int leftRow = darkestRow (image, w - 21, left);
        const int rightRow = darkestRow (image, w - 9, right);
        EXPECT_NEAR (tipRow, 19 + 3, 1) << enabled;
        EXPECT_NEAR (leftRow, 19 - 2, 1) << enabled;
        EXPECT_NEAR (rightRow, 19 - 2, 1) << enabled;

        // Black at alpha 0.9 over the grey panel, or 0.2 while disabled.
        const float panel = rig.laf.panelColour.getBrightness();
        // Black at 0.9 leaves 0.1 of the panel's brightness, and black at 0.2 leaves 0.8.
        EXPECT_NEAR (tip, panel * (enabled ? 0.1f : 0.8f), 0.05f) << enabled;
    }
}

TEST (ComboBoxLAF, PopupItemsAreFlatWithBlackTextAndOutline)
{
    ComboBoxLAF laf;
    const auto normal = paintItem (laf, false, true, false);
    const auto inactive = paintItem (laf, false, false, false);
    const auto highlighted = paintItem (laf, false, true, true);

    EXPECT_EQ (normal.getPixelAt (0, 10), juce::Colours::black);      // outline
    EXPECT_EQ (normal.getPixelAt (150, 2), laf.panelColour);          // panel, right of the text
    EXPECT_EQ (highlighted.getPixelAt (0, 10), juce::Colours::black); // outline kept
    EXPECT_EQ (highlighted.getPixelAt (190, 10),
               laf.findColour (juce::PopupMenu::highlightedBackgroundColourId)); // highlight inside it

    // Text: black at full strength, half strength while inactive, white on the highlight.
    const juce::Rectangle<int> text (20, 8, 80, 22);
    // The minimum finds pixels that a glyph covers fully; the edges of the glyphs are blended with
    // the panel and would give a lighter value.
    const auto darkest = [&text] (const juce::Image& image)
    {
        float b = 2.0f;
        for (int y = text.getY(); y < text.getBottom(); ++y)
            for (int x = text.getX(); x < text.getRight(); ++x)
                b = juce::jmin (b, image.getPixelAt (x, y).getBrightness());
        return b;
    };
    EXPECT_LT (darkest (normal), 0.05f);
    EXPECT_NEAR (darkest (inactive), laf.panelColour.getBrightness() * 0.5f, 0.06f);
    // White glyphs make the text area brighter than the strip at x 150 to 189, which holds the
    // highlight alone.
    EXPECT_GT (testsupport::brightness (highlighted, text),
               testsupport::brightness (juce::Image (highlighted).getClippedImage ({ 150, 8, 40, 22 })));
}

TEST (ComboBoxLAF, DrawingAnyPopupItemArmsTheList)
{
    for (const bool separator : { false, true })
    {
        // A new look-and-feel for each kind of item, so that loadArmed starts from 0 both times.
        ComboBoxLAF laf;
        EXPECT_EQ (laf.loadArmed, 0);
        paintItem (laf, separator, true, false);
        EXPECT_EQ (laf.loadArmed, 1) << separator;
        paintItem (laf, separator, true, false);
        // A second draw leaves the 1 as it is: the member works as a flag, not as a count of
        // draws.
        EXPECT_EQ (laf.loadArmed, 1) << separator;
    }

    // Drawing the box itself does not.
    BoxRig rig (3);
    rig.paintBox();
    EXPECT_EQ (rig.laf.loadArmed, 0);
}

//==============================================================================
// Popups are windows of their own: these need an X display (tools/test.sh gives one).
TEST (ComboBoxLAFOnDisplay, LongListsOpenInUpToNineColumns)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";

    const struct
    {
        int items, columns;
    } cases[] = { { 14, 1 }, { 15, 2 }, { 150, 9 } };
    for (const auto& c : cases)
    {
        BoxRig rig (c.items, 225, 19);
        juce::DocumentWindow window ("list", juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (true);
        juce::Component content;
        content.setSize (1568, 1000);
        content.addAndMakeVisible (rig.box);
        rig.box.setTopLeftPosition (700, 20);
        // The content is a local, so the window must not delete it. The true argument resizes the
        // window to fit it.
        window.setContentNonOwned (&content, true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        // A popup closes itself while no window of the process has the focus, which a bare
        // X server hands out only when asked.
        window.toFront (true);
        testsupport::dispatchUntil ([] { return juce::Process::isForegroundProcess(); });

        rig.box.showPopup();
        juce::Component* popup = nullptr;
        testsupport::dispatchUntil (
            [&]
            {
                popup = testsupport::otherShowingWindow (window);
                // The window can show before it has painted, so the wait also needs loadArmed,
                // which tells that an item was drawn.
                return popup != nullptr && rig.laf.loadArmed == 1;
            });
        ASSERT_NE (popup, nullptr) << c.items;
        // Items of one column share a left edge, so the number of distinct edges is the number of
        // columns.
        std::set<int> lefts;
        int items = 0;
        for (auto* child : popup->getChildren())
            if (child->isVisible() && child->getHeight() > 0)
            {
                lefts.insert (child->getX());
                ++items;
            }
        EXPECT_EQ (items, c.items);
        EXPECT_EQ (static_cast<int> (lefts.size()), c.columns) << c.items << " items";

        // Drawn once, the list is armed.
        EXPECT_EQ (rig.laf.loadArmed, 1);

        rig.box.hidePopup();
        // Without this wait the next case could find the closing popup of this one instead of its
        // own.
        testsupport::dispatchUntil ([&] { return testsupport::otherShowingWindow (window) == nullptr; });
        // The content is declared after the window and destroyed before it, so both links are
        // undone while everything still exists.
        content.removeChildComponent (&rig.box);
        window.clearContentComponent();
    }
}
