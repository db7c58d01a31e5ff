// Two processes use one preset folder at once, as two hosts (or a VST3 and an AAX
// instance) do: each runs a processor with a preset bar and, for a while, loads, steps
// through, saves over and saves new presets at random. Then the folder is checked: no
// preset file may have gone missing, and no file the bars read or the folder ends with may
// be half written. Saves that another process's rewrite put back to an older content are
// counted and shown (each process only ever saves over its own presets, so the last value
// it wrote is the one its file should hold).
//
//   r573_preset_stress [--seconds S] [--folder DOCUMENTS]     two workers, then the check
//   r573_preset_stress --worker TAG --seconds S                one worker (the documents
//                                                              folder from R573_DOCUMENTS_DIR)
//
// Exit status 0 when nothing was lost or half written.

#include "editor/PresetManagerGui.h"
#include "processor/Identifiers.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolder.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{
juce::File presetFolderIn (const juce::File& documents)
{
    return documents.getChildFile (juce::String (ids::companyName) + "/" + ids::productName + "/Presets");
}

// A preset as a reader finds it: a state blob whose whole document parses, with the root
// "R573". A file cut short anywhere fails: its XML never closes.
bool isWhole (const juce::File& file)
{
    const auto document = PresetFolder::readDocument (file);
    return document != nullptr && PresetFolder::hasStateRoot (*document);
}

float storedInput (const juce::File& file)
{
    if (const auto document = PresetFolder::readDocument (file))
        if (const auto* child = document->getChildByAttribute ("id", ids::input))
            return static_cast<float> (child->getDoubleAttribute ("value"));
    return -1000.0f;
}

juce::Array<juce::File> listPresets (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + ids::presetExtension);
    files.removeIf ([] (const juce::File& f) { return f.getFileName().startsWithChar ('.'); });
    return files;
}

//==============================================================================
int runWorker (const juce::String& tag, double seconds)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<PluginProcessor>();
    processor->prepareToPlay (48000.0, 512);
    auto bar = std::make_unique<PresetManagerGui> (*processor);
    bar->setSize (450, 38);

    std::function<void (const juce::File&)> pending;
    bar->dialogs.chooseFileToSave =
        [&pending] (const juce::File&, const juce::String&, std::function<void (const juce::File&)> done)
    { pending = std::move (done); };
    int warnings = 0;
    bar->dialogs.showWarning = [&warnings] (const juce::String&, const juce::String&) { ++warnings; };

    const auto folder = processor->getPresetFolder().getFolder();
    juce::Random random (static_cast<juce::int64> (tag.hashCode64()));
    auto* input = processor->getParameterTree().getParameter (ids::input);
    const auto setInput = [input] (float dB) { input->setValueNotifyingHost (input->convertTo0to1 (dB)); };
    const auto randomInput = [&random] { return static_cast<float> (random.nextInt (3000)) / 100.0f - 15.0f; };

    std::map<juce::String, float> ownLastWritten; // full path -> Input written last
    int created = 0, loads = 0, saves = 0, scans = 0, badReads = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        auto& box = bar->getPresetBox();
        const int action = random.nextInt (100);
        if (action < 30 && box.getNumItems() > 0)
        {
            bar->getComboLAF().loadArmed = 1;
            box.setSelectedId (random.nextInt (box.getNumItems()) + 1, juce::sendNotificationSync);
            ++loads;
        }
        else if (action < 40)
        {
            bar->buttonClicked (random.nextBool() ? &bar->getNextButton() : &bar->getPreviousButton());
            ++loads;
        }
        else if (action < 60 && !ownLastWritten.empty())
        {
            // Save over one of this process's own presets.
            auto it = ownLastWritten.begin();
            std::advance (it, random.nextInt (static_cast<int> (ownLastWritten.size())));
            const int index = bar->getPresetFiles().indexOf (juce::File (it->first));
            if (index >= 0)
            {
                const float value = randomInput();
                box.setSelectedId (index + 1, juce::dontSendNotification);
                setInput (value);
                bar->presetLoaded = 0;
                bar->buttonClicked (&bar->getSaveButton());
                if (bar->presetLoaded == 1)
                {
                    it->second = value;
                    ++saves;
                }
            }
        }
        else if (action < 75)
        {
            const auto file = folder.getChildFile (tag + "-" + juce::String (created) + ids::presetExtension);
            const float value = randomInput();
            setInput (value);
            bar->buttonClicked (&bar->getSaveAsButton());
            if (pending != nullptr)
            {
                auto done = std::move (pending);
                pending = nullptr;
                done (file);
            }
            if (file.existsAsFile())
            {
                ownLastWritten[file.getFullPathName()] = value;
                std::printf ("created %s\n", file.getFullPathName().toRawUTF8());
                ++created;
            }
        }
        else if (action < 85)
        {
            bar->refreshPresetList();
        }
        else
        {
            for (const auto& file : listPresets (folder))
                if (!isWhole (file))
                {
                    std::printf ("bad %s\n", file.getFullPathName().toRawUTF8());
                    ++badReads;
                }
            ++scans;
        }

        if (random.nextInt (10) == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        processor->setPresetLoadPending (false);
    }

    for (const auto& [path, value] : ownLastWritten)
        std::printf ("last %s %.2f\n", path.toRawUTF8(), static_cast<double> (value));
    std::printf ("done %s loads=%d saves=%d created=%d scans=%d bad=%d warnings=%d\n", tag.toRawUTF8(), loads, saves,
                 created, scans, badReads, warnings);
    std::fflush (stdout);

    bar.reset();
    for (int i = 0; i < 2000 && processor->getPool().getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
    processor.reset();
    return badReads == 0 ? 0 : 1;
}

