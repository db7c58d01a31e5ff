/*
 * Compares a clipper, set by a threshold and a knee width in dB, with tabulated and computed
 * output values. Positive inputs pass unchanged below the knee, bend inside it and stay at the
 * ceiling above it. processSample serves as the reference for the block version, process, at the
 * end.
 */
#include "dsp/MClipper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
MClipper tapeDelayClipper()
{
    MClipper clipper;
    clipper.prepare ({ 48000.0, 512, 2 });
    // A 3 dB knee centred on -3 dB runs from -4.5 to -1.5 dB, about 0.596 to 0.841 in gain, with
    // the ceiling at 0.70795.
    clipper.setThreshold (-3.0);
    clipper.setKnee (3.0);
    return clipper;
}
} // namespace

TEST (MClipper, TapeDelaySettingsTable)
{
    const auto clipper = tapeDelayClipper();
    // The curve is not symmetric: 0.7 is bent to 0.67077, while -0.7 passes unchanged and -1.0 is
    // cut hard at the negative ceiling.
    const std::pair<double, double> cases[] = {
        { 0.5, 0.5 },     { 0.7, 0.67077 },   { 1.0, 0.70795 }, { 5.0, 0.70795 }, { -0.7, -0.7 },
        { -0.65, -0.65 }, { -1.0, -0.70795 }, { 0.0, 0.0 },     { 0.59, 0.59 },
    };
    for (auto [x, y] : cases)
        EXPECT_NEAR (clipper.processSample (x), y, 1.0e-5) << x;
}

TEST (MClipper, KneeIsContinuousAtBothEnds)
{
    const auto clipper = tapeDelayClipper();
    const double T = std::pow (10.0, -3.0 / 20.0);
    const double L = std::pow (10.0, -4.5 / 20.0);
    const double H = std::pow (10.0, -1.5 / 20.0);
    EXPECT_NEAR (clipper.processSample (L), L, 1.0e-6);
    // The neighbouring double lies just outside the knee, so each pair straddles a change of
    // formula and would expose a jump.
    EXPECT_NEAR (clipper.processSample (std::nextafter (L, 0.0)), L, 1.0e-6);
    EXPECT_NEAR (clipper.processSample (H), T, 1.0e-6);
    EXPECT_NEAR (clipper.processSample (std::nextafter (H, 2.0)), T, 1.0e-6);

    // Rising through the knee and never above the ceiling.
    double previous = 0.0;
    for (int i = 0; i <= 1000; ++i)
    {
        const double y = clipper.processSample (L + (H - L) * i / 1000.0);
        EXPECT_GE (y, previous - 1.0e-7);
        EXPECT_LE (y, T + 1.0e-7);
        previous = y;
    }
}

TEST (MClipper, ZeroKneeClipsHardAndStaysFinite)
{
    MClipper clipper;
    clipper.setThreshold (-3.0);
    clipper.setKnee (0.0);
    const double T = std::pow (10.0, -3.0 / 20.0);
    // With no width, the knee's two ends meet at T, where dividing by the width would give NaN or
    // infinity. T and the double just below it probe that point.
    for (double x : { T, 0.5, 0.9, -0.9, std::nextafter (T, 0.0) })
    {
        const double y = clipper.processSample (x);
        EXPECT_TRUE (std::isfinite (y)) << x;
        EXPECT_DOUBLE_EQ (y, juce::jlimit (-T, T, x)) << x;
    }
}

TEST (MClipper, DefaultsAndSilentCeiling)
{
    MClipper clipper; // 0 dB ceiling, 10 dB knee
    EXPECT_EQ (clipper.getThreshold(), 0.0);
    EXPECT_EQ (clipper.getKnee(), 10.0);
    EXPECT_EQ (clipper.processSample (0.3), 0.3);
    EXPECT_NEAR (clipper.processSample (4.0), 1.0, 1.0e-7);
    // The default knee spans -5 to +5 dB, about 0.56 to 1.78, which puts 0.3 below it and 4.0
    // above it.
    EXPECT_LT (clipper.processSample (0.9), 0.9); // inside the knee

    clipper.setSoftKnee (false);
    EXPECT_EQ (clipper.processSample (0.9), 0.9);

    // The ceiling becomes exactly 0 here, not the 0.00001 that -100 dB works out to.
    clipper.setThreshold (-100.0);
    EXPECT_EQ (clipper.processSample (0.5), 0.0);
    EXPECT_EQ (clipper.processSample (-0.5), 0.0);
}

TEST (MClipper, ProcessClipsEveryChannel)
{
    auto clipper = tapeDelayClipper();
    // Three channels, one more than the clipper was prepared for, must all be clipped.
    juce::AudioBuffer<double> b (3, 4);
    const double values[] = { 0.5, 0.7, 1.0, -1.0 };
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            b.setSample (c, i, values[i]);
    clipper.process (b);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (b.getSample (c, i), clipper.processSample (values[i]));
}
