#include "processor/StateBlobFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace stateblob
{
void write (const juce::XmlElement& document, juce::MemoryBlock& destData)
{
    juce::AudioProcessor::copyXmlToBinary (document, destData);
}

bool hasExactLayout (const void* data, size_t size) noexcept
{
    if (data == nullptr || size < 10)
        return false;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic ||
        static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4)) != size - 9 || bytes[size - 1] != 0)
        return false;
    return std::memchr (bytes + 8, 0, size - 9) == nullptr;
}

bool isValidUtf8 (const char* text, size_t length) noexcept
{
    const auto* p = reinterpret_cast<const juce::uint8*> (text);
    size_t i = 0;
    while (i < length && p[i] != 0)
    {
        const juce::uint8 b = p[i];
        if (b < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 codePoint = 0;
        if (b >= 0xc2 && b <= 0xdf)
        {
            extra = 1;
            codePoint = b & 0x1fu;
        }
        else if (b >= 0xe0 && b <= 0xef)
        {
            extra = 2;
            codePoint = b & 0x0fu;
        }
        else if (b >= 0xf0 && b <= 0xf4)
        {
            extra = 3;
            codePoint = b & 0x07u;
        }
        else
        {
            return false; // a stray continuation byte, an overlong lead or beyond U+10FFFF
        }

        if (length - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const juce::uint8 c = p[i + k];
            if ((c & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (c & 0x3fu);
        }

        const juce::uint32 smallest = extra == 1 ? 0x80u : (extra == 2 ? 0x800u : 0x10000u);
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }
    return true;
}

namespace
{
// A strict reader of the XML subset that the parser handles without surprises.
// It never decides more leniently than the parser: whatever it accepts, the
// parser reads with the same nesting.
class XmlScreen
{
public:
    XmlScreen (const char* text, size_t length) noexcept
        : s (text)
    {
        size_t end = 0;
        while (end < length && text[end] != 0)
            ++end;
        n = end;
    }

    bool accepts()
    {
        // Before the root: white space, comments and processing instructions
        // (which include the XML declaration).
        for (;;)
        {
            skipSpace();
            if (at ("<!--"))
            {
                if (!skipPast (4, "-->"))
                    return false;
            }
            else if (at ("<?"))
            {
                if (!skipPast (2, "?>"))
                    return false;
            }
            else
            {
                break;
            }
        }

        if (!at ("<"))
            return false;
        return element();
    }

private:
    // Elements are read iteratively, so the screen itself never recurses.
    bool element()
    {
        int depth = 0;
        for (;;)
        {
            // At an opening tag.
            ++pos;
            if (!name())
                return false;
            if (++depth > maximumNesting)
                return false;

            bool selfClosed = false;
            if (!attributes (selfClosed))
                return false;

            if (selfClosed)
            {
                if (--depth == 0)
                    return true;
            }

            // Content until the next opening tag, or closing tags.
            for (;;)
            {
                if (!content())
                    return false;

                if (at ("</"))
                {
                    pos += 2;
                    if (!name())
                        return false;
                    skipSpace();
                    if (!at (">"))
                        return false;
                    ++pos;
                    if (--depth == 0)
                        return true; // whatever follows the root is never read
                    continue;
                }

                break; // an opening tag
            }
        }
    }

    // Text, comments and CDATA up to the next tag.
    bool content() noexcept
    {
        for (;;)
        {
            if (pos >= n)
                return false;

            const char c = s[pos];
            if (c == '<')
            {
                if (at ("<!--"))
                {
                    if (!skipPast (4, "-->"))
                        return false;
                    continue;
                }
                if (at ("<![CDATA["))
                {
                    if (!skipPast (9, "]]>"))
                        return false;
                    continue;
                }
                if (at ("</"))
                    return true;
                if (pos + 1 < n && isNameStart (s[pos + 1]))
                    return true;
                return false; // declarations, processing instructions, stray '<'
            }

            if (c == '&')
            {
                if (!reference())
                    return false;
                continue;
            }

            ++pos;
        }
    }

    bool attributes (bool& selfClosed)
    {
        // An element may name each attribute once: with two, the tree would keep
        // the first and a saved copy the last.
        names.clear();
        const auto namesAreUnique = [this]
        {
            std::sort (names.begin(), names.end());
            return std::adjacent_find (names.begin(), names.end()) == names.end();
        };

        for (;;)
        {
            skipSpace();
            if (at ("/>"))
            {
                pos += 2;
                selfClosed = true;
                return namesAreUnique();
            }
            if (at (">"))
            {
                ++pos;
                return namesAreUnique();
            }
            const size_t nameStart = pos;
            if (!name())
                return false;
            names.emplace_back (s + nameStart, pos - nameStart);
            skipSpace();
            if (!at ("="))
                return false;
            ++pos;
            skipSpace();
            if (pos >= n || (s[pos] != '"' && s[pos] != '\''))
                return false;

            const char quote = s[pos++];
            for (;;)
            {
                if (pos >= n || s[pos] == '<')
                    return false;
                if (s[pos] == quote)
                {
                    ++pos;
                    break;
                }
                if (s[pos] == '&')
                {
                    if (!reference())
                        return false;
                    continue;
                }
                ++pos;
            }
        }
    }

    // &amp; &lt; &gt; &quot; &apos; (any case) or a numeric reference to a
    // character other than 0 and the surrogates.
    bool reference() noexcept
    {
        ++pos;
        static constexpr const char* named[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
        for (const char* word : named)
        {
            size_t k = 0;
            while (word[k] != 0 && pos + k < n &&
                   juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (s[pos + k])) == word[k])
                ++k;
            if (word[k] == 0)
            {
                pos += k;
                return true;
            }
        }

        if (pos >= n || s[pos] != '#')
            return false;
        ++pos;

        const bool hex = pos < n && (s[pos] == 'x' || s[pos] == 'X');
        if (hex)
            ++pos;

        juce::uint64 code = 0;
        int digits = 0;
        while (pos < n && s[pos] != ';')
        {
            const int d = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (s[pos]))
                              : (s[pos] >= '0' && s[pos] <= '9' ? s[pos] - '0' : -1);
            if (d < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16u : 10u) + static_cast<juce::uint64> (d);
            ++pos;
        }
        if (pos >= n || digits == 0)
            return false;
        ++pos;
        return code != 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    }

    static bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameChar (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool name() noexcept
    {
        if (pos >= n || !isNameStart (s[pos]))
            return false;
        while (pos < n && isNameChar (s[pos]))
            ++pos;
        // A name must end at an ASCII character: the parser would read on into
        // letters of other scripts.
        return pos >= n || static_cast<juce::uint8> (s[pos]) < 0x80;
    }

    void skipSpace() noexcept
    {
        while (pos < n && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n'))
            ++pos;
    }

    bool at (const char* word) const noexcept
    {
        for (size_t k = 0; word[k] != 0; ++k)
            if (pos + k >= n || s[pos + k] != word[k])
                return false;
        return true;
    }

    // Skips the opening of length skip, then past the closing word.
    bool skipPast (size_t skip, const char* closing) noexcept
    {
        pos += skip;
        while (pos < n)
        {
            if (at (closing))
            {
                pos += std::strlen (closing);
                return true;
            }
            ++pos;
        }
        return false;
    }

    const char* s;
    size_t n = 0;
    size_t pos = 0;
    std::vector<std::string_view> names;
};
} // namespace

bool isSafeXml (const char* text, size_t length)
{
    return XmlScreen (text, length).accepts();
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const auto* text = bytes + 8;
    const auto available = static_cast<size_t> (juce::jmin (length, sizeInBytes - 8));

    // The parser steps over multi-byte characters without looking, so text that
    // is not UTF-8 could walk it past the end; deep nesting would exhaust the stack.
    if (!isValidUtf8 (text, available) || !isSafeXml (text, available))
        return {};

    size_t textLength = 0;
    while (textLength < available && text[textLength] != 0)
        ++textLength;

    return juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textLength)));
}
} // namespace stateblob
