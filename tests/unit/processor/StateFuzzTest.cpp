#include "processor/PluginProcessor.h"
#include "processor/StateBlobFormat.h"
#include "tests/support/PresetTestFolder.h"
#include "tests/support/ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// setStateInformation takes host projects and preset files, which may be
// truncated, corrupted or hostile. Thousands of mutated blobs must never crash
// it (run this under the sanitizers too), and every blob it refuses must leave
// the state byte for byte as it was.
namespace
{
juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

juce::MemoryBlock wrap (const juce::MemoryBlock& xml, juce::int64 lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (stateblob::magic));
    out.writeInt (static_cast<int> (static_cast<juce::uint32> (lengthField)));
    out.write (xml.getData(), xml.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock wrap (const juce::String& xml)
{
    juce::MemoryBlock text (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    return wrap (text, static_cast<juce::int64> (text.getSize()));
}

class Mutator
{
public:
    explicit Mutator (const juce::MemoryBlock& baseBlob)
        : base (baseBlob)
    {
    }

    juce::MemoryBlock next()
    {
        auto b = base;
        auto* bytes = static_cast<juce::uint8*> (b.getData());
        const int size = static_cast<int> (b.getSize());

        switch (random.nextInt (10))
        {
        case 0: // truncated anywhere
            b.setSize (static_cast<size_t> (random.nextInt (size)));
            break;
        case 1: // a few flipped bytes anywhere
        case 2:
            for (int n = 1 + random.nextInt (8); --n >= 0;)
                bytes[random.nextInt (size)] ^= static_cast<juce::uint8> (1 + random.nextInt (255));
            break;
        case 3: // flipped bytes in the text only, so the magic survives
            for (int n = 1 + random.nextInt (4); --n >= 0;)
                bytes[8 + random.nextInt (size - 8)] = static_cast<juce::uint8> (random.nextInt (256));
            break;
        case 4: // bytes outside ASCII, often not UTF-8
            for (int n = 1 + random.nextInt (4); --n >= 0;)
                bytes[8 + random.nextInt (size - 9)] = static_cast<juce::uint8> (0x80 + random.nextInt (128));
            break;
        case 5: // the length field: huge, negative, zero, small, random
        {
            const juce::uint32 lengths[] = { 0u,
                                             1u,
                                             0x7fffffffu,
                                             0x80000000u,
                                             0xffffffffu,
                                             static_cast<juce::uint32> (random.nextInt (size)),
                                             static_cast<juce::uint32> (random.nextInt()) };
            const auto length = lengths[random.nextInt (7)];
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = static_cast<juce::uint8> ((length >> (8 * i)) & 0xff);
            break;
        }
        case 6: // XML punctuation dropped into the text
        {
            const char punctuation[] = "<>/=\"'&;!?[]-# \t\n";
            for (int n = 1 + random.nextInt (6); --n >= 0;)
                bytes[8 + random.nextInt (size - 9)] = static_cast<juce::uint8> (
                    punctuation[random.nextInt (static_cast<int> (sizeof (punctuation) - 1))]);
            break;
        }
        case 7: // a slice cut out of the text, length field kept
        {
            const int start = 8 + random.nextInt (size - 9);
            const int count = 1 + random.nextInt (juce::jmin (64, size - start));
            b.removeSection (static_cast<size_t> (start), static_cast<size_t> (count));
            break;
        }
        case 8: // digits of the values changed: usually still a good state
            for (int n = 1 + random.nextInt (6), tries = 0; n > 0 && tries < 1000; ++tries)
            {
                auto& byte = bytes[8 + random.nextInt (size - 9)];
                if (byte >= '0' && byte <= '9')
                {
                    byte = static_cast<juce::uint8> ('0' + random.nextInt (10));
                    --n;
                }
            }
            break;
        default: // the text cut, length field corrected
        {
            const int textLength = random.nextInt (size - 9);
            b.setSize (static_cast<size_t> (8 + textLength + 1));
            bytes = static_cast<juce::uint8*> (b.getData());
            bytes[8 + textLength] = 0;
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = static_cast<juce::uint8> ((textLength >> (8 * i)) & 0xff);
            break;
        }
        }
        return b;
    }

private:
    juce::MemoryBlock base;
    juce::Random random { 0x573 };
};

// The hand-made blobs that no random mutation is likely to find.
std::vector<juce::MemoryBlock> craftedBlobs()
{
    std::vector<juce::MemoryBlock> blobs;
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const juce::String bypass = "<PARAM id=\"qx_r573_bypass_btn\" value=\"1\"/>";

    const auto deep = [&] (const char* tag, int depth, bool closed)
    {
        juce::MemoryOutputStream xml;
        xml << header << "<R573>" << bypass;
        for (int i = 0; i < depth; ++i)
            xml << "<" << tag << ">";
        if (closed)
            for (int i = 0; i < depth; ++i)
                xml << "</" << tag << ">";
        xml << "</R573>";
        return wrap (xml.toString());
    };
    blobs.push_back (deep ("EXTRA", 100000, true));
    blobs.push_back (deep ("a", 300000, false));
    blobs.push_back (deep ("R573", 5000, true));

    // Deep nesting hidden in entities, comments, CDATA and attribute values.
    juce::MemoryOutputStream entities;
    entities << header << "<R573>" << bypass;
    for (int i = 0; i < 20000; ++i)
        entities << "&<a>;";
    entities << "</R573>";
    blobs.push_back (wrap (entities.toString()));
    blobs.push_back (wrap (header + "<!DOCTYPE R573 [<!ENTITY a \"&a;&a;\">]><R573>" + bypass + "&a;</R573>"));
    blobs.push_back (wrap (header + "<!DOCTYPE R573 SYSTEM \"/etc/passwd\"><R573>&x;</R573>"));
    blobs.push_back (wrap (header + "<R573 a=\"<<<<\">" + bypass + "</R573>"));
    blobs.push_back (wrap (header + "<R573><!-- <a><a><a> -->" + bypass + "<![CDATA[<a><a>]]></R573>"));
    blobs.push_back (wrap (header + "<R573>" + bypass + "&#0;&#xFFFFFFFF;&#55296;&#99999999999;</R573>"));
    blobs.push_back (wrap (header + "<R573 value=\"&#x110000;\">" + bypass + "</R573>"));

    // A huge flat document: many children, long values.
    juce::MemoryOutputStream huge;
    huge << header << "<R573>" << bypass;
    for (int i = 0; i < 20000; ++i)
        huge << "<EXTRA id=\"entry" << i << "\" value=\"" << juce::String::repeatedString ("v", i % 97) << "\"/>";
    huge << "</R573>";
    blobs.push_back (wrap (huge.toString()));

    // Wrong roots, empty documents, unterminated pieces, invalid UTF-8 at the end.
    for (const char* text : { "<R574/>", "<r573/>", "<R573>", "<R573", "<", "<?xml", "<!--", "<R573><![CDATA[",
                              "<R573 id=\"x", "<R573>&", "<R573>&#", "<R573>&#x", "\xef\xbb\xbf<R573/>", "<R573/>\xe2",
                              "<R573>\xe2</R573>", "<R573 \xf0\x9f\x98\x80=\"1\"/>", "<?xml?><R573/>" })
        blobs.push_back (wrap (juce::String (juce::CharPointer_UTF8 (text))));

    // A lead byte of a multi-byte character as the last byte, at every alignment:
    // the parser would step over the end of the text.
    for (const char* prefix : { "<R573>", "<R573 a=\"", "<R573><EXTRA id=\"", "<R573><!--", "<R573><![CDATA[" })
        for (int padding = 0; padding < 8; ++padding)
            for (const char* lead : { "\xf0", "\xe2", "\xc3", "\xf0\x9f", "\xff" })
            {
                const auto text = std::string (prefix) + std::string (static_cast<size_t> (padding), 'a') + lead;
                const juce::MemoryBlock bytes (text.data(), text.size());
                blobs.push_back (wrap (bytes, static_cast<juce::int64> (bytes.getSize())));
            }

    const juce::MemoryBlock raw ("\xe2\x82", 2);
    blobs.push_back (wrap (raw, 2));
    blobs.push_back (wrap (raw, 0x7fffffff));
    return blobs;
}

bool accepts (const juce::MemoryBlock& b)
{
    const auto xml = stateblob::read (b.getData(), static_cast<int> (b.getSize()));
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("R573");
}
} // namespace

TEST (StateFuzz, MutatedBlobsNeverCrashAndRefusedOnesChangeNothing)
{
    PluginProcessor p;
    p.setStateTreeValue (juce::String (juce::CharPointer_UTF8 ("Fuzz \xc3\xa9")), ids::presetName, ids::extraSection);
    p.setStateTreeValue (3, ids::presetIndex, ids::extraSection);
    p.setStateTreeValue (0.75, ids::vuScrew, ids::extraSection);
    const auto base = save (p);

    Mutator mutator (base);
    std::vector<juce::MemoryBlock> blobs = craftedBlobs();
    for (int i = 0; i < 5000; ++i)
        blobs.push_back (mutator.next());

    // Every loaded state carries all parameters, so one instance checks them all.
    PluginProcessor check;
    int accepted = 0, refused = 0;
    for (size_t i = 0; i < blobs.size(); ++i)
    {
        const auto& blob = blobs[i];
        const auto before = save (p);
        p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        const auto after = save (p);

        if (accepts (blob))
        {
            ++accepted;
            // Whatever was loaded is a valid state that loads again the same way.
            ASSERT_TRUE (accepts (after)) << i;
            check.setStateInformation (after.getData(), static_cast<int> (after.getSize()));
            ASSERT_EQ (save (check), after) << i;
            for (int slot = SettingSlots::firstSlot; slot <= SettingSlots::lastSlot; ++slot)
                ASSERT_TRUE (std::isfinite (p.getSettingValues().get (slot))) << i << " slot " << slot;

            p.setStateInformation (base.getData(), static_cast<int> (base.getSize()));
            ASSERT_EQ (save (p), base);
        }
        else
        {
            ++refused;
            ASSERT_EQ (after, before) << "blob " << i << " was refused but changed the state";
        }
    }

    // Both paths ran often enough to mean something.
    EXPECT_GT (accepted, 500);
    EXPECT_GT (refused, 2000);
}

// The preset folder is outside input too: every new instance, every prepare and
// every option change reads all of it. Hostile files there must never crash a
// host at start-up, must never be rewritten, and must not keep the good presets
// from being listed and loaded.
namespace
{
using testsupport::fileBytes;

juce::MemoryBlock withLengthField (juce::MemoryBlock blob, juce::uint32 length)
{
    auto* bytes = static_cast<juce::uint8*> (blob.getData());
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<juce::uint8> ((length >> (8 * i)) & 0xff);
    return blob;
}

// Files that are not presets of this system, whatever their name says. The
// crafted blobs come first, named "crafted-" (a few of them are tiny but good
// states); every other file is named "junk-" and is never a preset to write.
std::vector<std::pair<juce::String, juce::MemoryBlock>> junkFiles (const juce::MemoryBlock& good)
{
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;
    int n = 0;
    for (auto& blob : craftedBlobs())
        files.emplace_back ("crafted-" + juce::String (n++).paddedLeft ('0', 3), std::move (blob));

    const auto add = [&] (const juce::String& what, juce::MemoryBlock bytes)
    { files.emplace_back ("junk-" + juce::String (n++).paddedLeft ('0', 3) + "-" + what, std::move (bytes)); };

    // 50 000 nested elements below a good root: about 350 KB.
    {
        juce::MemoryOutputStream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <R573>";
        for (int i = 0; i < 50000; ++i)
            xml << "<EXTRA>";
        for (int i = 0; i < 50000; ++i)
            xml << "</EXTRA>";
        xml << "</R573>";
        add ("nested", wrap (xml.toString()));
    }

    // 10 MB of well-formed XML, as a blob and as plain text.
    {
        juce::MemoryOutputStream xml;
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <R573>";
        while (xml.getDataSize() < 10 * 1024 * 1024)
            xml << "<EXTRA id=\"filler\" value=\"" << juce::String::repeatedString ("0123456789", 20) << "\"/>";
        xml << "</R573>";
        add ("huge-blob", wrap (xml.toString()));
        add ("huge-text", xml.getMemoryBlock());
    }

    // Good content under another header: a length field past the end, a second blob behind it.
    add ("length-large", withLengthField (good, static_cast<juce::uint32> (good.getSize() * 2)));
    {
        auto twice = good;
        twice.append (good.getData(), good.getSize());
        add ("two-blobs", twice);
    }

    // Text that is not UTF-8, in the document and before it.
    {
        auto latin = good;
        auto* bytes = static_cast<juce::uint8*> (latin.getData());
        for (size_t i = 40; i < latin.getSize() - 1; i += 97)
            bytes[i] = 0xe9;
        add ("latin1", latin);
    }

    add ("empty", {});
    add ("one-byte", juce::MemoryBlock ("V", 1));
    add ("header-only", juce::MemoryBlock (good.getData(), 8));
    {
        juce::Random random (99);
        juce::MemoryBlock noise (4096);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        add ("noise", noise);
    }
    return files;
}

// MemoryBlock's own comparison hands null to memcmp for empty blocks.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
}

bool isStatePreset (const juce::MemoryBlock& bytes)
{
    const auto xml = stateblob::read (bytes.getData(), static_cast<int> (bytes.getSize()));
    return xml != nullptr && xml->getTagName().equalsIgnoreCase ("R573");
}

void processNoise (PluginProcessor& p)
{
    testsupport::prepareLikeHost (p, 48000.0, 512);
    juce::AudioBuffer<double> buffer (2, 512);
    juce::Random random (7);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.5 * (random.nextDouble() * 2.0 - 1.0));
        p.processBlock (buffer, midi);
        ASSERT_TRUE (testsupport::allFinite (buffer)) << "block " << block;
    }
}

