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

    double tick() noexcept
    {
        // Written so that a time that is not a number also takes the slow path.
        if (!(timePosition >= 0.0 && timePosition < tableSize))
            wrapTime();

        const auto index = static_cast<unsigned int> (timePosition);
        const double alpha = timePosition - index;
        double out = table[index];
        out += alpha * (table[index + 1] - out);

        timePosition += rate;
        lastFrame[0] = out;
        return out;
    }

    StkFrames& tick (StkFrames& frames, unsigned int channel = 0) override;

    // The shared table, built once per process (thread-safe) and freed at exit.
    static const StkFrames& getTable();

private:
    // Brings the time back into [0, tableSize). A non-finite time restarts at 0, so a
    // bad rate can neither hang the loop nor index outside the table.
    void wrapTime() noexcept;

    const double* table;
    double timePosition = 0.0;
    double rate = 1.0;
    double phaseOffset = 0.0;
};
} // namespace stk
