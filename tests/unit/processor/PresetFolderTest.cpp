#include "processor/PresetFolder.h"
#include "processor/PluginProcessor.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testsupport;

namespace
{
juce::String presetXml (const juce::String& extras)
{
    return "<R573><PARAM id=\"qx_r573_input_sldr\" value=\"1.5\"/>" + extras + "</R573>";
}

juce::String extra (const juce::String& id, const juce::String& value)
{
    return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
}

juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;
    for (const auto& f : files)
        result.add (PresetFolder::getBaseName (f));
    return result;
}

juce::Array<juce::File> orderedList (const PresetFolder& folder)
{
    return PresetFolder::sortPresetFiles (PresetFolder::moveDefaultFirst (folder.findPresetFiles()));
}

void makeOld (const juce::File& file)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2));
}

// The state blob a processor currently holds, as a document.
std::unique_ptr<juce::XmlElement> stateOf (PluginProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return PresetFolder::readXmlFromBlob (state.getData(), static_cast<int> (state.getSize()));
}
} // namespace

TEST (PresetBlob, ReaderAcceptsOnlyStateBlobs)
{
    const auto valid = blobFromXml ("<R573><EXTRA id=\"a\" value=\"1\"/></R573>");
    ASSERT_GT (valid.getSize(), 9u);

    const auto withLength = [&] (juce::uint32 length)
    {
        auto b = valid;
        static_cast<juce::uint32*> (b.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return b;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool accepted;
    };
    juce::MemoryBlock wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock eightBytes (valid.getData(), 8);
    juce::MemoryBlock notXml;
    notXml.append (valid.getData(), 8);
    notXml.append ("this is not xml", 15);
    static_cast<juce::uint32*> (notXml.getData())[1] = 15;

    const Case cases[] = {
        { "valid", valid, true },
        { "8 bytes", eightBytes, false },
        { "wrong magic", wrongMagic, false },
        { "length 0", withLength (0), false },
        { "length with top bit", withLength (0x80000010u), false },
        { "length past the end", withLength (static_cast<juce::uint32> (valid.getSize()) * 4), true },
        { "not xml", notXml, false },
    };
    for (const auto& c : cases)
    {
        auto xml = PresetFolder::readXmlFromBlob (c.bytes.getData(), static_cast<int> (c.bytes.getSize()));
        EXPECT_EQ (xml != nullptr, c.accepted) << c.what;
    }
    EXPECT_EQ (PresetFolder::readXmlFromBlob (nullptr, 100), nullptr);
}

TEST (PresetFolder, NamesAndSortKeys)
{
    const juce::File dir ("/tmp/x");
    EXPECT_EQ (PresetFolder::getBaseName (dir.getChildFile ("My Preset.R573Preset")), "My Preset");
    EXPECT_EQ (PresetFolder::getBaseName (dir.getChildFile ("short")), "");
    EXPECT_EQ (PresetFolder::getSortKey (dir.getChildFile ("a.b.R573Preset")), "a.b");
    EXPECT_EQ (PresetFolder::getSortKey (dir.getChildFile (".R573Preset")), ".R573Preset");
    EXPECT_TRUE (PresetFolder::isDefaultPreset (dir.getChildFile ("dEfAuLt.R573Preset")));
    EXPECT_FALSE (PresetFolder::isDefaultPreset (dir.getChildFile ("Default.R573Preset.bak")));
}

TEST (PresetFolder, SortKeepsEntryZeroAndOrdersTheRestIgnoringCase)
{
    const juce::File dir ("/tmp/x");
    juce::Array<juce::File> files;
    for (auto* n : { "Default", "zeta", "Alpha", "beta", "Aardvark", "Gamma" })
        files.add (dir.getChildFile (juce::String (n) + ".R573Preset"));

    const auto sorted = PresetFolder::sortPresetFiles (files);
    EXPECT_EQ (names (sorted).joinIntoString (","), "Default,Aardvark,Alpha,beta,Gamma,zeta");

    // Short lists are left alone.
    juce::Array<juce::File> two { dir.getChildFile ("b.R573Preset"), dir.getChildFile ("a.R573Preset") };
    EXPECT_EQ (names (PresetFolder::sortPresetFiles (two)).joinIntoString (","), "b,a");
}

TEST (PresetFolder, MissingFolderListsNothing)
{
    ScopedDocumentsFolder docs;
    const PresetFolder folder (docs.presets());
    EXPECT_TRUE (folder.findPresetFiles().isEmpty());
    EXPECT_FALSE (docs.presets().exists());
}

TEST (PresetFolder, FolderIsBelowTheDocumentsFolder)
{
    ScopedDocumentsFolder docs;
    const PresetFolder folder;
    EXPECT_EQ (folder.getFolder(), docs.presets());
    EXPECT_EQ (folder.getDefaultPresetPath(), docs.presets().getChildFile ("Default.R573Preset"));
}

// One folder with everything the passes meet in practice.
TEST (PresetFolder, StartupChainOrdersRenumbersAndNamesAndTouchesNothingElse)
{
    ScopedDocumentsFolder docs;
    const auto dir = docs.presets();
    const auto outside = docs.outside();

    writePreset (dir.getChildFile ("Default.R573Preset"), presetXml (extra ("qx_r573_presetname", "Default")));
    writePreset (dir.getChildFile ("b.R573Preset"), presetXml (extra ("qx_r573_presetname", "b")));
    writePreset (dir.getChildFile ("A.R573Preset"), presetXml (extra ("qx_r573_presetindex", "7")));
    writePreset (dir.getChildFile ("c.R573Preset"),
                 presetXml (extra ("qx_r573_presetname", "wrong") + extra ("qx_r573_presetindex", "0")));
    writePreset (dir.getChildFile ("sub/d.R573Preset"), presetXml (extra ("Qx_R573_PresetIndex", "9")));

    const auto oldHidden = writePreset (dir.getChildFile (".old_temp1.R573Preset"), presetXml ({}));
    const auto newHidden = writePreset (dir.getChildFile ("sub/.new_temp2.R573Preset"), presetXml ({}));
    makeOld (oldHidden);

    const auto junk = dir.getChildFile ("zz-junk.R573Preset");
    const char junkBytes[] = "VC2!\x05\0\0\0<<<<<not a state";
    junk.replaceWithData (junkBytes, sizeof (junkBytes));

    // A link to a folder outside, holding a preset and an old hidden file.
    const auto outsidePreset = writePreset (outside.getChildFile ("e.R573Preset"), presetXml ({}));
    const auto outsideHidden = writePreset (outside.getChildFile (".x.R573Preset"), presetXml ({}));
    makeOld (outsideHidden);
    const auto outsidePresetBytes = fileBytes (outsidePreset);
    ASSERT_EQ (
        symlink (outside.getFullPathName().toRawUTF8(), dir.getChildFile ("linked").getFullPathName().toRawUTF8()), 0);

    PluginProcessor p;

    const auto list = orderedList (p.getPresetFolder());
    EXPECT_EQ (names (list).joinIntoString (","), "Default,A,b,c,d,zz-junk");

    struct Expect
    {
        const char* file;
        const char* name;
        const char* index;
    };
    const Expect expected[] = {
        { "Default.R573Preset", "Default", "<none>" },
        { "A.R573Preset", "A", "1" },
        { "b.R573Preset", "b", "<none>" },
        { "c.R573Preset", "c", "3" },
    };
    for (const auto& e : expected)
    {
        auto doc = readPreset (dir.getChildFile (e.file));
        ASSERT_NE (doc, nullptr) << e.file;
        EXPECT_EQ (entryValue (*doc, "qx_r573_presetname"), e.name) << e.file;
        EXPECT_EQ (entryValue (*doc, "qx_r573_presetindex"), e.index) << e.file;
        EXPECT_EQ (countEntries (*doc, "qx_r573_presetname"), 1) << e.file;
    }

    // The index entry is found whatever the case of its id, and keeps that id.
    auto d = readPreset (dir.getChildFile ("sub/d.R573Preset"));
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (entryValue (*d, "Qx_R573_PresetIndex"), "4");
    EXPECT_EQ (entryValue (*d, "qx_r573_presetname"), "d");

    EXPECT_FALSE (oldHidden.exists());
    EXPECT_TRUE (newHidden.exists());
    EXPECT_EQ (fileBytes (junk), juce::MemoryBlock (junkBytes, sizeof (junkBytes)));

    EXPECT_TRUE (outsideHidden.exists());
    EXPECT_EQ (fileBytes (outsidePreset), outsidePresetBytes);
    EXPECT_TRUE (dir.getChildFile ("linked").isSymbolicLink());

    // The Default it loaded carries the name the chain gave it.
    auto state = stateOf (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (entryValue (*state, "qx_r573_presetname"), "Default");
    EXPECT_EQ (p.getAbCurrentSlot(), 0);
}

TEST (PresetFolder, LinkedPresetFileIsNeverWrittenThrough)
{
    ScopedDocumentsFolder docs;
    const auto dir = docs.presets();
    writePreset (dir.getChildFile ("Default.R573Preset"), presetXml ({}));
    const auto target = writePreset (docs.outside().getChildFile ("target.R573Preset"), presetXml ({}));
    const auto before = fileBytes (target);
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                        dir.getChildFile ("link.R573Preset").getFullPathName().toRawUTF8()),
               0);

    PluginProcessor p;
    p.setDefaultPresetOption (3, "qx_r573_wwidth", "EXTRA");
    p.writeGlobalOptionToPresets (2, "qx_metertheme_btn", "EXTRA", 0);

    EXPECT_EQ (fileBytes (target), before);
}

