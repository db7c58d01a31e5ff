/*
 * Assembles the settings popup from the caller's ticks and finds items in a finished menu by
 * result ID. The tree is built from the inside out, since addSubMenu takes a menu that is already
 * filled, and is returned by value.
 */
#include "editor/SettingsMenu.h"

namespace SettingsMenu
{
namespace
{
juce::PopupMenu languages (int english, int german, int japanese)
{
    juce::PopupMenu menu;
    menu.addItem (english, "English");
    menu.addItem (german, "German");
    menu.addItem (japanese, "Japanese");
    return menu;
}
} // namespace

juce::PopupMenu build (const Ticks& ticks)
{
    const auto print = languages (guidePrintEnglish, guidePrintGerman, guidePrintJapanese);
    const auto dark = languages (guideDarkEnglish, guideDarkGerman, guideDarkJapanese);

    juce::PopupMenu guides;
    guides.addSubMenu ("Print Mode", print);
    guides.addSubMenu ("Dark Mode", dark);

    juce::PopupMenu theme;
    // Exactly one theme is ticked whatever the value: 0 ticks this one, 1 or 7 the other.
    theme.addItem (themeModern, "Modern", true, ticks.meterTheme == 0);
    // The classic theme's name has kept its trailing blank since it was first shown.
    theme.addItem (themeClassic, "Classic ", true, ticks.meterTheme != 0);

    juce::PopupMenu menu;
    menu.addItem (about, "About");
    menu.addSubMenu ("User Guide", guides);
    menu.addItem (setDefaultSize, "Set Default Size");
    menu.addItem (audioDimming, "Audio Dimming Transition", true, ticks.audioDimming);
    menu.addItem (hissDim, "Hiss Dim", true, ticks.hissDim);
    menu.addItem (colourBlindMode, "Colorblind Mode", true, ticks.colourBlindMode);
    menu.addSubMenu ("VU Theme", theme);
    return menu;
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int itemID)
{
    // The true flag walks into submenus. Entries that open one are passed over, so only leaf items
    // match; the pointer refers into menu and must not outlive it.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemID && it.getItem().subMenu == nullptr)
            return &it.getItem();
    return nullptr;
}
} // namespace SettingsMenu
