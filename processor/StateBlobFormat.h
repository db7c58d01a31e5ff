#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The state blob that host projects, preset files and the A/B slots hold:
// "VC2!", a 32-bit little-endian length (blob size minus 9), single-line UTF-8
// XML and one zero byte.
namespace stateblob
{
inline constexpr juce::uint32 magic = 0x21324356; // "VC2!" read little-endian

// Deepest element nesting a blob may carry. Documents of this system are two
// levels deep; the parser recurses once per level, so hostile nesting must be
// refused before it runs.
inline constexpr int maximumNesting = 64;

void write (const juce::XmlElement& document, juce::MemoryBlock& destData);

// The blob's document, or nullptr when the blob is not one: too short, wrong
// magic, a length of 0 or with its top bit set, text that is not UTF-8 or not
// well-formed XML. A length larger than the data reads up to the end of the data;
// a zero byte ends the text. The root tag is not checked here.
std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

// True when the bytes are exactly one blob as write() lays it out: the length
// field counts every byte between the header and one final zero byte, and none
// of those is zero. Other bytes may still read as a state, but writing them back
// would change what the file holds beyond the document.
bool hasExactLayout (const void* data, size_t size) noexcept;

// True when the text (length bytes, or up to a zero byte) is valid UTF-8.
bool isValidUtf8 (const char* text, size_t length) noexcept;

// True when the text is a document the parser can take safely: one root element,
// quoted attributes named once per element, the standard and numeric character
// references only, no document type declaration, nesting no deeper than
// maximumNesting. Anything the system writes passes.
bool isSafeXml (const char* text, size_t length);
} // namespace stateblob