TEST (PresetFolder, FirstRunCreatesTheDefaultFromTheConstructedState)
{
    ScopedDocumentsFolder docs;
    ASSERT_FALSE (docs.presets().exists());

    PluginProcessor p;

    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 1);

    auto doc = readPreset (file);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "R573");
    int params = 0, extras = 0;
    for (const auto* child : doc->getChildIterator())
    {
        params += child->getTagName() == "PARAM" ? 1 : 0;
        extras += child->getTagName() == "EXTRA" ? 1 : 0;
    }
    EXPECT_EQ (params, ids::numHostParameters);
    EXPECT_EQ (countEntries (*doc, ids::hissDim), 1);
    EXPECT_EQ (extras, 1);
    EXPECT_EQ (entryValue (*doc, "qx_r573_presetname"), "Default");
    EXPECT_EQ (entryValue (*doc, "qx_r573_presetindex"), "<none>");

    // A and B both hold the loaded Default, which is the live state.
    juce::MemoryBlock live;
    p.getStateInformation (live);
    EXPECT_FALSE (p.getAbStateA().isEmpty());
    EXPECT_EQ (p.getAbStateA(), live);
    EXPECT_EQ (p.getAbStateB(), live);
    EXPECT_EQ (p.getAbCurrentSlot(), 0);

    // A second instance starts from the same Default and adds no file.
    PluginProcessor second;
    juce::MemoryBlock secondLive;
    second.getStateInformation (secondLive);
    EXPECT_EQ (secondLive, live);
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 1);
}