void waitForJobs (PluginProcessor& p)
{
    for (int i = 0; i < 4000 && p.getPool().getNumJobs() > 0; ++i)
        juce::Thread::sleep (5);
}

juce::MemoryBlock stateWithInput (float input)
{
    PluginProcessor maker;
    auto* param = maker.getParameterTree().getParameter (ids::input);
    param->setValueNotifyingHost (param->convertTo0to1 (input));
    return save (maker);
}
} // namespace

TEST (StateFuzz, HostilePresetFilesNeverCrashAndAreLeftAlone)
{
    testsupport::ScopedDocumentsFolder docs;
    const auto dir = docs.presets();
    dir.createDirectory();

    // Good presets, each told apart by its Input value, one of them in a subfolder.
    const float inputs[] = { 0.0f, 1.5f, -2.0f, 3.0f, 4.5f };
    std::vector<juce::File> good;
    for (size_t i = 0; i < std::size (inputs); ++i)
    {
        const auto name = i == 0 ? juce::String ("Default") : "Good " + juce::String (static_cast<int> (i));
        const auto file = (i == 3 ? dir.getChildFile ("sub") : dir).getChildFile (name + ".R573Preset");
        file.getParentDirectory().createDirectory();
        const auto blob = stateWithInput (inputs[i]);
        ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        good.push_back (file);
    }
    const auto goodBlob = fileBytes (good[1]);

    std::map<juce::File, juce::MemoryBlock> before;
    for (auto& [name, bytes] : junkFiles (goodBlob))
    {
        const auto file = dir.getChildFile (name + ".R573Preset");
        if (bytes.isEmpty())
            ASSERT_TRUE (file.create().wasOk());
        else
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        before.emplace (file, bytes);
    }
    Mutator mutator (goodBlob);
    for (int i = 0; i < 300; ++i)
    {
        const auto file = dir.getChildFile ("mutant-" + juce::String (i).paddedLeft ('0', 3) + ".R573Preset");
        const auto bytes = mutator.next();
        if (bytes.isEmpty())
            continue;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        before.emplace (file, bytes);
    }

    {
        PluginProcessor p;
        processNoise (p);
        p.queueGlobalOptionJob (2, ids::meterTheme);
        p.queueGlobalOptionJob (1.5, ids::vuScrew);
        waitForJobs (p);
        p.setDefaultPresetOption (1200, ids::windowWidth, ids::extraSection);
        PluginProcessor second;
        processNoise (second);
        waitForJobs (second);
    }

    // Whatever is not a state preset keeps its bytes; what still is one stays one.
    for (const auto& [file, bytes] : before)
    {
        ASSERT_TRUE (file.existsAsFile()) << file.getFileName();
        if (file.getFileName().startsWith ("junk-") || !isStatePreset (bytes))
            EXPECT_TRUE (sameBytes (fileBytes (file), bytes)) << file.getFileName();
        else
            EXPECT_TRUE (isStatePreset (fileBytes (file))) << file.getFileName();
    }

    // The good presets are listed, carry their names and the options, and load.
    const auto list =
        PresetFolder::sortPresetFiles (PresetFolder::moveDefaultFirst (PresetFolder (dir).findPresetFiles()));
    ASSERT_FALSE (list.isEmpty());
    EXPECT_EQ (list[0], good[0]);
    for (size_t i = 0; i < good.size(); ++i)
    {
        EXPECT_TRUE (list.contains (good[i])) << good[i].getFileName();
        const auto doc = testsupport::readPreset (good[i]);
        ASSERT_NE (doc, nullptr) << good[i].getFileName();
        EXPECT_EQ (testsupport::entryValue (*doc, ids::presetName), PresetFolder::getBaseName (good[i]));
        EXPECT_EQ (testsupport::entryValue (*doc, ids::meterTheme), "2");

        PluginProcessor loader;
        const auto bytes = fileBytes (good[i]);
        loader.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
        EXPECT_FLOAT_EQ (loader.getParameterTree().getRawParameterValue (ids::input)->load(), inputs[i])
            << good[i].getFileName();
    }
    EXPECT_EQ (testsupport::entryValue (*testsupport::readPreset (good[0]), ids::windowWidth), "1200");

    // The instances started from the Default.
    PluginProcessor last;
    EXPECT_FLOAT_EQ (last.getParameterTree().getRawParameterValue (ids::input)->load(), inputs[0]);
}

