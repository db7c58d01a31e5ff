#pragma once

// Follows the peak and the mean square of a signal with a 0.2 s pole and turns
// their ratio, the squared crest factor, into attack and release times averaged
// over each block. Spiky material gets short times, dense material long ones.
class CrestFactorDetector
{
public:
    CrestFactorDetector() = default;
    CrestFactorDetector (double maximumAttackSeconds, double maximumReleaseSeconds) noexcept
        : maxAttack (maximumAttackSeconds),
          maxRelease (maximumReleaseSeconds)
    {
    }

    // Sets only the pole: the followers keep their values across a new prepare.
    void prepare (double newSampleRate) noexcept;

    // An empty block leaves everything as it was.
    void process (const double* samples, int count) noexcept;

    double getAverageAttack() const noexcept { return averageAttack; }
    double getAverageRelease() const noexcept { return averageRelease; }
    double getCrestSquared() const noexcept { return crestSquared; }

private:
    double attack = 0.0;
    double release = 0.14;
    double averageAttack = 0.0;
    double averageRelease = 0.14;
    double peak = 0.0;
    double meanSquare = 0.0;
    double pole = 0.0;
    double oneMinusPole = 0.0;
    double sampleRate = 0.0;
    double maxAttack = 0.001;
    double maxRelease = 1.0;
    double crestSquared = 0.0;
};
