#pragma once

#include <juce_core/juce_core.h>

// The file-system side of reading and rewriting preset files, which belong to
// the user: a file is only read when it is a plain file, and only replaced when
// the user could have written it themselves, keeping its permissions.
namespace presetfiles
{
// True for a regular file, reached through links. Pipes and devices are never
// read: reading one could block the constructing thread forever.
bool isRegularFile (const juce::File& file);

// True when the path itself is a symbolic link, dangling or not.
bool isLink (const juce::File& file);

// True when the path is a regular file, not a link, whose permission bits let
// this user write it. The bits count even for a user whom the system would let
// write anyway (root): a preset the user made read-only stays untouched.
bool mayReplace (const juce::File& file);

// Stores the bytes through a hidden temporary file in the same folder and a
// rename, so an interrupted write never leaves half a file. The new file keeps
// the old one's permission bits (and its owner where this process may set it).
bool replaceContent (const juce::File& file, const void* data, size_t size);
} // namespace presetfiles
