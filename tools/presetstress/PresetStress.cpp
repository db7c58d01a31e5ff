// Two processes use one preset folder at once, as two hosts (or a VST3 and an AAX
// instance) do: each runs a processor with a preset bar and, for a while, loads, steps
// through, saves over and saves new presets at random. Then the folder is checked: no
// preset file may have gone missing, no file the bars read or the folder ends with may be
// half written, and no save may have been put back to an older content by the other
// process's rewrite (each process only ever saves over its own presets, so the last value
// it wrote is the one its file should hold).
//
// With --overlap the two do what overlaps most: one rewrites the whole folder without a
// pause (the list refresh, whose passes rewrite stale index entries, and option changes,
// which rewrite every file), the other saves over its own presets as fast as it can, each
// save leaving an index entry the next pass has to rewrite, and checks before each save
// that the file still holds the last one. A pass that read a file before the save and wrote it after would put
// the old content back.
//
//   r573_preset_stress [--seconds S] [--folder DOCUMENTS] [--overlap]   two workers, then the check
//   r573_preset_stress --worker TAG --seconds S [--overlap]             one worker (the documents
//                                                                       folder from R573_DOCUMENTS_DIR)
//
// Exit status 0 when nothing was lost, half written or put back.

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

// The document of a preset file as it was when it was opened. The checks read through the
// open file alone, to its end: JUCE's whole-file reads take the length from the name, which
// by then may be the next version's, and would make a whole file look cut short.
std::unique_ptr<juce::XmlElement> readOpenedFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return {};
    juce::MemoryBlock bytes;
    char chunk[8192];
    while (bytes.getSize() <= static_cast<size_t> (PresetFolder::maximumPresetFileSize))
    {
        const int n = in.read (chunk, static_cast<int> (sizeof (chunk)));
        if (n <= 0)
            break;
        bytes.append (chunk, static_cast<size_t> (n));
    }
    const int total = static_cast<int> (bytes.getSize());
    if (total == 0 || total > PresetFolder::maximumPresetFileSize)
        return {};
    return PresetFolder::readXmlFromBlob (bytes.getData(), total);
}

// A preset as a reader finds it: a state blob whose whole document parses, with the root
// "R573". A file cut short anywhere fails: its XML never closes.
bool isWhole (const juce::File& file)
{
    const auto document = readOpenedFile (file);
    return document != nullptr && PresetFolder::hasStateRoot (*document);
}

float storedInput (const juce::File& file)
{
    if (const auto document = readOpenedFile (file))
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
// A processor with a preset bar whose save-as dialog answers with a chosen file.
struct BarRig
{
    BarRig()
    {
        processor->prepareToPlay (48000.0, 512);
        bar->setSize (450, 38);
        bar->dialogs.chooseFileToSave =
            [this] (const juce::File&, const juce::String&, std::function<void (const juce::File&)> done)
        { pending = std::move (done); };
        bar->dialogs.showWarning = [this] (const juce::String&, const juce::String&) { ++warnings; };
    }

    ~BarRig()
    {
        bar.reset();
        for (int i = 0; i < 2000 && processor->getPool().getNumJobs() > 0; ++i)
            juce::Thread::sleep (5);
    }

    void setInput (float dB)
    {
        auto* input = processor->getParameterTree().getParameter (ids::input);
        input->setValueNotifyingHost (input->convertTo0to1 (dB));
    }

    // Save-as to the file, with the Input at the value; true when the file is there.
    bool saveAs (const juce::File& file, float value)
    {
        setInput (value);
        bar->buttonClicked (&bar->getSaveAsButton());
        if (pending != nullptr)
        {
            auto done = std::move (pending);
            pending = nullptr;
            done (file);
        }
        return file.existsAsFile();
    }

    // Save over the file through the list, with the Input at the value; true when saved.
    bool saveOver (const juce::File& file, float value)
    {
        const int index = bar->getPresetFiles().indexOf (file);
        if (index < 0)
            return false;
        bar->getPresetBox().setSelectedId (index + 1, juce::dontSendNotification);
        setInput (value);
        bar->presetLoaded = 0;
        bar->buttonClicked (&bar->getSaveButton());
        return bar->presetLoaded == 1;
    }

    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    std::unique_ptr<PresetManagerGui> bar = std::make_unique<PresetManagerGui> (*processor);
    std::function<void (const juce::File&)> pending;
    int warnings = 0;
};

// Rewrites the whole folder again and again: list refreshes and option changes.
int runRewriter (const juce::String& tag, double seconds)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    BarRig rig;
    int refreshes = 0, optionWrites = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        rig.bar->refreshPresetList();
        ++refreshes;
        if (refreshes % 2 == 0)
        {
            // A changed value: every preset with options is read, changed and written.
            rig.processor->writeGlobalOptionToPresets (optionWrites % 2 + 1, ids::meterTheme, ids::extraSection, 0);
            ++optionWrites;
        }
    }
    std::printf ("done %s refreshes=%d optionwrites=%d warnings=%d\n", tag.toRawUTF8(), refreshes, optionWrites,
                 rig.warnings);
    std::fflush (stdout);
    return 0;
}