// A hostile Default: the instance keeps its constructed state and runs.
TEST (StateFuzz, HostileDefaultPresetKeepsTheConstructedState)
{
    juce::MemoryBlock good;
    {
        testsupport::ScopedDocumentsFolder empty;
        good = stateWithInput (0.0f);
    }
    std::map<juce::String, juce::MemoryBlock> cases;
    for (auto& [name, bytes] : junkFiles (good))
        if (name.contains ("nested") || name.contains ("huge") || name.contains ("latin1") || name.contains ("noise"))
            cases.emplace (name, bytes);
    ASSERT_EQ (cases.size(), 5u);

    for (const auto& [name, bytes] : cases)
    {
        testsupport::ScopedDocumentsFolder docs;
        const auto file = docs.presets().getChildFile ("Default.R573Preset");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        PluginProcessor p;
        processNoise (p);
        p.queueGlobalOptionJob (2, ids::meterTheme);
        waitForJobs (p);
        p.setDefaultPresetOption (1200, ids::windowWidth, ids::extraSection);

        EXPECT_TRUE (sameBytes (fileBytes (file), bytes)) << name;
        const auto state = save (p);
        const auto xml = stateblob::read (state.getData(), static_cast<int> (state.getSize()));
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_EQ (xml->getNumChildElements(), ids::numHostParameters) << name;
        EXPECT_EQ (p.getDefaultPresetOption (ids::windowWidth, ids::extraSection), juce::var (-1)) << name;
    }
}
