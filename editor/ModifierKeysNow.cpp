// The X11 declarations of JUCE's window system, for asking the X server for its key state
// (JUCE acts on this only where it uses X11).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/ModifierKeysNow.h"

juce::ModifierKeys readModifierKeysNow()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
    {
        if (auto* display = windowSystem->getDisplay())
        {
            ::Window root = 0, child = 0;
            int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
            unsigned int mask = 0;
            bool answered = false;
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                auto* x11 = juce::X11Symbols::getInstance();
                answered = x11->xQueryPointer (display, x11->xRootWindow (display, x11->xDefaultScreen (display)),
                                               &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) != False;
            }
            if (answered)
            {
                // The server's own state of the keyboard and the pointer, whichever window
                // has the focus. Alt is the first modifier on every usual keyboard map.
                int flags = 0;
                if ((mask & ShiftMask) != 0)
                    flags |= juce::ModifierKeys::shiftModifier;
                if ((mask & ControlMask) != 0)
                    flags |= juce::ModifierKeys::ctrlModifier;
                if ((mask & Mod1Mask) != 0)
                    flags |= juce::ModifierKeys::altModifier;
                if ((mask & Button1Mask) != 0)
                    flags |= juce::ModifierKeys::leftButtonModifier;
                if ((mask & Button2Mask) != 0)
                    flags |= juce::ModifierKeys::middleButtonModifier;
                if ((mask & Button3Mask) != 0)
                    flags |= juce::ModifierKeys::rightButtonModifier;
                return juce::ModifierKeys (flags);
            }
        }
    }
#endif
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}
