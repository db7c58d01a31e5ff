#include "processor/SetGlobalOptionJob.h"

#include "processor/PluginProcessor.h"

SetGlobalOptionJob::SetGlobalOptionJob (PluginProcessor* p, juce::var value, juce::String optionId,
                                        juce::String optionSection, juce::var initial)
    : juce::ThreadPoolJob ("SetGlobalOptionJob"),
      processor (p),
      newValue (std::move (value)),
      initialValue (std::move (initial)),
      id (std::move (optionId)),
      section (std::move (optionSection))
{
}

SetGlobalOptionJob::~SetGlobalOptionJob() = default;

juce::ThreadPoolJob::JobStatus SetGlobalOptionJob::runJob()
{
    // The writer checks shouldExit() between files, so a processor being
    // destroyed stops the job at a file boundary, never inside a write.
    if (processor != nullptr && !shouldExit())
        processor->writeGlobalOptionToPresets (newValue, id, section, initialValue);
    return jobHasFinished;
}