// Saves over its own presets as fast as it can, and before each save checks the file still
// holds what the last save put there.
int runSaver (const juce::String& tag, double seconds)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    BarRig rig;
    const auto folder = rig.processor->getPresetFolder().getFolder();
    juce::Random random (static_cast<juce::int64> (tag.hashCode64()));
    const auto randomInput = [&random] { return static_cast<float> (random.nextInt (3000)) / 100.0f - 15.0f; };

    std::map<juce::String, float> ownLastWritten;
    for (int i = 0; i < 3; ++i)
    {
        const auto file = folder.getChildFile (tag + "-" + juce::String (i) + ids::presetExtension);
        const float value = randomInput();
        if (rig.saveAs (file, value))
        {
            ownLastWritten[file.getFullPathName()] = value;
            std::printf ("created %s\n", file.getFullPathName().toRawUTF8());
        }
    }
    if (ownLastWritten.empty())
    {
        std::printf ("done %s saves=0 (no preset could be created)\n", tag.toRawUTF8());
        return 1;
    }

    int saves = 0, reverted = 0, badReads = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        auto it = ownLastWritten.begin();
        std::advance (it, random.nextInt (static_cast<int> (ownLastWritten.size())));
        const juce::File file (it->first);

        // Nothing but this process changes the Input in its files: whatever else happened
        // to the file since its last save, it still holds the value saved then.
        if (!isWhole (file))
        {
            std::printf ("bad %s\n", file.getFullPathName().toRawUTF8());
            ++badReads;
        }
        else if (std::abs (storedInput (file) - it->second) > 0.011f)
        {
            std::printf ("reverted %s\n", file.getFullPathName().toRawUTF8());
            ++reverted;
        }

        const float value = randomInput();
        // An index no list gives: the other process's next pass rewrites this file.
        rig.processor->setStateTreeValue (juce::var (100 + saves % 7), ids::presetIndex, ids::extraSection);
        if (rig.saveOver (file, value))
        {
            it->second = value;
            ++saves;
        }
    }

    for (const auto& [path, value] : ownLastWritten)
        std::printf ("last %s %.2f\n", path.toRawUTF8(), static_cast<double> (value));
    std::printf ("done %s saves=%d reverted=%d bad=%d warnings=%d\n", tag.toRawUTF8(), saves, reverted, badReads,
                 rig.warnings);
    std::fflush (stdout);
    return badReads == 0 ? 0 : 1;
}

//==============================================================================
int runPair (double seconds, juce::File documents, bool overlap)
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
    const auto args = [&self, seconds, overlap] (const char* tag)
    {
        juce::StringArray command;
        command.addArray ({ self, juce::String ("--worker"), juce::String (tag), juce::String ("--seconds"),
                            juce::String (seconds) });
        if (overlap)
            command.add ("--overlap");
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

    int failures = 0, stale = 0, reverted = 0, createdFiles = 0;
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
            else if (line.startsWith ("reverted "))
            {
                std::printf ("%s (read back after its save)\n", line.toRawUTF8());
                ++reverted;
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

    failures += stale + reverted;
    std::printf ("%.1f s, %d files (%d created by the workers), %d hidden leftovers, %d saves overwritten by an older "
                 "content (%d seen by the saves, %d at the end), %d failures\n",
                 seconds, files, createdFiles, leftovers, stale + reverted, reverted, stale, failures);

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
    const bool overlap = args.contains ("--overlap");
    const int workerAt = args.indexOf ("--worker");
    if (workerAt >= 0)
    {
        const auto tag = args[workerAt + 1];
        if (!overlap)
            return runWorker (tag, seconds);
        return tag == "P1" ? runRewriter (tag, seconds) : runSaver (tag, seconds);
    }

    const int folderAt = args.indexOf ("--folder");
    return runPair (seconds, folderAt >= 0 ? juce::File (args[folderAt + 1]) : juce::File(), overlap);
}
