#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The user guides: PDFs in a fixed folder below the maker's documents folder, one per
// language in a print and a dark variant, chosen by the settings menu's result ID.
namespace UserGuides
{
inline constexpr int count = 6;

struct Guide
{
    int resultID;
    const char* ending; // after "R573 KSV Tape User Guide-"
};

// In menu order: print English, German, Japanese, then dark English, German, Japanese.
inline constexpr std::array<Guide, count> guides {
    { { 4, "EN.pdf" }, { 6, "DE.pdf" }, { 8, "JA.pdf" }, { 11, "EN_D.pdf" }, { 13, "DE_D.pdf" }, { 15, "JA_D.pdf" } }
};

// The six full paths, in the order of guides.
std::array<juce::String, count> buildPaths();

// The index into guides of a menu result, or -1.
int indexOf (int resultID) noexcept;
} // namespace UserGuides
