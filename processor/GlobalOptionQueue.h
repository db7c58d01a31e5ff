#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <optional>

// The option writes that the editor asks for, kept in the order it asked for them. The
// pool runs its jobs on several threads, and jobs that each take the preset files in
// turn could otherwise finish out of order and leave an older value in the files (a
// screw turned by the mouse wheel asks for one write per notch).
//
// Every write queued here comes with a job; the first job that finds writes waiting
// takes the queue and does them all, oldest first, while the jobs that find it taken
// end at once. A write that a newer one of the same option follows is skipped: the
// newer one rewrites the same entries. Any thread; the lock is held only to take or
// give a write, never while files are written.
class GlobalOptionQueue
{
public:
    struct Write
    {
        juce::var value;
        juce::String id, section;
        juce::var initialValue;
    };

    void push (Write write);

    // A job starts: true when it now does the queue's writes, false when another job does.
    bool beginWriting();
    // The next write for the job that does the writes. None when the queue is empty, and
    // the queue is then given up, so the job of a write pushed after this starts again.
    std::optional<Write> next();
    // The writing job leaves early (its pool is stopping); what is left stays queued.
    void stopWriting();

    int size() const;

private:
    mutable juce::CriticalSection lock;
    std::deque<Write> writes;
    bool writing = false;
};
