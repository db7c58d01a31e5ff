/*
 * Runs the preset folder code and the processor against temporary documents folders on the real
 * file system, and checks which files are listed, ordered, loaded, rewritten or left alone. Most
 * tests fill a folder, construct a PluginProcessor, whose constructor runs the start-up passes and
 * loads the Default, and then read files and state back. The ScopedDocumentsFolder has to come
 * before the processor, which looks for its folder during construction. The later tests compare
 * bytes, modes, owners and links from before and after the writers ran.
 */
#include "processor/PresetFolder.h"
#include "processor/PluginProcessor.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace
{
// The extras go in as raw XML between the one parameter and the closing tag, so they must be well
// formed.
juce::String presetXml (const juce::String& extras)
{
    return "<R573><PARAM id=\"qx_r573_input_sldr\" value=\"1.5\"/>" + extras + "</R573>";
}

// Neither argument is escaped, so a quote or an ampersand in one of them would break the document.
juce::String extra (const juce::String& id, const juce::String& value)
{
    return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Base names drop the folder, so sub/d.R573Preset appears simply as "d" in the joined lists the
// tests compare.
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;
    for (const auto& f : files)
        result.add (PresetFolder::getBaseName (f));
    return result;
}

// The Default has to be moved to the front before sorting, because the sort leaves entry zero
// where it is and orders only what follows.
juce::Array<juce::File> orderedList (const PresetFolder& folder)
{
    return PresetFolder::sortPresetFiles (PresetFolder::moveDefaultFirst (folder.findPresetFiles()));
}

// Two minutes are enough for a hidden temporary file to count as a leftover in the start-up
// passes. A file just written does not.
void makeOld (const juce::File& file)
{
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2));
}

// The state blob a processor currently holds, as a document.
std::unique_ptr<juce::XmlElement> stateOf (PluginProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // The result is null if the blob cannot be read, so callers assert on it before they look up
    // entries.
    return PresetFolder::readXmlFromBlob (state.getData(), static_cast<int> (state.getSize()));
}
} // namespace

// A state blob starts with eight header bytes, the magic and then a length at byte 4, followed by
// the XML text. Each case damages one of these parts.
TEST (PresetBlob, ReaderAcceptsOnlyStateBlobs)
{
    const auto valid = blobFromXml ("<R573><EXTRA id=\"a\" value=\"1\"/></R573>");
    // Makes sure there is text behind the header, so that cutting the blob to 8 bytes below really
    // removes something.
    ASSERT_GT (valid.getSize(), 9u);

    // Copies the valid blob and replaces only its length, the second 32-bit word, which is stored
    // little-endian on every platform.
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
    // The length agrees with the 15 characters appended, so the refusal has to come from the XML
    // parser and not from the header check.
    static_cast<juce::uint32*> (notXml.getData())[1] = 15;

    // A length of zero, or one that is negative as a signed integer, is refused. One that reaches
    // past the buffer is accepted, so a reader has to limit it to the bytes present.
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
    // A null pointer is refused even with a size that claims 100 bytes.
    EXPECT_EQ (PresetFolder::readXmlFromBlob (nullptr, 100), nullptr);
}

TEST (PresetFolder, NamesAndSortKeys)
{
    // No file is created here: the helpers are called on paths alone.
    const juce::File dir ("/tmp/x");
    EXPECT_EQ (PresetFolder::getBaseName (dir.getChildFile ("My Preset.R573Preset")), "My Preset");
    // The name is shorter than the preset extension, which leaves an empty base name.
    EXPECT_EQ (PresetFolder::getBaseName (dir.getChildFile ("short")), "");
    // Only the last extension is dropped for the key, so earlier dots stay. A name made of nothing
    // but the extension is its own key.
    EXPECT_EQ (PresetFolder::getSortKey (dir.getChildFile ("a.b.R573Preset")), "a.b");
    EXPECT_EQ (PresetFolder::getSortKey (dir.getChildFile (".R573Preset")), ".R573Preset");
    EXPECT_TRUE (PresetFolder::isDefaultPreset (dir.getChildFile ("dEfAuLt.R573Preset")));
    // The whole file name is compared without regard to case, so anything behind the extension
    // rules the file out.
    EXPECT_FALSE (PresetFolder::isDefaultPreset (dir.getChildFile ("Default.R573Preset.bak")));
}

