#pragma once

#include <cmath>

// Single-channel envelope follower: a one-pole filter with separate attack and
// release coefficients. In RMS mode it follows the mean square and returns its
// square root; in peak mode it follows the magnitude. The followed level is kept
// in single precision so meters and compressors holding several stay small.
class LevelDetector
{
public:
    LevelDetector() = default;

    // Sets the rate, recomputes both coefficients and clears the followed level.
    void prepare (double newSampleRate) noexcept;

    void updateCoefficients() noexcept;

    // Store a time and recompute only that coefficient from the current time base.
    void setAttackTime (double ms) noexcept;
    void setReleaseTime (double ms) noexcept;

    double processSample (double x) noexcept { return levelOf (follow (x)); }

    // The two halves of processSample: one follower step, returning the followed value
    // before the square root (the mean square in RMS mode), and the level for it.
    double follow (double x) noexcept { return follow (state, x); }
    // follow on a copy of the state that the caller keeps over a loop (where it can stay
    // in a register) and hands back with setState.
    double follow (float& followedState, double x) const noexcept
    {
        const double in = levelType == rms ? x * x : std::abs (x);
        double y = static_cast<double> (followedState);
        const double k = in > y ? attackCoeff : releaseCoeff;
        y = (y - in) * k + in;
        followedState = static_cast<float> (y);
        return y;
    }
    void setState (float newState) noexcept { state = newState; }
    double levelOf (double followed) const noexcept { return levelType == rms ? std::sqrt (followed) : followed; }

    void setLevelType (int type) noexcept { levelType = type; }
    int getLevelType() const noexcept { return levelType; }
    void setTimeScale (float scale) noexcept { timeScale = scale; }
    float getTimeScale() const noexcept { return timeScale; }

    double getAttackTime() const noexcept { return attackMs; }
    double getReleaseTime() const noexcept { return releaseMs; }
    double getAttackCoefficient() const noexcept { return attackCoeff; }
    double getReleaseCoefficient() const noexcept { return releaseCoeff; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getState() const noexcept { return state; }

    static constexpr int rms = 1;
    static constexpr int peak = 0;

    // Times below a microsecond give a coefficient of 0: the follower jumps to the input.
    static double coefficientFor (double expFactor, double ms) noexcept;

private:
    float timeScale = 1000.0f;
    float state = 0.0f;
    double sampleRate = 44100.0;
    double expFactor = -0.142;
    double attackMs = 1.0;
    double releaseMs = 100.0;
    double attackCoeff = std::exp (-0.142);
    double releaseCoeff = std::exp (-0.00142);
    int levelType = rms;
};
