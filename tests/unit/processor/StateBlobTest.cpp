/*
 * Checks the bytes in which the processor saves its state and what loading does with good, damaged
 * and hostile blobs. Most tests assemble XML text from small string helpers, wrap it in the binary
 * header, load it into a processor and read back parameter values, tree children or a second save.
 * A blob is four magic bytes, a 32-bit text length with its lowest byte first, the UTF-8 text and
 * one zero byte. A refused blob must leave the state as it was, which is judged by saving before
 * and after.
 */
#include "processor/PluginProcessor.h"
#include "processor/StateBlobFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

void load (PluginProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation (b.getData(), static_cast<int> (b.getSize()));
}

// A blob around any text, with the length field computed or given.
juce::MemoryBlock blobOf (const juce::String& xml, juce::int64 lengthField = -1, bool trailingZero = true)
{
    juce::MemoryOutputStream out;
    // writeInt stores the lowest byte first, which is what makes the magic number read as "VC2!"
    // at the start of a blob.
    out.writeInt (static_cast<int> (stateblob::magic));
    const auto utf8 = xml.toStdString();
    // A negative lengthField asks for the true byte count, so a stored field of -1 has to be
    // passed as 0xffffffff, which is positive in 64 bits. The casts keep the low 32 bits
    // unchanged, top bit included.
    out.writeInt (lengthField < 0 ? static_cast<int> (utf8.size())
                                  : static_cast<int> (static_cast<juce::uint32> (lengthField)));
    out.write (utf8.data(), utf8.size());
    if (trailingZero)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// One space, not a line break, separates the declaration from the root, as in the text the
// processor writes. The children are pasted in as markup, so a test can pass broken XML on
// purpose.
juce::String document (const juce::String& root, const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

// The value is not escaped: a caller can place an entity reference such as &a; in it, but has to
// escape a plain ampersand or quote itself.
juce::String param (const char* id, const juce::String& value)
{
    return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}

juce::String extra (const char* id, const juce::String& value)
{
    return juce::String ("<EXTRA id=\"") + id + "\" value=\"" + value + "\"/>";
}

// The raw value is in the parameter's own range, such as 18 for the top of the output, not in the
// host's 0 to 1.
float valueOf (PluginProcessor& p, const char* id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}

void setValue (PluginProcessor& p, const char* id, float value)
{
    auto* param = p.getParameterTree().getParameter (id);
    // The host-facing setter takes 0 to 1, so the value is converted first. That round trip can
    // cost the last bit of a float, hence the tolerant comparisons for 33.3 below.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

juce::StringArray childSummary (PluginProcessor& p)
{
    juce::StringArray s;
    // Reads the live tree without copyState, so parameter values may still be pending there; types
    // and IDs do not depend on them.
    for (auto child : p.getParameterTree().state)
        s.add (child.getType().toString() + ":" + child.getProperty ("id").toString());
    return s;
}
} // namespace

TEST (StateBlob, ExactBytesOfAKnownDocument)
{
    juce::XmlElement root ("R573");
    auto* a = root.createNewChildElement ("PARAM");
    a->setAttribute ("id", "qx_r573_bypass_btn");
    // A double attribute is written as "1.0", not "1", and the expected text below relies on that.
    a->setAttribute ("value", 1.0);
    auto* b = root.createNewChildElement ("EXTRA");
    b->setAttribute ("id", "qx_r573_presetname");
    // Holds three characters that XML must escape, so the expected text has &amp;, &lt; and &gt;
    // in their place.
    b->setAttribute ("value", "A & <B>");

    juce::MemoryBlock blob;
    stateblob::write (root, blob);

    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <R573><PARAM id=\"qx_r573_bypass_btn\" "
                             "value=\"1.0\"/><EXTRA id=\"qx_r573_presetname\" value=\"A &amp; &lt;B&gt;\"/></R573>";
    std::string expected = "VC2!";
    // The length counts the text alone, without the eight header bytes before it or the zero after
    // it.
    const auto length = static_cast<juce::uint32> (text.size());
    for (int i = 0; i < 4; ++i)
        expected.push_back (static_cast<char> ((length >> (8 * i)) & 0xff));
    expected += text;
    expected.push_back ('\0');

    ASSERT_EQ (blob.getSize(), expected.size());
    // Both strings carry an explicit size, because the zero bytes in the length field would end a
    // C string early.
    EXPECT_EQ (std::string (static_cast<const char*> (blob.getData()), blob.getSize()), expected);

    // Reading it gives the document back.
    const auto back = stateblob::read (blob.getData(), static_cast<int> (blob.getSize()));
    ASSERT_NE (back, nullptr);
    // With false, the attributes must also come back in the same order.
    EXPECT_TRUE (back->isEquivalentTo (&root, false));
}

TEST (StateBlob, ProcessorBlobLayout)
{
    PluginProcessor p;
    const auto blob = save (p);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    // Eight header bytes and the closing zero make nine. Without this check the reads below could
    // pass the end and the size minus 9 could wrap around.
    ASSERT_GT (blob.getSize(), 9u);

    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more moved up
    // 24 places would reach the sign bit of an int.
    const juce::uint32 length = static_cast<juce::uint32> (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16)) |
                                (static_cast<juce::uint32> (bytes[7]) << 24);
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    // The second argument limits characters while length counts bytes. With multi-byte text the
    // limit is too high, and the closing zero checked above ends the string instead.
    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <R573><PARAM id=\"")) << text;
    EXPECT_TRUE (text.endsWith ("</R573>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("<PARAM id=\"qx_r573_wowperc_sldr\" value=\"10.0\"/>")) << text;

    // A fresh processor starts from the Default preset: the 35 "PARAM" children come
    // first, then the preset's "EXTRA" children, its name among them.
    const auto summary = childSummary (p);
    ASSERT_GE (summary.size(), 36);
    for (int i = 0; i < summary.size(); ++i)
        EXPECT_TRUE (summary[i].startsWith (i < 35 ? "PARAM:" : "EXTRA:")) << i << " " << summary[i];
    EXPECT_TRUE (summary.contains ("EXTRA:qx_r573_presetname"));
}