TEST (PresetFolder, SortKeepsEntryZeroAndOrdersTheRestIgnoringCase)
{
    const juce::File dir ("/tmp/x");
    juce::Array<juce::File> files;
    // The Default is added first because the sort trusts its caller about entry zero.
    for (auto* n : { "Default", "zeta", "Alpha", "beta", "Aardvark", "Gamma" })
        files.add (dir.getChildFile (juce::String (n) + ".R573Preset"));

    const auto sorted = PresetFolder::sortPresetFiles (files);
    EXPECT_EQ (names (sorted).joinIntoString (","), "Default,Aardvark,Alpha,beta,Gamma,zeta");

    // Short lists are left alone.
    juce::Array<juce::File> two { dir.getChildFile ("b.R573Preset"), dir.getChildFile ("a.R573Preset") };
    // With entry zero fixed, a list of two has nothing left to reorder, so b stays ahead of a.
    EXPECT_EQ (names (PresetFolder::sortPresetFiles (two)).joinIntoString (","), "b,a");

    // Keys that compare equal come out in one order whatever order the
    // directory listed them in, so every instance shows the same list.
    juce::Array<juce::File> equal { dir.getChildFile ("Default.R573Preset"), dir.getChildFile ("sub/pad.R573Preset"),
                                    dir.getChildFile ("Pad.R573Preset"),     dir.getChildFile ("pad.R573Preset"),
                                    dir.getChildFile ("a/Pad.R573Preset"),   dir.getChildFile ("Lead.R573Preset") };
    const auto first = PresetFolder::sortPresetFiles (equal);
    // Five entries follow the fixed one. Each step moves the first of them to the end, so
    // rotations 1 to 4 give four other orders, and a fifth would return to the start.
    for (int rotation = 1; rotation < 5; ++rotation)
    {
        auto shuffled = equal;
        for (int r = 0; r < rotation; ++r)
            shuffled.move (1, shuffled.size() - 1);
        EXPECT_EQ (PresetFolder::sortPresetFiles (shuffled), first) << rotation;
    }
    // Among keys that differ only in case, the capital comes first. The names hide the folders, so
    // the order of the two Pads is covered only by the full path comparison in the loop.
    EXPECT_EQ (names (first).joinIntoString (","), "Default,Lead,Pad,Pad,pad,pad");
}

TEST (PresetFolder, MissingFolderListsNothing)
{
    ScopedDocumentsFolder docs;
    const PresetFolder folder (docs.presets());
    EXPECT_TRUE (folder.findPresetFiles().isEmpty());
    // Listing must not create the folder as a side effect.
    EXPECT_FALSE (docs.presets().exists());
}

