#include "processor/PluginProcessor.h"
#include "processor/StateBlobFormat.h"

#include <gtest/gtest.h>

#include <cmath>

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
