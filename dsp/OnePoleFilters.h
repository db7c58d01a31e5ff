#pragma once

#include "dsp/stk/DSPClient.h"

// One-pole low-pass: y = (1 - a) x + a y. Owners set a = exp(-2 pi f / rate) for a
// corner frequency f, usually through setCutoff with the host's rate.
class OnePoleLP : public stk::DSPClient
{
public:
    explicit OnePoleLP (stk::DSPHost& owner, double coefficient = 0.0, double state = 0.0) noexcept
        : stk::DSPClient (owner),
          a (coefficient),
          y (state)
    {
    }
    ~OnePoleLP() override = default;

    void setCoefficient (double coefficient) noexcept { a = coefficient; }
    double getCoefficient() const noexcept { return a; }
    // a = exp(-2 pi hz / the host's sample rate).
    void setCutoff (double hz) noexcept;

    void setState (double state) noexcept { y = state; }
    double getState() const noexcept { return y; }
    void reset() noexcept { y = 0.0; }

    double tick (double x) noexcept
    {
        y = (1.0 - a) * x + a * y;
        return y;
    }

    static double coefficientFor (double hz, double sampleRate) noexcept;

private:
    double a;
    double y;
};

// One-pole high-pass: the input minus a one-pole low-pass of it, whose state is
// kept in single precision.
class OnePoleHP : public stk::DSPClient
{
public:
    explicit OnePoleHP (stk::DSPHost& owner, float coefficient = 0.0f) noexcept
        : stk::DSPClient (owner),
          a (coefficient)
    {
    }
    ~OnePoleHP() override = default;

    void setCoefficient (float coefficient) noexcept { a = coefficient; }
    float getCoefficient() const noexcept { return a; }
    // a = exp(-2 pi hz / the host's sample rate).
    void setCutoff (double hz) noexcept;

    void setState (float state) noexcept { s = state; }
    float getState() const noexcept { return s; }
    void reset() noexcept { s = 0.0f; }

    double tick (double x) noexcept
    {
        const auto coefficient = static_cast<double> (a);
        s = static_cast<float> ((1.0 - coefficient) * x + coefficient * static_cast<double> (s));
        return x - static_cast<double> (s);
    }

private:
    float a;
    float s = 0.0f;
};