TEST (PresetFolder, FolderIsBelowTheDocumentsFolder)
{
    ScopedDocumentsFolder docs;
    // Without an argument the folder is derived from the current documents folder, which docs has
    // already redirected.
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
    // This preset has no index entry. Renumbering adds none, yet the preset still takes place 2 in
    // the list, so c becomes 3.
    writePreset (dir.getChildFile ("b.R573Preset"), presetXml (extra ("qx_r573_presetname", "b")));
    writePreset (dir.getChildFile ("A.R573Preset"), presetXml (extra ("qx_r573_presetindex", "7")));
    writePreset (dir.getChildFile ("c.R573Preset"),
                 presetXml (extra ("qx_r573_presetname", "wrong") + extra ("qx_r573_presetindex", "0")));
    // Presets in sub folders are sorted by their own name along with the others, which puts d at
    // place 4.
    writePreset (dir.getChildFile ("sub/d.R573Preset"), presetXml (extra ("Qx_R573_PresetIndex", "9")));

    // Two hidden files that differ in age: only the one made old below may be removed.
    const auto oldHidden = writePreset (dir.getChildFile (".old_temp1.R573Preset"), presetXml ({}));
    const auto newHidden = writePreset (dir.getChildFile ("sub/.new_temp2.R573Preset"), presetXml ({}));
    makeOld (oldHidden);

    const auto junk = dir.getChildFile ("zz-junk.R573Preset");
    const char junkBytes[] = "VC2!\x05\0\0\0<<<<<not a state";
    // The text behind the header is not XML, so the file is listed by its name but cannot be
    // rewritten. sizeof includes the terminating zero, and the comparison below uses the same
    // size.
    junk.replaceWithData (junkBytes, sizeof (junkBytes));

    // A link to a folder outside, holding a preset and an old hidden file.
    const auto outsidePreset = writePreset (outside.getChildFile ("e.R573Preset"), presetXml ({}));
    const auto outsideHidden = writePreset (outside.getChildFile (".x.R573Preset"), presetXml ({}));
    // Made old so that it would be deleted if the clean-up followed the link.
    makeOld (outsideHidden);
    const auto outsidePresetBytes = fileBytes (outsidePreset);
    ASSERT_EQ (
        symlink (outside.getFullPathName().toRawUTF8(), dir.getChildFile ("linked").getFullPathName().toRawUTF8()), 0);

    // The start-up chain runs inside this constructor, so all files have to be in place by now.
    PluginProcessor p;

    const auto list = orderedList (p.getPresetFolder());
    // The missing "e" shows that the linked folder is not searched, while "d" shows that a real
    // sub folder is.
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
        // A wrong name has to be replaced in place. A second entry appended behind it would make
        // the count 2.
        EXPECT_EQ (countEntries (*doc, "qx_r573_presetname"), 1) << e.file;
    }

    // The index entry is found whatever the case of its id, and keeps that id.
    auto d = readPreset (dir.getChildFile ("sub/d.R573Preset"));
    ASSERT_NE (d, nullptr);
    // Looked up by the original spelling, so an entry that was renamed or added in lower case
    // would not satisfy this.
    EXPECT_EQ (entryValue (*d, "Qx_R573_PresetIndex"), "4");
    EXPECT_EQ (entryValue (*d, "qx_r573_presetname"), "d");

    EXPECT_FALSE (oldHidden.exists());
    EXPECT_TRUE (newHidden.exists());
    EXPECT_EQ (fileBytes (junk), juce::MemoryBlock (junkBytes, sizeof (junkBytes)));

    EXPECT_TRUE (outsideHidden.exists());
    EXPECT_EQ (fileBytes (outsidePreset), outsidePresetBytes);
    // The link itself has to survive too, not only what it points to.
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

    // Neither the start-up passes nor the two option writes below may reach the target through the
    // link.
    PluginProcessor p;
    p.setDefaultPresetOption (3, "qx_r573_wwidth", "EXTRA");
    p.writeGlobalOptionToPresets (2, "qx_metertheme_btn", "EXTRA", 0);

    EXPECT_EQ (fileBytes (target), before);
}

TEST (PresetFolder, FirstRunCreatesTheDefaultFromTheConstructedState)
{
    ScopedDocumentsFolder docs;
    // The test means nothing if the folder is already there, so it stops here in that case.
    ASSERT_FALSE (docs.presets().exists());

    PluginProcessor p;

    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    ASSERT_TRUE (file.existsAsFile());
    // The search includes every file, so a temporary file left by the write would be counted as
    // well.
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 1);

    auto doc = readPreset (file);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "R573");
    int params = 0, extras = 0;
    // The two kinds of entry are counted apart: one PARAM for each host parameter, and a single
    // EXTRA.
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
    // Checked first so that the comparisons below cannot succeed merely because all blobs are
    // empty.
    EXPECT_FALSE (p.getAbStateA().isEmpty());
    EXPECT_EQ (p.getAbStateA(), live);
    EXPECT_EQ (p.getAbStateB(), live);
    EXPECT_EQ (p.getAbCurrentSlot(), 0);

    // A second instance starts from the same Default and adds no file.
    PluginProcessor second;
    juce::MemoryBlock secondLive;
    second.getStateInformation (secondLive);
    // Equal blobs mean that loading the file reproduces the state it was written from, byte for
    // byte.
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

    // Still the two files written above, so no Default in the usual spelling was added beside the
    // lower-case one.
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 2);
    // "default" leads although "Aaa" sorts before it, because it is moved to the front before the
    // sort.
    EXPECT_EQ (names (orderedList (p.getPresetFolder())).joinIntoString (","), "default,Aaa");
    auto state = stateOf (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (entryValue (*state, "marker"), "lower");
    EXPECT_EQ (entryValue (*state, "qx_r573_presetname"), "default");

    p.setDefaultPresetOption (2, "qx_r573_xpndfx_btn", "EXTRA");
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_xpndfx_btn", "EXTRA"), juce::var ("2"));
    // Read from disk as well, to show that the option went into the lower-case file.
    EXPECT_EQ (entryValue (*readPreset (lower), "qx_r573_xpndfx_btn"), "2");
}