//==============================================================================
int runPair (double seconds, juce::File documents)
{
    const bool ownFolder = documents == juce::File();
    if (ownFolder)
        documents = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("r573-preset-stress-" + juce::Uuid().toDashedString());
    const auto folder = presetFolderIn (documents);
    folder.createDirectory();
    setenv ("R573_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);

    // Presets the workers find already there, in the folder and a subfolder.
    for (const auto* name : { "Alpha", "beta", "Gamma", "sub/Delta" })
    {
        const auto file = folder.getChildFile (juce::String (name) + ids::presetExtension);
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock blob;
        juce::XmlElement document (ids::productCode);
        juce::AudioProcessor::copyXmlToBinary (document, blob);
        file.replaceWithData (blob.getData(), blob.getSize());
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess first, second;
    const auto args = [&self, seconds] (const char* tag)
    {
        juce::StringArray command;
        command.addArray ({ self, juce::String ("--worker"), juce::String (tag), juce::String ("--seconds"),
                            juce::String (seconds) });
        return command;
    };
    if (!first.start (args ("P1")) || !second.start (args ("P2")))
    {
        std::printf ("could not start the workers\n");
        return 1;
    }

    // Read both outputs as they come, so neither worker blocks on a full pipe.
    juce::String output[2];
    juce::ChildProcess* children[2] = { &first, &second };
    char buffer[4096];
    while (first.isRunning() || second.isRunning())
    {
        bool read = false;
        for (int i = 0; i < 2; ++i)
            if (const int n = children[i]->readProcessOutput (buffer, sizeof (buffer)); n > 0)
            {
                output[i] += juce::String::fromUTF8 (buffer, n);
                read = true;
            }
        if (!read)
            juce::Thread::sleep (10);
    }
    for (int i = 0; i < 2; ++i)
        output[i] += children[i]->readAllProcessOutput();

    int failures = 0, stale = 0, createdFiles = 0;
    for (int i = 0; i < 2; ++i)
    {
        if (children[i]->getExitCode() != 0)
        {
            std::printf ("worker %d ended with %u\n", i + 1, children[i]->getExitCode());
            ++failures;
        }
        for (const auto& line : juce::StringArray::fromLines (output[i]))
        {
            if (line.startsWith ("created "))
            {
                ++createdFiles;
                const juce::File file (line.fromFirstOccurrenceOf ("created ", false, false));
                if (!file.existsAsFile())
                {
                    std::printf ("lost %s\n", file.getFullPathName().toRawUTF8());
                    ++failures;
                }
            }
            else if (line.startsWith ("last "))
            {
                const auto rest = line.fromFirstOccurrenceOf ("last ", false, false);
                const juce::File file (rest.upToLastOccurrenceOf (" ", false, false));
                const float expected = rest.fromLastOccurrenceOf (" ", false, false).getFloatValue();
                if (file.existsAsFile() && std::abs (storedInput (file) - expected) > 0.011f)
                    ++stale;
            }
            else if (line.startsWith ("bad "))
            {
                std::printf ("%s (read during the run)\n", line.toRawUTF8());
                ++failures;
            }
            else if (line.startsWith ("done "))
            {
                std::printf ("%s\n", line.toRawUTF8());
            }
        }
    }

    for (const auto* name : { "Default", "Alpha", "beta", "Gamma", "sub/Delta" })
        if (!folder.getChildFile (juce::String (name) + ids::presetExtension).existsAsFile())
        {
            std::printf ("lost %s\n", name);
            ++failures;
        }

    int files = 0;
    for (const auto& file : listPresets (folder))
    {
        ++files;
        if (!isWhole (file))
        {
            std::printf ("bad %s (at the end)\n", file.getFullPathName().toRawUTF8());
            ++failures;
        }
    }
    const int leftovers = folder.findChildFiles (juce::File::findFiles, true, ".*").size();

    std::printf ("%.1f s, %d files (%d created by the workers), %d hidden leftovers, %d saves overwritten by an older "
                 "content, %d failures\n",
                 seconds, files, createdFiles, leftovers, stale, failures);

    if (ownFolder)
        documents.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const int secondsAt = args.indexOf ("--seconds");
    const double seconds = secondsAt >= 0 ? args[secondsAt + 1].getDoubleValue() : 30.0;
    const int workerAt = args.indexOf ("--worker");
    if (workerAt >= 0)
        return runWorker (args[workerAt + 1], seconds);

    const int folderAt = args.indexOf ("--folder");
    return runPair (seconds, folderAt >= 0 ? juce::File (args[folderAt + 1]) : juce::File());
}
