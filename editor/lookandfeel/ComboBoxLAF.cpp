#include "editor/lookandfeel/ComboBoxLAF.h"

int ComboBoxLAF::minimumColumnsFor (int numItems) noexcept
{
    // One column up to 14 items, two from 15, three from 30, ... JUCE never lowers the
    // number of columns below the minimum it is given, so the minimum is capped too.
    return juce::jlimit (1, maximumColumns, juce::jmax (0, numItems) / itemsPerColumn + 1);
}

void ComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The box's text colour is set by its owner when it is built: setting a colour here
    // would rebuild the box's label in the middle of its first paint.
    const float corner = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const auto bounds = juce::Rectangle<int> (0, 0, width, height).toFloat();

    g.setColour (panelColour);
    g.fillRoundedRectangle (bounds, corner);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), corner, 1.0f);

    // A chevron a little closer to the right edge than JUCE's own.
    const int c = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath (static_cast<float> (width - 22), static_cast<float> (c - 2));
    arrow.lineTo (static_cast<float> (width - 15), static_cast<float> (c + 3));
    arrow.lineTo (static_cast<float> (width - 8), static_cast<float> (c - 2));
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::PopupMenu::Options ComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Read before the colour below: a colour change rebuilds the box's label, and the
    // label passed in would then be gone.
    const int itemHeight = label.getHeight();

    if (!box.isColourSpecified (juce::ComboBox::backgroundColourId) ||
        box.findColour (juce::ComboBox::backgroundColourId) != panelColour)
        box.setColour (juce::ComboBox::backgroundColourId, panelColour);

    // No item is marked as initially selected: the list opens without a highlight.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMinimumNumColumns (minimumColumnsFor (box.getNumItems()))
        .withMaximumNumColumns (maximumColumns)
        .withStandardItemHeight (itemHeight)
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

void ComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (panelColour);
}

void ComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour*)
{
    // Drawing any item means the user has the list open: from now on a selection change
    // is the user's and loads the preset.
    loadArmed = 1;

    g.setColour (panelColour);
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, area.getWidth(), area.getHeight(), 1);

    if (isSeparator)
    {
        auto line = area.reduced (5, 0);
        line.removeFromTop (juce::roundToInt (static_cast<float> (line.getHeight()) * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (highlightedTextColour);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    // Preset names are the point of the list: the font may use the whole row.
    auto font = getPopupMenuFont();
    const auto rowHeight = static_cast<float> (r.getHeight());
    if (font.getHeight() > rowHeight)
        font.setHeight (rowHeight);
    g.setFont (font);

    const int iconWidth = juce::jlimit (0, r.getWidth(), juce::roundToInt (rowHeight) - 5);
    const auto iconArea = r.removeFromLeft (iconWidth).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (0.5f * rowHeight));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto middle = static_cast<float> (r.getCentreY());
        juce::Path arrow;
        arrow.startNewSubPath (x, middle - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, middle);
        arrow.lineTo (x, middle + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}
