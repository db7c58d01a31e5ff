#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The settings button's menu: the About window, the user guides in print and dark variants
// in three languages, storing the window width as the default size, and the four options
// that hold for every instance (audio dimming, hiss dim, colour-blind mode, the VU theme).
// It is built afresh on every click, with the ticks as they stand at that moment.
namespace SettingsMenu
{
// The result IDs the menu hands back. Stored nowhere: only the menu and its handler use them.
enum Item
{
    dismissed = 0,
    about = 1,
    guidePrintEnglish = 4,
    guidePrintGerman = 6,
    guidePrintJapanese = 8,
    guideDarkEnglish = 11,
    guideDarkGerman = 13,
    guideDarkJapanese = 15,
    setDefaultSize = 17,
    audioDimming = 18,
    hissDim = 19,
    colourBlindMode = 20,
    themeModern = 21,
    themeClassic = 22
};

// What the ticked items show.
struct Ticks
{
    bool audioDimming = true;
    bool hissDim = false;
    bool colourBlindMode = false;
    int meterTheme = 0; // 0 "Modern", anything else "Classic "
};

juce::PopupMenu build (const Ticks& ticks);

// The item with this result ID anywhere in the menu, its submenus included, or nullptr.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int itemID);
} // namespace SettingsMenu