TEST (PresetFolder, LowerCaseDefaultCountsAsTheDefault)
{
    ScopedDocumentsFolder docs;
    const auto lower =
        writePreset (docs.presets().getChildFile ("default.R573Preset"), presetXml (extra ("marker", "lower")));
    writePreset (docs.presets().getChildFile ("Aaa.R573Preset"), presetXml (extra ("marker", "aaa")));

    PluginProcessor p;

    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 2);
    EXPECT_EQ (names (orderedList (p.getPresetFolder())).joinIntoString (","), "default,Aaa");
    auto state = stateOf (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (entryValue (*state, "marker"), "lower");
    EXPECT_EQ (entryValue (*state, "qx_r573_presetname"), "default");

    p.setDefaultPresetOption (2, "qx_r573_xpndfx_btn", "EXTRA");
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_xpndfx_btn", "EXTRA"), juce::var ("2"));
    EXPECT_EQ (entryValue (*readPreset (lower), "qx_r573_xpndfx_btn"), "2");
}

TEST (PresetFolder, CaseVariantsOfTheDefaultAreNotMerged)
{
    ScopedDocumentsFolder docs;
    const auto upper =
        writePreset (docs.presets().getChildFile ("Default.R573Preset"), presetXml (extra ("marker", "upper")));
    const auto lower =
        writePreset (docs.presets().getChildFile ("default.R573Preset"), presetXml (extra ("marker", "lower")));

    PluginProcessor p;

    const auto list = orderedList (p.getPresetFolder());
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0], upper);

    auto state = stateOf (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (entryValue (*state, "marker"), "upper");

    p.setDefaultPresetOption (1400, "qx_r573_wwidth", "EXTRA");
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_wwidth", "EXTRA"), juce::var ("1400"));

    auto upperDoc = readPreset (upper);
    auto lowerDoc = readPreset (lower);
    ASSERT_NE (upperDoc, nullptr);
    ASSERT_NE (lowerDoc, nullptr);
    EXPECT_EQ (entryValue (*upperDoc, "qx_r573_wwidth"), "1400");
    EXPECT_EQ (entryValue (*upperDoc, "marker"), "upper");
    EXPECT_EQ (entryValue (*lowerDoc, "qx_r573_wwidth"), "<none>");
    EXPECT_EQ (entryValue (*lowerDoc, "marker"), "lower");

    // The choice does not depend on the order the directory happens to list them in.
    juce::Array<juce::File> reversed { lower, upper };
    EXPECT_EQ (PresetFolder::moveDefaultFirst (reversed)[0], upper);
    juce::Array<juce::File> nested { docs.presets().getChildFile ("sub/Default.R573Preset"), lower };
    EXPECT_EQ (PresetFolder::moveDefaultFirst (nested)[0], lower);
}