// Needs a file system that tells names apart by case, or the second write would replace the first
// file.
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
    // The exact spelling wins over the lower-case one when both lie in the same folder.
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
    // The other variant must not receive the option, or the two files would start to mix.
    EXPECT_EQ (entryValue (*lowerDoc, "qx_r573_wwidth"), "<none>");
    EXPECT_EQ (entryValue (*lowerDoc, "marker"), "lower");

    // The choice does not depend on the order the directory happens to list them in.
    juce::Array<juce::File> reversed { lower, upper };
    EXPECT_EQ (PresetFolder::moveDefaultFirst (reversed)[0], upper);
    juce::Array<juce::File> nested { docs.presets().getChildFile ("sub/Default.R573Preset"), lower };
    // A Default in a sub folder loses to one directly in the folder, even though its spelling is
    // the exact one.
    EXPECT_EQ (PresetFolder::moveDefaultFirst (nested)[0], lower);
}

TEST (PresetFolder, UnwritableDocumentsFolderKeepsTheConstructedState)
{
    ScopedDocumentsFolder docs;
    // A regular file where the documents folder should be: nothing can be created below it.
    const auto blocker = docs.root.getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");
    // Redirects the documents folder to the regular file, which has to happen before the processor
    // is constructed.
    docs.point (blocker);

    PluginProcessor p;

    // No Default could be created or loaded, so the comparison slots stay empty instead of taking
    // the constructed state.
    EXPECT_TRUE (p.getAbStateA().isEmpty());
    EXPECT_TRUE (p.getAbStateB().isEmpty());
    auto state = stateOf (p);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (entryValue (*state, "qx_r573_presetname"), "<none>");

    // An option that cannot be read is reported as -1.
    EXPECT_EQ (p.getDefaultPresetOption ("qx_r573_fxdim_btn", "EXTRA"), juce::var (-1));
    // The writers have to return without creating anything, and the processor must still be able
    // to prepare for playback.
    p.setDefaultPresetOption (2, "qx_r573_fxdim_btn", "EXTRA");
    p.writeGlobalOptionToPresets (2, "qx_r573_cblind_btn", "EXTRA", 0);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (PresetFolder, DefaultThatIsNotABlobKeepsTheConstructedState)
{
    ScopedDocumentsFolder docs;
    const auto file = docs.presets().getChildFile ("Default.R573Preset");
    // The folder has to exist before the file can be written into it.
    file.getParentDirectory().createDirectory();
    const char junk[] = "garbage that is not a blob";
    file.replaceWithData (junk, sizeof (junk));

    PluginProcessor p;

    // The bytes are handed to the state reader, which ignores them; the slots
    // then hold the constructed state and the file keeps its bytes.
    EXPECT_EQ (fileBytes (file), juce::MemoryBlock (junk, sizeof (junk)));
    juce::MemoryBlock live;
    p.getStateInformation (live);
    // Unlike the case with no Default at all, the slots are filled here, because there was a file
    // to load.
    EXPECT_EQ (p.getAbStateA(), live);
    EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 1);
}

