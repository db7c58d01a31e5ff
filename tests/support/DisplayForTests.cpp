#include "tests/support/DisplayForTests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

namespace
{
// A bare X server without a window manager lacks the window-manager atoms, and JUCE, which
// looks them up once as it starts, then uses 0 for them (an X error that ends the process).
// A client of our own names them before main runs and stays connected, so the server keeps
// them. Without a display it does nothing.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
#if JUCE_LINUX
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
            for (const auto* name :
                 { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                   "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);
#endif
    }

    ~WindowManagerAtoms()
    {
#if JUCE_LINUX
        if (display != nullptr)
            XCloseDisplay (display);
#endif
    }

    bool connected() const
    {
        return display != nullptr;
    }

private:
#if JUCE_LINUX
    Display* display = nullptr;
#else
    void* display = nullptr;
#endif
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace

namespace testsupport
{
bool hasDisplay()
{
    return windowManagerAtoms.connected() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace testsupport

namespace testsupport
{
bool dispatchUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

juce::Component* otherShowingWindow (const juce::Component& apartFrom)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &apartFrom && c->isShowing())
            return c;
    return nullptr;
}
} // namespace testsupport
