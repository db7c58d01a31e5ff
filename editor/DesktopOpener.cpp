#include "editor/DesktopOpener.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

bool openWithDefaultApplication (const juce::File& file, const juce::String& linuxOpener)
{
#if JUCE_LINUX || JUCE_BSD
    // A short-lived shell starts the opener in the background and exits at once, so the
    // opener belongs to the system, not to the host (no child left to reap), and the
    // host never waits on it. The shell reads only the fixed script: the opener's name
    // and the path arrive as its positional arguments and are expanded quoted.
    static constexpr const char* script = "command -v \"$0\" >/dev/null 2>&1 || exit 127\n"
                                          "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 &\n";

    const auto opener = linuxOpener.toStdString();
    const auto path = file.getFullPathName().toStdString();
    char shell[] = "/bin/sh";
    char option[] = "-c";
    char* const argv[] = { shell,
                           option,
                           const_cast<char*> (script),
                           const_cast<char*> (opener.c_str()),
                           const_cast<char*> (path.c_str()),
                           nullptr };

    pid_t child = 0;
    if (posix_spawn (&child, shell, nullptr, nullptr, argv, environ) != 0)
        return false;

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
    {
        // A host that reaps every child itself leaves nothing to wait for.
        if (errno != EINTR)
            return true;
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
#else
    juce::ignoreUnused (linuxOpener);
    return file.startAsProcess();
#endif
}
