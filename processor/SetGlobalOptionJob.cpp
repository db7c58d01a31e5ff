/*
 * Carries one option change to the presets from a pool thread, in one of two modes that runJob
 * tells apart by whether the queue pointer is null. A single-write job passes on the values it
 * holds; a queue job keeps taking writes until none is left. Both end in the same processor call,
 * which does the file work.
 */
#include "processor/SetGlobalOptionJob.h"

#include "processor/GlobalOptionQueue.h"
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

// The value and name fields stay empty here, as runJob reads them only without a queue.
SetGlobalOptionJob::SetGlobalOptionJob (PluginProcessor* p, GlobalOptionQueue& writes)
    : juce::ThreadPoolJob ("SetGlobalOptionJob"),
      processor (p),
      queue (&writes)
{
}

SetGlobalOptionJob::~SetGlobalOptionJob() = default;

juce::ThreadPoolJob::JobStatus SetGlobalOptionJob::runJob()
{
    // The writer checks shouldExit() between files, so a processor being
    // destroyed stops the job at a file boundary, never inside a write.
    if (processor == nullptr || shouldExit())
        return jobHasFinished;

    if (queue == nullptr)
    {
        processor->writeGlobalOptionToPresets (newValue, id, section, initialValue);
        return jobHasFinished;
    }

    if (!queue->beginWriting())
        return jobHasFinished;
    while (auto write = queue->next())
    {
        if (shouldExit())
        {
            // Leaving before next() has come back empty takes this explicit call; the write just
            // taken is not carried out.
            queue->stopWriting();
            break;
        }
        processor->writeGlobalOptionToPresets (write->value, write->id, write->section, write->initialValue);
    }
    return jobHasFinished;
}