TEST (StateBlob, AcceptAndIgnoreRules)
{
    // Bypass is 0 in a fresh processor, so a value of 1 after loading shows that the blob was
    // taken.
    const auto good = document ("R573", param (ids::bypass, "1") + extra (ids::presetName, "Loaded"));
    const auto goodBlob = blobOf (good);
    const auto* goodBytes = static_cast<const char*> (goodBlob.getData());

    const auto truncated = [&] (size_t n) { return juce::MemoryBlock (goodBytes, n); };
    auto badMagic = goodBlob;
    static_cast<char*> (badMagic.getData())[0] = 'W';
    auto trailingByte = goodBlob;
    static_cast<char*> (trailingByte.getData())[goodBlob.getSize() - 1] = 'x';
    const auto length = static_cast<juce::int64> (good.getNumBytesAsUTF8());

    // The good blob with one byte of its preset name replaced.
    const auto withNameByte = [&] (char byte)
    {
        // Replaces the "a" of "Loaded" and keeps every length. 0xff occurs nowhere in UTF-8, and
        // 0xe2 opens a three-byte sequence that the following "d" breaks.
        auto b = goodBlob;
        const auto offset = std::string (goodBytes, goodBlob.getSize()).find ("Loaded");
        static_cast<char*> (b.getData())[offset + 2] = byte;
        return b;
    };

    // The length acts as a signed number: zero and anything with the top bit set are refused,
    // while a positive value past the data is tolerated. Three bytes less leaves the closing tag
    // as "</R5", which does not parse. The root's name is matched without regard to case but must
    // be complete and outermost. In the last case the entity would expand to 1, yet the
    // declaration alone gets the blob refused.
    const struct
    {
        const char* what;
        juce::MemoryBlock blob;
        bool accepted;
    } cases[] = {
        { "good", goodBlob, true },
        { "empty", juce::MemoryBlock(), false },
        { "4 bytes", truncated (4), false },
        { "8 bytes", truncated (8), false },
        { "9 bytes", truncated (9), false }, // one byte of text does not parse
        { "bad magic", badMagic, false },
        { "length 0", blobOf (good, 0), false },
        { "length with the top bit set", blobOf (good, 0x80000000 | length), false },
        { "length -1", blobOf (good, 0xffffffff), false },
        { "length larger than the data", blobOf (good, length + 1000), true },
        { "length largest positive", blobOf (good, 0x7fffffff), true },
        { "length cuts the text", blobOf (good, length - 3), false },
        { "no trailing zero", blobOf (good, -1, false), true },
        { "trailing byte not zero", trailingByte, true },
        { "zero byte inside the text", withNameByte ('\0'), false },
        { "bad XML", blobOf (document ("R573", "<PARAM id=\"x\" value=\"1\">")), false },
        { "not XML", blobOf ("hello"), false },
        { "root r573", blobOf (document ("r573", param (ids::bypass, "1"))), true },
        { "root R573 inside another root", blobOf ("<STATE><R573>" + param (ids::bypass, "1") + "</R573></STATE>"),
          false },
        { "root R574", blobOf (document ("R574", param (ids::bypass, "1"))), false },
        { "root PARAM", blobOf ("<PARAM id=\"qx_r573_bypass_btn\" value=\"1\"/>"), false },
        { "root R573x", blobOf (document ("R573x", param (ids::bypass, "1"))), false },
        { "not UTF-8", withNameByte (static_cast<char> (0xff)), false },
        { "truncated UTF-8 sequence", withNameByte (static_cast<char> (0xe2)), false },
        { "UTF-8 preset name",
          blobOf (document (
              "R573", param (ids::bypass, "1") +
                          extra (ids::presetName, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac"))))),
          true },
        { "document type declaration",
          blobOf ("<?xml version=\"1.0\"?><!DOCTYPE R573 [<!ENTITY a \"1\">]>" +
                  document ("R573", param (ids::bypass, "&a;")).fromFirstOccurrenceOf ("?> ", false, false)),
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets its own processor, so an accepted blob cannot leave bypass at 1 for the
        // next one.
        PluginProcessor p;
        const auto before = save (p);
        load (p, c.blob);
        if (c.accepted)
        {
            EXPECT_EQ (valueOf (p, ids::bypass), 1.0f);
            // The value must reach the numbered setting slots as well as the parameter tree.
            EXPECT_EQ (p.getSettingValues().get (101), 1.0f);
        }
        else
        {
            EXPECT_EQ (save (p), before);
            EXPECT_EQ (valueOf (p, ids::bypass), 0.0f);
        }
    }
}

TEST (StateBlob, DuplicateIdentifiersBindToTheLastChild)
{
    PluginProcessor p;
    // Hiss appears twice as "PARAM", with 10 and then 20; bypass appears as "PARAM" with 0 and
    // then as "EXTRA" with 1.
    load (p, blobOf (document ("R573", param (ids::hiss, "10") + param (ids::bypass, "0") + param (ids::hiss, "20") +
                                           extra (ids::bypass, "1"))));

    // Whatever the child's type, the last one with the ID wins.
    EXPECT_EQ (valueOf (p, ids::hiss), 20.0f);
    EXPECT_EQ (valueOf (p, ids::bypass), 1.0f);
    EXPECT_EQ (p.getSettingValues().get (195), 20.0f);

    // Every child of the document stays, in document order.
    const auto summary = childSummary (p);
    // At least four, not exactly: parameters the document lacks get children of their own behind
    // these.
    ASSERT_GE (summary.size(), 4);
    EXPECT_EQ (summary[0], juce::String ("PARAM:") + ids::hiss);
    EXPECT_EQ (summary[1], juce::String ("PARAM:") + ids::bypass);
    EXPECT_EQ (summary[2], juce::String ("PARAM:") + ids::hiss);
    EXPECT_EQ (summary[3], juce::String ("EXTRA:") + ids::bypass);
    // The earlier duplicate is not bound to the parameter, so it keeps its text while hiss itself
    // is 20.
    EXPECT_EQ (p.getParameterTree().state.getChild (0).getProperty ("value").toString(), "10");

    // The value of the bound child follows the parameter.
    setValue (p, ids::bypass, 0.0f);
    // copyState first writes pending parameter values into the tree. Child 3 held "1", so false
    // proves the write; child 1 was "0" from the start and would prove nothing.
    EXPECT_FALSE (static_cast<bool> (p.getParameterTree().copyState().getChild (3).getProperty ("value")));
}

TEST (StateBlob, MissingParametersKeepTheirCurrentValues)
{
    PluginProcessor p;
    // These are set before loading, so a load that reset absent parameters would show: input, for
    // one, would fall back to 0.
    setValue (p, ids::input, 5.0f);
    setValue (p, ids::wow, 33.3f);
    setValue (p, ids::tapeMode, 1.0f);

    load (p, blobOf (document ("R573", param (ids::output, "3") + extra (ids::presetName, "Partial"))));

    EXPECT_EQ (valueOf (p, ids::output), 3.0f);
    EXPECT_EQ (valueOf (p, ids::input), 5.0f);
    EXPECT_FLOAT_EQ (valueOf (p, ids::wow), 33.3f);
    EXPECT_EQ (valueOf (p, ids::tapeMode), 1.0f);

    // The document's children first, then one "PARAM" child for each parameter it lacked.
    const auto summary = childSummary (p);
    // Two children from the document plus 34 for the other parameters, out of 35 in all.
    ASSERT_EQ (summary.size(), 36);
    EXPECT_EQ (summary[0], juce::String ("PARAM:") + ids::output);
    EXPECT_EQ (summary[1], juce::String ("EXTRA:") + ids::presetName);
    juce::StringArray added;
    for (int i = 2; i < summary.size(); ++i)
    {
        EXPECT_TRUE (summary[i].startsWith ("PARAM:")) << summary[i];
        added.add (summary[i].fromFirstOccurrenceOf (":", false, false));
    }
    // Output already has a child in the document, so it is the one ID that must not be added
    // again.
    for (const auto& id : p.getParameterIDs())
        EXPECT_EQ (added.contains (id), id != ids::output) << id;

    // The added children carry the kept values, so saving and loading keeps them too.
    PluginProcessor other;
    load (other, save (p));
    EXPECT_EQ (valueOf (other, ids::input), 5.0f);
    EXPECT_FLOAT_EQ (valueOf (other, ids::wow), 33.3f);
    EXPECT_EQ (valueOf (other, ids::tapeMode), 1.0f);
}

TEST (StateBlob, HostileValuesStayInsideTheParameters)
{
    PluginProcessor p;
    // Starts away from the default of 0, so the result tells the default apart from a kept value.
    // An entry that is present but unusable resets the parameter; an absent one would keep it.
    setValue (p, ids::input, 5.0f);
    load (p, blobOf (document ("R573", param (ids::input, "nan") + param (ids::output, "1e30") +
                                           param (ids::hiss, "-inf") + param (ids::bypass, "0.7") +
                                           param (ids::wow, "abc") + "<PARAM id=\"qx_r573_flutterperc_sldr\"/>")));

    // A value that reads as NaN counts as no value: the default applies.
    EXPECT_EQ (valueOf (p, ids::input), 0.0f);
    // Numbers outside the range stop at its ends, 1e30 at 18 and -inf at 0. Bypass has two states,
    // so 0.7 becomes 1. Text without digits reads as the number 0 and does not call up the
    // default.
    EXPECT_EQ (valueOf (p, ids::output), 18.0f);
    EXPECT_EQ (valueOf (p, ids::hiss), 0.0f);
    EXPECT_EQ (valueOf (p, ids::bypass), 1.0f);
    EXPECT_EQ (valueOf (p, ids::wow), 0.0f);
    EXPECT_EQ (valueOf (p, ids::flutter), 10.0f); // no value: the default
    for (int slot = SettingSlots::firstSlot; slot <= SettingSlots::lastSlot; ++slot)
        EXPECT_TRUE (std::isfinite (p.getSettingValues().get (slot))) << slot;

    // The children hold what the parameters took.
    const auto state = p.getParameterTree().copyState();
    // The text from the document is replaced, "1e30" by 18 for example, and child 5, which came
    // without a value, has gained one.
    EXPECT_EQ (static_cast<float> (state.getChild (0).getProperty ("value")), 0.0f);
    EXPECT_EQ (static_cast<float> (state.getChild (1).getProperty ("value")), 18.0f);
    EXPECT_EQ (static_cast<float> (state.getChild (3).getProperty ("value")), 1.0f);
    EXPECT_EQ (static_cast<float> (state.getChild (5).getProperty ("value")), 10.0f);
}

TEST (StateBlob, DeepNestingIsRefusedBeforeParsing)
{
    // The root counts as the first level, so the loops start at 1: depth 3 gives the root and two
    // "EXTRA" elements inside each other. Bypass sits directly under the root and shows whether
    // the document was taken.
    const auto nested = [] (int depth)
    {
        juce::MemoryOutputStream xml;
        xml << "<R573>" << param (ids::bypass, "1");
        for (int i = 1; i < depth; ++i)
            xml << "<EXTRA id=\"n" << i << "\" value=\"0\">";
        for (int i = 1; i < depth; ++i)
            xml << "</EXTRA>";
        xml << "</R573>";
        return blobOf (xml.toString());
    };

    // Tests both sides of the limit, then a depth far beyond it. JUCE's parser calls itself for
    // each nested element, so such a document has to be turned away before it can use up the
    // stack.
    for (const auto& [depth, accepted] :
         { std::pair { stateblob::maximumNesting, true }, std::pair { stateblob::maximumNesting + 1, false },
           std::pair { 200000, false } })
    {
        PluginProcessor p;
        load (p, nested (depth));
        EXPECT_EQ (valueOf (p, ids::bypass), accepted ? 1.0f : 0.0f) << depth;
    }
}

TEST (StateBlob, SaveAndLoadKeepChildrenOrderAndValues)
{
    PluginProcessor first;
    first.setStateTreeValue (3, ids::meterTheme, ids::extraSection);
    first.setStateTreeValue (0.25, ids::vuScrew, ids::extraSection);
    first.setStateTreeValue ("1.2.5", ids::version, ids::extraSection);
    first.setStateTreeValue (juce::String (juce::CharPointer_UTF8 ("Warm \xe2\x80\x93 \"tape\" & <more>")),
                             ids::presetName, ids::extraSection);
    // Every character a text entry can hold survives the screen that guards the parser.
    juce::String everyCharacter;
    // Starts at 1 because a zero would end the string. The range takes in the control characters,
    // which have to survive the trip through XML, and characters of one and two bytes in UTF-8.
    for (juce::juce_wchar c = 1; c < 0x300; ++c)
        everyCharacter += juce::String::charToString (c);
    // Adds a three-byte and a four-byte character, and U+FFFD, which is valid text here and must
    // not be taken for the mark of a failed decoding.
    everyCharacter += juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd"));
    first.setStateTreeValue (everyCharacter, ids::ioLink, ids::extraSection);
    setValue (first, ids::input, -4.5f);
    setValue (first, ids::delayLowPass, 12345.6f);
    setValue (first, ids::tapeFormula, 1.0f);

    const auto blob = save (first);
    PluginProcessor second;
    load (second, blob);

    EXPECT_EQ (childSummary (second), childSummary (first));
    // Compared exactly, so the saved text must carry enough digits to give back the same float for
    // values such as 12345.6.
    for (const auto& id : first.getParameterIDs())
        EXPECT_EQ (valueOf (second, id.toRawUTF8()), valueOf (first, id.toRawUTF8())) << id;

    // "EXTRA" values come back as text.
    const auto theme = second.getStateTreeValue (ids::meterTheme, ids::extraSection);
    // XML attributes have no type, so the integer 3 returns as a string and callers rely on the
    // conversion in the casts below.
    EXPECT_TRUE (theme.isString());
    EXPECT_EQ (theme.toString(), "3");
    EXPECT_EQ (static_cast<int> (theme), 3);
    EXPECT_EQ (static_cast<double> (second.getStateTreeValue (ids::vuScrew, ids::extraSection)), 0.25);
    EXPECT_EQ (second.getStateTreeValue (ids::presetName, ids::extraSection).toString(),
               first.getStateTreeValue (ids::presetName, ids::extraSection).toString());

    // Compared with the original string rather than the first instance's tree, so a character lost
    // while being stored would show too.
    EXPECT_EQ (second.getStateTreeValue (ids::ioLink, ids::extraSection).toString(), everyCharacter);

    // And the second instance writes the same bytes.
    EXPECT_EQ (save (second), blob);
}
