#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Values shared by every processor instance loaded from this module.
inline std::atomic<float> globalHissDim { 0.0f };
inline std::atomic<float> globalColorblindMode { 0.0f };
inline std::atomic<float> globalRawInput { 1.0f };

// Cutoff of the saturators' DC blocker in Hz: written while objects are prepared
// and by the saturation engine's setting 60 (the last writer wins), read by each
// saturator when it is prepared. Atomic: one instance's audio thread may write it
// while another instance prepares.
inline std::atomic<float> globalDcBlockerCutoff { 3.0f };

// Serialises every list, read, change and write of preset files in this module.
// Taken through PresetFolderLock, which also keeps other processes out of the folder.
inline juce::CriticalSection presetFileLock;
