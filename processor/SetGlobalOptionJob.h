#pragma once

#include <juce_core/juce_core.h>

class GlobalOptionQueue;
class PluginProcessor;

// Writes one instance-independent option into every preset file, off the
// message thread. Queued on the processor's pool, which deletes it when done.
class SetGlobalOptionJob : public juce::ThreadPoolJob
{
public:
    SetGlobalOptionJob (PluginProcessor* processor, juce::var newValue, juce::String id, juce::String section,
                        juce::var initialValue);
    // Does the queue's writes in order, unless another job already does them (see
    // GlobalOptionQueue); the processor queues one such job per write.
    SetGlobalOptionJob (PluginProcessor* processor, GlobalOptionQueue& queue);
    ~SetGlobalOptionJob() override;

    JobStatus runJob() override;

private:
    PluginProcessor* processor; // not owned: the pool that runs the job is the processor's
    juce::var newValue;
    juce::var initialValue;
    juce::String id;
    juce::String section;
    GlobalOptionQueue* queue = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SetGlobalOptionJob)
};