TEST (PresetFolder, NewInstanceTakesTheDefaultsParameters)
{
    ScopedDocumentsFolder docs;
    {
        // Creates the Default and is gone before the file is edited, so no live instance can write
        // over the edit.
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
    // The loaded value has to arrive in the setting values as well as in the parameter tree.
    EXPECT_FLOAT_EQ (p.getSettingValues().get (182), 3.5f);

    juce::MemoryBlock live;
    p.getStateInformation (live);
    // The slots are compared with the state after loading, so they must have been taken once the
    // edited value was in place.
    EXPECT_EQ (p.getAbStateA(), live);
    EXPECT_EQ (p.getAbStateB(), live);
    EXPECT_EQ (p.getAbCurrentSlot(), 0);
}

namespace
{
// What a file is on disk: its bytes, its permission bits and owner, and whether it is a link.
struct FileFacts
{
    juce::MemoryBlock bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool link = false;

    static FileFacts of (const juce::File& file)
    {
        FileFacts f;
        f.bytes = fileBytes (file);
        struct stat info;
        // lstat describes a link itself and not its target, which is why the link cases below
        // watch both paths. If it fails, the numbers stay zero.
        if (lstat (file.getFullPathName().toRawUTF8(), &info) == 0)
        {
            // The mask drops the file type and keeps the permission bits along with set-user,
            // set-group and sticky.
            f.mode = info.st_mode & 07777;
            f.owner = info.st_uid;
            f.group = info.st_gid;
        }
        f.link = file.isSymbolicLink();
        return f;
    }

    bool operator== (const FileFacts& o) const
    {
        return bytes == o.bytes && mode == o.mode && owner == o.owner && group == o.group && link == o.link;
    }
};

void makeLink (const juce::File& target, const juce::File& link)
{
    link.getParentDirectory().createDirectory();
    // A failed ASSERT in a helper returns only from the helper, so the calling test records the
    // failure and goes on.
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

// Writes the bytes as they are, without wrapping XML in a blob, so that cases can build damaged or
// oversized files.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// The blob is taken by value, so the caller's copy keeps its real length.
juce::MemoryBlock withLength (juce::MemoryBlock blob, juce::uint32 length)
{
    static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
    return blob;
}

// Everything that reads, changes and writes preset files: the start-up chain,
// preparing (which queues the hiss-dim job), an option job, a Default option and
// a second instance's chain.
void runEveryWriter()
{
    PluginProcessor p;
    testsupport::prepareLikeHost (p, 48000.0, 512);
    p.writeGlobalOptionToPresets (2, ids::meterTheme, ids::extraSection, 0);
    p.setDefaultPresetOption (1400, ids::windowWidth, ids::extraSection);
    // Waits up to about 10 seconds, 2000 steps of 5 ms, for the queued jobs. The files have to be
    // settled before the second instance runs its chain and before the caller compares them.
    for (int i = 0; i < 2000 && p.getPool().getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
    PluginProcessor second;
}
} // namespace

// Files a user keeps in the folder that are not the system's to rewrite: each is
// named like a preset and would be changed by the passes if it were one.
TEST (PresetFolder, FilesThatAreNotTheSystemsToWriteKeepTheirBytesModesAndLinks)
{
    // Both entries are wrong for every file name used here, so a pass that treated such a file as
    // its own would have to change it.
    const auto stale = presetXml (extra ("qx_r573_presetname", "wrong") + extra ("qx_r573_presetindex", "9"));

    juce::MemoryOutputStream huge;
    huge << "<R573>";
    // Adds whole entries until the text reaches 10 MiB, so it can exceed the limit by part of one
    // entry and still be well formed.
    while (huge.getDataSize() < 10 * 1024 * 1024)
        huge << extra ("filler", juce::String::repeatedString ("x", 200));
    huge << "</R573>";

    struct Case
    {
        const char* what;
        // Makes the file in the preset folder (next to a plain Default, unless the
        // case is about the Default) and returns the paths whose facts must hold.
        std::function<juce::Array<juce::File> (const ScopedDocumentsFolder&)> make;
    };
    const Case cases[] = {
        { "read-only preset",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto f = writePreset (docs.presets().getChildFile ("Mine.R573Preset"), stale);
              // The folder stays writable, so replacing the file by renaming another over it would
              // still work. The file is kept only if its own mode is respected.
              chmod (f.getFullPathName().toRawUTF8(), 0444);
              return juce::Array<juce::File> { f };
          } },
        { "read-only Default",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto f = writePreset (docs.presets().getChildFile ("Default.R573Preset"), stale);
              // The owner may still read it, so the processor can load this Default although it
              // must not write it.
              chmod (f.getFullPathName().toRawUTF8(), 0400);
              return juce::Array<juce::File> { f };
          } },
        { "symlinked preset",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto target = writePreset (docs.outside().getChildFile ("Shared.R573Preset"), stale);
              const auto link = docs.presets().getChildFile ("Shared.R573Preset");
              makeLink (target, link);
              // Both paths are watched: a rewrite could change the target through the link, or put
              // a regular file in the link's place.
              return juce::Array<juce::File> { link, target };
          } },
        { "symlinked Default",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto target = writePreset (docs.outside().getChildFile ("MyDefault.R573Preset"), stale);
              const auto link = docs.presets().getChildFile ("Default.R573Preset");
              makeLink (target, link);
              return juce::Array<juce::File> { link, target };
          } },
        { "10 MB XML",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto f = docs.presets().getChildFile ("Big.R573Preset");
              writeBytes (f, blobFromXml (huge.toString()));
              return juce::Array<juce::File> { f };
          } },
        { "nested entries",
          [&] (const ScopedDocumentsFolder& docs)
          {
              // The index is stale, but its entry also holds child elements, which an ordinary
              // preset entry does not.
              const auto f = writePreset (docs.presets().getChildFile ("Nested.R573Preset"),
                                          "<R573><EXTRA id=\"qx_r573_presetindex\" value=\"9\"><a><b><c/></b></a>"
                                          "</EXTRA></R573>");
              return juce::Array<juce::File> { f };
          } },
        { "length field past the end",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto blob = blobFromXml (stale);
              const auto f = docs.presets().getChildFile ("Header.R573Preset");
              // The reader accepts a length past the end, as the blob test shows, so being
              // readable is not enough for a file to be rewritten.
              writeBytes (f, withLength (blob, static_cast<juce::uint32> (blob.getSize() + 100)));
              return juce::Array<juce::File> { f };
          } },
        { "a second blob behind the first",
          [&] (const ScopedDocumentsFolder& docs)
          {
              const auto one = blobFromXml (stale);
              auto blob = one;
              // The first header's length covers only the first blob, so a rewrite from the parsed
              // document would drop the second.
              blob.append (one.getData(), one.getSize());
              const auto f = docs.presets().getChildFile ("Twice.R573Preset");
              writeBytes (f, blob);
              return juce::Array<juce::File> { f };
          } },
        { "another root",
          [&] (const ScopedDocumentsFolder& docs)
          {
              // The entry is one the passes would renumber. Only the root element marks the file
              // as something else.
              const auto f = writePreset (docs.presets().getChildFile ("Other.R573Preset"),
                                          "<SOMETHING><EXTRA id=\"qx_r573_presetindex\" value=\"9\"/></SOMETHING>");
              return juce::Array<juce::File> { f };
          } },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own folder, so files from one cannot affect the list positions in the
        // next.
        ScopedDocumentsFolder docs;
        const auto watched = c.make (docs);
        // The Default cases have already made theirs, which must not be overwritten.
        if (!docs.presets().getChildFile ("Default.R573Preset").exists())
            writePreset (docs.presets().getChildFile ("Default.R573Preset"), presetXml ({}));
        // A plain preset next to it shows that the passes did write.
        const auto plain = writePreset (docs.presets().getChildFile ("Plain.R573Preset"), stale);

        // The facts are taken after every file and mode is set and before the first processor
        // exists.
        std::vector<FileFacts> before;
        for (const auto& f : watched)
            before.push_back (FileFacts::of (f));

        runEveryWriter();

        for (int i = 0; i < watched.size(); ++i)
            EXPECT_TRUE (FileFacts::of (watched[i]) == before[static_cast<size_t> (i)])
                << c.what << ": " << watched[i].getFileName() << (i > 0 ? " (link target)" : "");
        auto doc = readPreset (plain);
        ASSERT_NE (doc, nullptr) << c.what;
        // Without this a case would also succeed if no pass had run at all.
        EXPECT_EQ (entryValue (*doc, "qx_r573_presetname"), "Plain") << c.what;
        EXPECT_EQ (entryValue (*doc, ids::meterTheme), "2") << c.what;
    }
}

