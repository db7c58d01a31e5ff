#pragma once

// A preset bar on a prepared processor in a fresh documents folder, with the desktop
// dialogs answered by the test, for the preset bar's tests.

#include "editor/PresetManagerGui.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <memory>
#include <vector>

namespace testsupport
{
inline juce::String presetWithInput (float inputDb, const juce::String& extraEntries = {})
{
    return "<R573><PARAM id=\"" + juce::String (ids::input) + "\" value=\"" + juce::String (inputDb) + "\"/>" +
           extraEntries + "</R573>";
}

inline juce::String extraEntry (const juce::String& id, const juce::String& value)
{
    return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Makes a folder that nothing can create files in while the object lives: its permission
// bits, and for a process running as root (whom the bits do not stop) the file system's
// immutable flag. ok is false where neither is possible here.
class UnwritableFolder
{
public:
    explicit UnwritableFolder (juce::File f)
        : folder (std::move (f))
    {
#if JUCE_LINUX
        const auto* path = folder.getFullPathName().toRawUTF8();
        chmod (path, 0555);
        if (geteuid() == 0)
            immutable = setImmutable (true);
        const auto probe = folder.getChildFile ("probe.tmp");
        ok = !probe.create().wasOk();
        if (!ok)
            probe.deleteFile();
#endif
    }

    ~UnwritableFolder()
    {
#if JUCE_LINUX
        if (immutable)
            setImmutable (false);
        chmod (folder.getFullPathName().toRawUTF8(), 0755);
#endif
    }

    bool ok = false;

private:
#if JUCE_LINUX
    bool setImmutable (bool on)
    {
        const int fd = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close (fd);
        return done;
    }
#endif

    juce::File folder;
    bool immutable = false;
};

class PresetBarRig
{
public:
    PresetBarRig() = default;
    ~PresetBarRig() { close(); }

    juce::File preset (const juce::String& relativeName) const
    {
        return documents.presets().getChildFile (relativeName + ids::presetExtension);
    }

    juce::File writePreset (const juce::String& relativeName, float inputDb, const juce::String& extraEntries = {})
    {
        return testsupport::writePreset (preset (relativeName), presetWithInput (inputDb, extraEntries));
    }

    // A prepared processor (its start-up chain runs over the folder) and a bar on it at its
    // design size, the dialogs answered here.
    void open (int width = 450, int height = 38)
    {
        if (processor == nullptr)
        {
            processor = std::make_unique<PreparedProcessor>();
            waitForOptionJobs();
        }
        openBar (width, height);
    }

    void openBar (int width = 450, int height = 38)
    {
        bar = std::make_unique<PresetManagerGui> (processor->processor);
        bar->setSize (width, height);
        bar->dialogs.showWarning = [this] (const juce::String& title, const juce::String& message) {
            warnings.push_back ({ title, message });
        };
        bar->dialogs.chooseFileToSave =
            [this] (const juce::File& start, const juce::String& pattern, std::function<void (const juce::File&)> done)
        {
            chooserStart = start;
            chooserPattern = pattern;
            pendingChoice = std::move (done);
        };
    }

    void close()
    {
        bar.reset();
        if (processor != nullptr)
            waitForOptionJobs();
        processor.reset();
    }

    void waitForOptionJobs() const
    {
        for (int i = 0; i < 1000 && processor->processor.getPool().getNumJobs() > 0; ++i)
            juce::Thread::sleep (5);
    }

    PluginProcessor& proc() { return processor->processor; }
    juce::ComboBox& box() { return bar->getPresetBox(); }

    float input() { return proc().getParameterTree().getRawParameterValue (ids::input)->load(); }
    void setInput (float dB)
    {
        auto* parameter = proc().getParameterTree().getParameter (ids::input);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (dB));
    }

    juce::var entry (const char* id) { return proc().getStateTreeValue (id, ids::extraSection); }
    void setEntry (const char* id, juce::var value) { proc().setStateTreeValue (value, id, ids::extraSection); }

    // The user picks an item in the open list. A load re-sends Hiss Dim, whose option job
    // rewrites the folder in the background: that is waited for.
    void choose (int itemId)
    {
        bar->getComboLAF().loadArmed = 1;
        box().setSelectedId (itemId, juce::sendNotificationSync);
        waitForOptionJobs();
    }

    // Save As, with the chooser answering this file (juce::File() cancels).
    void saveAs (const juce::File& answer)
    {
        bar->buttonClicked (&bar->getSaveAsButton());
        ASSERT_TRUE (pendingChoice != nullptr);
        auto done = std::move (pendingChoice);
        pendingChoice = nullptr;
        done (answer);
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock blob;
        proc().getStateInformation (blob);
        return blob;
    }

    juce::StringArray itemTexts()
    {
        juce::StringArray texts;
        for (int i = 0; i < box().getNumItems(); ++i)
            texts.add (box().getItemText (i));
        return texts;
    }

    ScopedDocumentsFolder documents;
    std::unique_ptr<PreparedProcessor> processor;
    std::unique_ptr<PresetManagerGui> bar;
    std::vector<std::pair<juce::String, juce::String>> warnings;
    std::function<void (const juce::File&)> pendingChoice;
    juce::File chooserStart;
    juce::String chooserPattern;
};
} // namespace testsupport
