#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the preset bar's list and its popup in flat light grey with black text and
// outlines, spreads long lists over several columns, and records that the popup has been
// drawn. The preset bar loads a preset on a selection change only once loadArmed is set,
// so the selection it makes itself when it opens loads nothing. Everything else is
// juce::LookAndFeel_V4's. Message thread only.
class ComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    ComboBoxLAF() = default;

    // Items per popup column before another column is added, and the most columns a
    // popup may have (JUCE would otherwise keep adding columns as the list grows).
    static constexpr int itemsPerColumn = 15;
    static constexpr int maximumColumns = 9;

    // Columns the popup of a list of this many items starts from.
    static int minimumColumnsFor (int numItems) noexcept;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    // juce::PopupMenu::LookAndFeelMethods
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    // Set once any popup item has been drawn, and by the bar's previous and next
    // buttons; nothing clears it.
    int loadArmed = 0;

    const juce::Colour panelColour { 0xffc9c9c9 };
    const juce::Colour highlightedTextColour { 0xffffffff };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLAF)
};