TEST (PresetFolder, LinkedAndReadOnlyDefaultsStillLoad)
{
    // Loading is tested apart from writing: a Default the system may not rewrite still has to
    // supply the starting state.
    for (const bool linked : { false, true })
    {
        ScopedDocumentsFolder docs;
        const auto xml =
            "<R573><PARAM id=\"qx_r573_input_sldr\" value=\"2.5\"/>" + extra ("marker", "mine") + "</R573>";
        auto file = docs.presets().getChildFile ("Default.R573Preset");
        if (linked)
            makeLink (writePreset (docs.outside().getChildFile ("elsewhere.R573Preset"), xml), file);
        else
            chmod (writePreset (file, xml).getFullPathName().toRawUTF8(), 0444);

        PluginProcessor p;
        // The parameter and the marker entry both come from the file, so together they show that
        // the whole document was loaded.
        EXPECT_FLOAT_EQ (p.getParameterTree().getRawParameterValue (ids::input)->load(), 2.5f) << linked;
        auto state = stateOf (p);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (entryValue (*state, "marker"), "mine") << linked;
        // No second Default appears beside it.
        EXPECT_EQ (docs.presets().findChildFiles (juce::File::findFiles, true).size(), 1) << linked;
    }
}

// A rewrite replaces the file through a temporary one; what the user set on the
// file (its mode, and its owner where the process may keep it) survives.
TEST (PresetFolder, RewrittenPresetsKeepTheirPermissions)
{
    ScopedDocumentsFolder docs;
    writePreset (docs.presets().getChildFile ("Default.R573Preset"), presetXml ({}));
    const mode_t modes[] = { 0600, 0640, 0664, 0666, 0620 };
    // Giving a file to another owner takes root rights, so the owner change is tried only then.
    // Otherwise the owner checks compare the process's own ids.
    const bool privileged = geteuid() == 0;

    std::vector<std::pair<juce::File, FileFacts>> files;
    for (const auto mode : modes)
    {
        const auto f =
            writePreset (docs.presets().getChildFile (
                             "mode " + juce::String::formatted ("%o", static_cast<unsigned> (mode)) + ".R573Preset"),
                         presetXml (extra ("qx_r573_presetindex", "99")));
        // Set explicitly because the mode of a new file depends on the umask.
        ASSERT_EQ (chmod (f.getFullPathName().toRawUTF8(), mode), 0);
        if (privileged)
        {
            ASSERT_EQ (chown (f.getFullPathName().toRawUTF8(), 4321, 4322), 0);
        }
        // Recorded after the mode and owner are set, as these are the values a rewrite has to
        // restore.
        files.emplace_back (f, FileFacts::of (f));
    }

    PluginProcessor p;
    p.writeGlobalOptionToPresets (1, ids::rawInput, ids::extraSection, 0);

    for (const auto& [file, before] : files)
    {
        const auto after = FileFacts::of (file);
        // The file must really have been rewritten, or the unchanged mode and owner would prove
        // nothing.
        EXPECT_NE (after.bytes, before.bytes) << file.getFileName();
        EXPECT_EQ (after.mode, before.mode) << file.getFileName();
        EXPECT_EQ (after.owner, before.owner) << file.getFileName();
        EXPECT_EQ (after.group, before.group) << file.getFileName();
        auto doc = readPreset (file);
        ASSERT_NE (doc, nullptr);
        // The new index depends on where the file sorts, so the test asks only that the stale 99
        // is gone.
        EXPECT_NE (entryValue (*doc, "qx_r573_presetindex"), "99");
        EXPECT_EQ (entryValue (*doc, ids::rawInput), "1");
    }
}