TEST (PresetFolder, UnwritableDocumentsFolderKeepsTheConstructedState)
{
    ScopedDocumentsFolder docs;
    // A regular file where the documents folder should be: nothing can be created below it.
    const auto blocker = docs.root.getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");
    docs.point (blocker);

    PluginProcessor p;

    EXPECT_TRUE (p.getAbStateA().isEmpty());
    EXPECT_TRUE (p.getAbStateB().isEmpty());
    auto state = stateOf (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (entryValue (*state, "qx_r573_presetname"), "<none>");

    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_fxdim_btn", "EXTRA"), juce::var (-1));
    p.setDefaultPresetOption (2, "qx_r573_fxdim_btn", "EXTRA");
    p.writeGlobalOptionToPresets (2, "qx_r573_cblind_btn", "EXTRA", 0);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (PresetFolder, DefaultThatIsNotABlobKeepsTheConstructedState)
{
    ScopedDocumentsFolder docs;
    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    file.getParentDirectory().createDirectory();
    const char junk[] = "garbage that is not a blob";
    file.replaceWithData (junk, sizeof (junk));

    PluginProcessor p;

    // The bytes are handed to the state reader, which ignores them; the slots
    // then hold the constructed state and the file keeps its bytes.
    EXPECT_EQ (fileBytes (file), juce::MemoryBlock (junk, sizeof (junk)));
    juce::MemoryBlock live;
    p.getStateInformation (live);
    EXPECT_EQ (p.getAbStateA(), live);
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 1);
}

TEST (PresetFolder, NewInstanceTakesTheDefaultsParameters)
{
    ScopedDocumentsFolder docs;
    {
        PluginProcessor first;
    }
    // Edit the Default's Input value by hand, as another session would have saved it.
    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    auto doc = readPreset (file);
    ASSERT_NE (doc, nullptr);
    for (auto* child : doc->getChildIterator())
        if (child->getStringAttribute ("id") == ids::input)
            child->setAttribute ("value", "3.5");
    ASSERT_TRUE (PresetFolder::writeDocument (file, *doc));

    PluginProcessor p;
    EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue (ids::input)->load(), 3.5f);
    EXPECT_FLOAT_EQ (p.getSettingValues().get (182), 3.5f);

    juce::MemoryBlock live;
    p.getStateInformation (live);
    EXPECT_EQ (p.getAbStateA(), live);
    EXPECT_EQ (p.getAbStateB(), live);
    EXPECT_EQ (p.getAbCurrentSlot(), 0);
}
