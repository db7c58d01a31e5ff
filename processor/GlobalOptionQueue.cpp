/*
 * Holds pending writes in a deque beside a flag that marks one job as their writer; one lock
 * guards both.
 */
#include "processor/GlobalOptionQueue.h"

void GlobalOptionQueue::push (Write write)
{
    const juce::ScopedLock sl (lock);
    writes.push_back (std::move (write));
}

bool GlobalOptionQueue::beginWriting()
{
    const juce::ScopedLock sl (lock);
    if (writing)
        return false;
    writing = true;
    return true;
}

std::optional<GlobalOptionQueue::Write> GlobalOptionQueue::next()
{
    const juce::ScopedLock sl (lock);
    while (!writes.empty())
    {
        auto write = std::move (writes.front());
        writes.pop_front();
        bool followed = false;
        // Both id and section must match: of A=1, B=2, A=3, only B=2 and A=3 are returned.
        for (const auto& later : writes)
            followed = followed || (later.id == write.id && later.section == write.section);
        if (!followed)
            return write;
    }
    // Cleared under the lock that saw the queue empty, so no push can slip in between.
    writing = false;
    return std::nullopt;
}

void GlobalOptionQueue::stopWriting()
{
    const juce::ScopedLock sl (lock);
    writing = false;
}

int GlobalOptionQueue::size() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (writes.size());
}