// A pipe named like a preset would block a reader until something writes to it.
TEST (PresetFolder, PipeNamedLikeAPresetIsNeverOpened)
{
    ScopedDocumentsFolder docs;
    writePreset (docs.presets().getChildFile ("Default.R573Preset"), presetXml ({}));
    const auto pipe = docs.presets().getChildFile ("pipe.R573Preset");
    // A pipe opened for reading waits for a writer, so a pass that opened this one would hang the
    // constructor.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);

    // Should the processor open the pipe, this releases it after a while, and says so.
    std::atomic<bool> done { false }, released { false };
    std::thread releaser (
        [&]
        {
            // Leaves the processor about 10 seconds, 1000 steps of 10 ms, to finish by itself, and
            // stops early once it is done.
            for (int i = 0; i < 1000 && !done; ++i)
                juce::Thread::sleep (10);
            while (!done)
            {
                // A non-blocking open for writing fails while nobody has the pipe open for
                // reading, so success proves that there is a reader.
                const int fd = open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    released = true;
                    // Closing the write end gives the blocked reader an end of file, so the test
                    // can fail instead of hanging.
                    close (fd);
                }
                juce::Thread::sleep (10);
            }
        });

    {
        // The inner scope destroys the processor before done is set, so the watch also covers its
        // shutdown.
        PluginProcessor p;
        p.writeGlobalOptionToPresets (2, ids::meterTheme, ids::extraSection, 0);
        // The option reached the regular Default, so the writer got its work done with the pipe in
        // the folder.
        EXPECT_EQ (p.getDefaultPresetOption (ids::meterTheme, ids::extraSection), juce::var ("2"));
    }
    // Has to be set before joining, because the releaser loops until it sees it.
    done = true;
    releaser.join();
    EXPECT_FALSE (released);
}
