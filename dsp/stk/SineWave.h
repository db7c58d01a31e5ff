#pragma once

#include "dsp/stk/Generator.h"

namespace stk
{
// A sine oscillator reading a shared 2049-entry table with linear interpolation.
// It registers with its host and rescales its rate when the host's rate changes.
class SineWave : public Generator
{
public:
    static constexpr int tableSize = 2048;

    explicit SineWave (DSPHost& owner);
    ~SineWave() override;

    SineWave (const SineWave&) = delete;
    SineWave& operator= (const SineWave&) = delete;

    void reset() noexcept;
    // Table entries per sample.
    void setRate (double newRate) noexcept { rate = newRate; }
    double getRate() const noexcept { return rate; }
    void setFrequency (double frequency) noexcept;
    void addTime (double time) noexcept { timePosition += time; }
    void addPhase (double phase) noexcept;
    void addPhaseOffset (double newPhaseOffset) noexcept;

    void sampleRateChanged (double newRate, double oldRate) override;

    // The oscillator's position, step and last output, for loops that keep them in locals
    // across a block rather than in the oscillator, where every store to an output
    // might overwrite them for all the compiler knows.
    struct Cursor
    {
        const double* table;
        double time;
        double rate;
        double last;
    };

    Cursor getCursor() const noexcept { return { table, timePosition, rate, lastFrame[0] }; }
    // Takes the position and the last output back; the rate stays as set.
    void setCursor (const Cursor& cursor) noexcept
    {
        timePosition = cursor.time;
        lastFrame[0] = cursor.last;
    }

    double tick() noexcept
    {
        auto cursor = getCursor();
        const double out = tick (cursor);
        setCursor (cursor);
        return out;
    }

    // tick() on a cursor of an oscillator.
    static double tick (Cursor& cursor) noexcept
    {
        // Written so that a time that is not a number also takes the slow path.
        if (!(cursor.time >= 0.0 && cursor.time < tableSize))
            cursor.time = wrapped (cursor.time);

        const auto index = static_cast<unsigned int> (cursor.time);
        const double alpha = cursor.time - index;
        double out = cursor.table[index];
        out += alpha * (cursor.table[index + 1] - out);

        cursor.time += cursor.rate;
        cursor.last = out;
        return out;
    }

    // tick (cursor) without computing the output, which keeps the last one.
    static void advance (Cursor& cursor) noexcept
    {
        if (!(cursor.time >= 0.0 && cursor.time < tableSize))
            cursor.time = wrapped (cursor.time);
        cursor.time += cursor.rate;
    }

    StkFrames& tick (StkFrames& frames, unsigned int channel = 0) override;

    // The shared table, built once per process (thread-safe) and freed at exit.
    static const StkFrames& getTable();

private:
    // The time brought back into [0, tableSize). A non-finite time restarts at 0, so a
    // bad rate can neither hang the loop nor index outside the table.
    static double wrapped (double time) noexcept;

    const double* table;
    double timePosition = 0.0;
    double rate = 1.0;
    double phaseOffset = 0.0;
};
} // namespace stk
