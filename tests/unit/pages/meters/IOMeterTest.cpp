/*
 * Drives an IOMeter by hand instead of in real time: levels come from plain floats read through
 * lambdas, and its clock advances when a test calls fireTimer with one of the meter's timer ids. A
 * poll takes in the sources, moves the held readout values and asks for repaints. The needle
 * detectors step in the paint, or in the poll when there is nothing to draw, so the number and
 * order of polls and paints decide what a test sees. The raw input tests also share the
 * process-wide globalRawInput and presetFileLock, and set the global back to 1 when they end.
 */
#include "pages/meters/IOMeter.h"

#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "tests/support/ChainTestUtils.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using testsupport::fireTimer;
using testsupport::paintComponent;

namespace
{
// Four meter sources the test sets by hand.
struct InjectedSources
{
    // -100 dB lies below the -60 dB floor of the readouts, so a new meter is at rest until a test
    // raises a value.
    float inputLevel = -100.0f, inputPeak = -100.0f, outputLevel = -100.0f, outputPeak = -100.0f;

    // The lambdas capture this, so the struct must stay in place and outlive the meter; tests
    // declare it first for that reason. A field changed later is picked up the next time the meter
    // reads it.
    std::unique_ptr<IOMeter> makeMeter (PluginProcessor& p, int mode = 0)
    {
        return std::make_unique<IOMeter> (
            p, [this] { return inputLevel; }, [this] { return inputPeak; }, [this] { return outputLevel; },
            [this] { return outputPeak; }, mode);
    }
};

// The page's meter size at the default window size and at twice it.
constexpr int meterWidth = 202, meterHeight = 101;

// Plays the part of the host's transport. Tests clear it from the processor with setPlayHead
// (nullptr) before they end, because the head is declared after the processor and so is destroyed
// before it.
struct TransportHead : juce::AudioPlayHead
{
    bool playing = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only the playing flag is filled in; tempo, time and the other optional fields stay
        // unset.
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

// Sends a silent stereo block through the processor. Tests call it after each change of the
// transport, since JUCE lets a play head be asked for its position only from within processBlock.
void runOneBlock (PluginProcessor& p)
{
    juce::AudioBuffer<double> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// Has the times the meter uses at screw position 0, in milliseconds. At 44100 Hz they give the
// coefficients exp (-2 pi * 1000 / 44100 / 0.5) = 0.752 for the attack and 0.816 for the release.
// Each caller gets a fresh detector that starts from rest.
LevelDetector meterDetector()
{
    LevelDetector d;
    d.prepare (44100.0);
    d.setAttackTime (0.5);
    d.setReleaseTime (0.7);
    return d;
}

// needleFrame moves the detector one step per call, so repeating one level lets it converge. Even
// the slower coefficient, 0.816, leaves practically nothing of the starting state after 400 steps,
// so the last frame depends on the level and theme alone.
int settledFrame (float levelDb, int theme)
{
    auto detector = meterDetector();
    int frame = 0;
    for (int i = 0; i < 400; ++i)
        frame = IOMeter::needleFrame (levelDb, detector, theme);
    return frame;
}

//==============================================================================
TEST (IOMeterNeedle, SettledLevelsGiveTheFramesOfBothScales)
{
    struct Case
    {
        float levelDb;
        int modernFrame, classicFrame;
    };
    // Both scales rest at frame 0 up to -60 dB but end differently: Classic already stands at its
    // last tested frame, 131, at -15 dB, while Modern climbs on to 139 at 0 dB. Levels above those
    // points leave the needle where it is, as the 12 dB row shows.
    const Case cases[] = {
        { -100.0f, 0, 0 },   { -60.0f, 0, 0 },    { -40.0f, 5, 10 },  { -20.0f, 40, 72 },  { -18.0f, 46, 91 },
        { -15.0f, 57, 131 }, { -10.0f, 79, 131 }, { 0.0f, 139, 131 }, { 12.0f, 139, 131 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (settledFrame (c.levelDb, IOMeter::modernTheme), c.modernFrame) << c.levelDb << " dB, Modern";
        EXPECT_EQ (settledFrame (c.levelDb, IOMeter::classicTheme), c.classicFrame) << c.levelDb << " dB, Classic";
    }
}

TEST (IOMeterNeedle, OneDetectorStepPerCallGivesTheBallistics)
{
    // From rest, a 0 dB level: the mean square closes 1 - 0.752 of the gap per step; the
    // needle climbs over a few steps rather than jumping.
    auto detector = meterDetector();
    const double attack = std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0 / 0.5);
    double meanSquare = 0.0;
    int previous = 0;
    for (int step = 1; step <= 12; ++step)
    {
        const int frame = IOMeter::needleFrame (0.0f, detector, IOMeter::modernTheme);
        // The target 1 is the mean square of a 0 dB level. The first steps give 0.248 and 0.434,
        // which read as about -6.1 and -3.6 dB.
        meanSquare = (meanSquare - 1.0) * attack + 1.0;
        EXPECT_NEAR (detector.getState(), meanSquare, 1e-6) << "step " << step;
        // The detector holds a mean square, so the root comes before the conversion to decibels.
        // The frame has to match the level after this call's step, not the one before it.
        const double level = 20.0 * std::log10 (std::sqrt (static_cast<double> (detector.getState())));
        EXPECT_EQ (frame, IOMeter::frameForLevel (level, IOMeter::modernTheme));
        EXPECT_GE (frame, previous);
        previous = frame;
    }
    // Twelve attack steps bring the mean square to about 0.967. One release step multiplies that
    // by 0.816, giving about 0.79 or -1 dB, so the needle has only begun to fall although the
    // level dropped by 100 dB.
    EXPECT_LT (IOMeter::needleFrame (-100.0f, detector, 0), 139) << "a fall is not instant either";
}

TEST (IOMeterNeedle, ScrewScalesBothDetectorTimes)
{
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);

    // The part of the exponent that does not depend on the time; exp (k / ms) is then the
    // coefficient for a time in milliseconds.
    const double k = -2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0;
    struct Case
    {
        float screw;
        float attackMs, releaseMs;
    };
    // One factor scales both times, and it is steeper above zero than below. The rows fit 1 + 0.6
    // * screw for positive positions (5 gives 4, so 0.5 ms becomes 2 ms) and 1 + 0.1 * screw for
    // negative ones (-5 gives 0.5, so 0.5 ms becomes 0.25 ms).
    const Case cases[] = {
        { 0.0f, 0.5f, 0.7f },  { 5.0f, 2.0f, 2.8f },    { -5.0f, 0.25f, 0.35f },
        { 1.0f, 0.8f, 1.12f }, { -1.0f, 0.45f, 0.63f },
    };
    for (const auto& c : cases)
    {
        meter->setScrewPosition (c.screw);
        for (const auto* d : { &meter->getInputDetector(), &meter->getOutputDetector() })
        {
            EXPECT_NEAR (d->getAttackCoefficient(), std::exp (k / c.attackMs), 1e-6) << "screw " << c.screw;
            EXPECT_NEAR (d->getReleaseCoefficient(), std::exp (k / c.releaseMs), 1e-6) << "screw " << c.screw;
        }
    }
    // Returning to 0 after the other positions must restore the first coefficients: the times
    // follow from the position itself and do not build up from one call to the next.
    meter->setScrewPosition (0.0f);
    EXPECT_NEAR (meter->getInputDetector().getAttackCoefficient(), 0.752, 0.001);
    EXPECT_NEAR (meter->getInputDetector().getReleaseCoefficient(), 0.816, 0.001);
}

//==============================================================================
TEST (IOMeterHold, RisesAtOnceHoldsThenFallsTwentyStepsPerPoll)
{
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);

    EXPECT_EQ (IOMeter::readoutText (meter->getInputHold()), "-60.00");
    sources.inputLevel = -10.0f; // shown +3 dB
    sources.outputLevel = -20.0f;
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_FLOAT_EQ (meter->getInputHold(), -7.0f);
    EXPECT_FLOAT_EQ (meter->getOutputHold(), -17.0f);
    // The rise starts a hold timer for each side, with its own length. The test only reads the
    // intervals and later fires the timers by hand, so it does not wait for real time.
    EXPECT_TRUE (meter->isTimerRunning (IOMeter::inputHoldTimer));
    EXPECT_EQ (meter->getTimerInterval (IOMeter::inputHoldTimer), 1000);
    EXPECT_EQ (meter->getTimerInterval (IOMeter::outputHoldTimer), 800);

    // Lower levels wait for the hold.
    sources.inputLevel = -40.0f;
    sources.outputLevel = -50.0f;
    for (int i = 0; i < 5; ++i)
        fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_FLOAT_EQ (meter->getInputHold(), -7.0f);
    EXPECT_FLOAT_EQ (meter->getOutputHold(), -17.0f);

    // The input hold runs out: 30 dB to go, 20 of 220 steps per poll.
    fireTimer (*meter, IOMeter::inputHoldTimer);
    EXPECT_FALSE (meter->isTimerRunning (IOMeter::inputHoldTimer));
    for (int poll = 1; poll <= 12; ++poll)
    {
        fireTimer (*meter, IOMeter::pollTimer);
        // The source at -40 dB is shown as -37, so the fall starts at -7 and spans 30 dB. The
        // first poll gives -7 - 30 * 20 / 220 = -9.73, the eleventh completes the 220 steps, and
        // the twelfth shows that the value then stays at -37.
        const float expected = -7.0f - 30.0f * static_cast<float> (juce::jmin (20 * poll, 220)) / 220.0f;
        EXPECT_NEAR (meter->getInputHold(), expected, 1e-4) << "poll " << poll;
        EXPECT_FLOAT_EQ (meter->getOutputHold(), -17.0f) << "the output still holds";
    }
    EXPECT_EQ (IOMeter::readoutText (meter->getInputHold()), "-37.00");

    // A new rise during the fall jumps and holds again.
    fireTimer (*meter, IOMeter::outputHoldTimer);
    // One poll after the hold has run out is a single fall step, which leaves the output on its
    // way down when the new rise arrives.
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_LT (meter->getOutputHold(), -17.0f);
    sources.outputLevel = -3.0f;
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_FLOAT_EQ (meter->getOutputHold(), 0.0f);
    EXPECT_TRUE (meter->isTimerRunning (IOMeter::outputHoldTimer));

    // Silence reads as the scale's floor.
    sources.inputLevel = sources.outputLevel = -100.0f;
    fireTimer (*meter, IOMeter::inputHoldTimer);
    fireTimer (*meter, IOMeter::outputHoldTimer);
    // Thirty polls outlast the eleven that a whole fall takes. The sources plus 3 dB would be -97,
    // yet the text stops at -60.00.
    for (int i = 0; i < 30; ++i)
        fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_EQ (IOMeter::readoutText (meter->getInputHold()), "-60.00");
    EXPECT_EQ (IOMeter::readoutText (meter->getOutputHold()), "-60.00");
}

// Average colour, in image a, of the pixels of an area where a and b differ.
juce::Colour colourWhereDifferent (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // The area is not clipped to the images, so it must lie inside both of them.
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    double r = 0, g = 0, bl = 0, weight = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pa.getPixelColour (x, y);
            if (c == pb.getPixelColour (x, y))
                continue;
            // Weighting by alpha keeps faint pixels from pulling the average away from the colour
            // of the solid ones.
            const double alpha = c.getFloatAlpha();
            r += alpha * c.getFloatRed();
            g += alpha * c.getFloatGreen();
            bl += alpha * c.getFloatBlue();
            weight += alpha;
        }
    // Without a visible differing pixel there is nothing to average, and the division below would
    // be by zero. The transparent black returned instead has no red in it, so the caller's check
    // for red ink fails.
    if (weight <= 0.0)
        return juce::Colours::transparentBlack;
    return juce::Colour::fromFloatRGBA (static_cast<float> (r / weight), static_cast<float> (g / weight),
                                        static_cast<float> (bl / weight), 1.0f);
}

// Gives up after 500 sleeps of 10 ms, about 5 s, so a job that does not end cannot hang the run
// here.
void waitForIdlePool (PluginProcessor& p)
{
    // prepareToPlay queues a preset job of its own; let it finish first.
    for (int i = 0; i < 500 && p.getPool().getNumJobs() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
}

TEST (IOMeterReadout, TextAndColourFromTheHeldValue)
{
    struct Case
    {
        float heldDb;
        const char* text;
        bool red;
    };
    // The text is rounded to two decimals: -12.345f is stored slightly beyond -12.345 and so
    // becomes -12.35. Red begins at -3 dB itself, not just above it.
    const Case cases[] = {
        { -60.0f, "-60.00", false }, { -12.345f, "-12.35", false }, { -3.01f, "-3.01", false },
        { -3.0f, "-3.00", true },    { 0.0f, "0.00", true },        { 12.0f, "12.00", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (IOMeter::readoutText (c.heldDb), c.text);
        EXPECT_EQ (IOMeter::readoutColour (c.heldDb).getARGB(), c.red ? 0xff8b0000u : 0xff000000u) << c.heldDb;
    }

    // Drawn: a level shown at -3.00 inks red, one at -3.01 black. The needles stand alike
    // in both, so where the two pictures differ is the readout's text.
    testsupport::PreparedProcessor p;
    // The sources and the meter are passed in by reference because the meter goes on reading the
    // sources after the lambda returns, and the caller still asks it for the readout area. One
    // poll is enough, since a rise sets the held value at once. Each picture comes from a new
    // meter with one poll and one paint, so the needles have taken equal steps.
    auto paintAt = [&p] (float sourceDb, InjectedSources& sources, std::unique_ptr<IOMeter>& meter)
    {
        sources.inputLevel = sourceDb;
        meter = sources.makeMeter (*p);
        meter->setSize (meterWidth * 2, meterHeight * 2);
        fireTimer (*meter, IOMeter::pollTimer);
        return paintComponent (*meter);
    };
    InjectedSources redSources, blackSources;
    std::unique_ptr<IOMeter> redMeter, blackMeter;
    const auto red = paintAt (-6.0f, redSources, redMeter);
    const auto black = paintAt (-6.01f, blackSources, blackMeter);
    const auto area = redMeter->getInputReadoutArea();
    const auto redInk = colourWhereDifferent (red, black, area);
    const auto blackInk = colourWhereDifferent (black, red, area);
    // The expected ink, 8b0000, has a red of 0.545 and no green. The 0.2 margin leaves room for
    // edge pixels that blend with the face.
    EXPECT_GT (redInk.getFloatRed(), redInk.getFloatGreen() + 0.2f);
    EXPECT_LT (blackInk.getFloatRed(), 0.15f);
}

//==============================================================================
TEST (IOMeterActivity, GlowFollowsTheBandsWhilePlayingWithTheTapeOn)
{
    testsupport::PreparedProcessor p;
    TransportHead head;
    p->setPlayHead (&head);
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);

    struct Case
    {
        const char* name;
        float tapeSwitch;
        bool playing;
        float sourceLevel; // the meter shows it +3 dB
        double bandGainDb; // each of the five bands
        float opacity;
    };
    // The opacity is the sum of the bands' absolute gains divided by 10 dB, at most 1: five bands
    // at -1 dB give 5 / 10 = 0.5, and at 6 dB they give 30 / 10, held at 1. A tape switch at 1, a
    // stopped host or a shown input below -55 dB turns it to 0. The last two rows straddle that
    // limit: -58.5 is shown as -55.5, -58 as exactly -55.
    const Case cases[] = {
        { "all five at 2 dB: full", 0.0f, true, -20.0f, 2.0, 1.0f },
        { "a total of 5 dB: half", 0.0f, true, -20.0f, 1.0, 0.5f },
        { "cuts count as much as boosts", 0.0f, true, -20.0f, -1.0, 0.5f },
        { "beyond 10 dB stays full", 0.0f, true, -20.0f, 6.0, 1.0f },
        { "tape through", 1.0f, true, -20.0f, 2.0, 0.0f },
        { "host stopped", 0.0f, false, -20.0f, 2.0, 0.0f },
        { "input below -55 dB", 0.0f, true, -58.5f, 2.0, 0.0f },
        { "input at -55 dB", 0.0f, true, -58.0f, 2.0, 1.0f },
    };
    for (const auto& c : cases)
    {
        head.playing = c.playing;
        // The block comes before the gains are set, so that whatever it leaves in the band
        // displays is cleared by the reset below and the poll sees just the case's gains.
        runOneBlock (*p);
        p->getSettingValues().set (SettingSlots::tapeSwitchSlot, c.tapeSwitch);
        for (int band = 0; band < 5; ++band)
        {
            auto& display = p->getBand (band).getGainDisplay();
            display.reset();
            display.update (c.bandGainDb, 1);
        }
        sources.inputLevel = c.sourceLevel;
        fireTimer (*meter, IOMeter::pollTimer);
        EXPECT_NEAR (meter->activityOpacity(), c.opacity, 1e-5) << c.name;
    }
    p->setPlayHead (nullptr);
}

TEST (IOMeterActivity, GlowIsDrawnInTheModernThemeOnly)
{
    testsupport::PreparedProcessor p;
    TransportHead head;
    p->setPlayHead (&head);
    runOneBlock (*p);
    InjectedSources sources;
    sources.inputLevel = -20.0f;
    auto meter = sources.makeMeter (*p);
    meter->setSize (meterWidth, meterHeight);
    fireTimer (*meter, IOMeter::pollTimer);

    // No poll follows the change of gains, so a difference between two pictures shows that the
    // paint itself picks up the bands' current values.
    auto paintWithBands = [&] (double gainDb, int theme)
    {
        for (int band = 0; band < 5; ++band)
        {
            p->getBand (band).getGainDisplay().reset();
            p->getBand (band).getGainDisplay().update (gainDb, 1);
        }
        meter->theme = theme;
        // Every paint steps the needles: let them settle first.
        for (int i = 0; i < 150; ++i)
            paintComponent (*meter);
        return testsupport::brightness (paintComponent (*meter));
    };
    // 2 dB on each band gives full opacity and 0 dB gives none. With the needles settled, the glow
    // is what is left to differ in Modern. In Classic the brightness must be equal, which would
    // fail if a needle were still moving.
    EXPECT_GT (paintWithBands (2.0, IOMeter::modernTheme), paintWithBands (0.0, IOMeter::modernTheme) + 0.005f);
    EXPECT_FLOAT_EQ (paintWithBands (2.0, IOMeter::classicTheme), paintWithBands (0.0, IOMeter::classicTheme));
    p->setPlayHead (nullptr);
}

//==============================================================================
TEST (IOMeterOverload, LampLightsFor150MsAfterTheOutputPeakLedAndIsDrawnInTheClassicThemeOnly)
{
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);
    meter->setSize (meterWidth * 2, meterHeight * 2);

    // The output's peak is tracked; the input stays below it: armed, but below -10 dB.
    sources.outputPeak = -20.0f;
    sources.inputPeak = -30.0f;
    fireTimer (*meter, IOMeter::pollTimer);
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_FALSE (meter->isOverloadLampLit());

    // The input peak rises above -10 dB.
    sources.inputPeak = -9.0f;
    // A single poll with the peak at -9 dB is enough to light the lamp. From then on it is the
    // lamp's own timer that puts it out.
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_TRUE (meter->isOverloadLampLit());
    EXPECT_TRUE (meter->isTimerRunning (IOMeter::overloadLampTimer));
    EXPECT_EQ (meter->getTimerInterval (IOMeter::overloadLampTimer), 150);

    const auto lamp = meter->getLampArea();
    meter->theme = IOMeter::classicTheme;
    const float lit = testsupport::brightness (paintComponent (*meter), lamp);
    meter->theme = IOMeter::modernTheme;
    // Kept for the comparison with a Modern picture taken after the lamp has gone out. No poll
    // runs between the two and both levels are silent, so the needles are at rest and a drawn lamp
    // would be the thing to break the equality.
    const auto modernLit = paintComponent (*meter);

    fireTimer (*meter, IOMeter::overloadLampTimer);
    EXPECT_FALSE (meter->isOverloadLampLit());
    EXPECT_FALSE (meter->isTimerRunning (IOMeter::overloadLampTimer));
    meter->theme = IOMeter::classicTheme;
    const float unlit = testsupport::brightness (paintComponent (*meter), lamp);
    EXPECT_GT (lit, unlit + 0.05f);
    EXPECT_GT (unlit, 0.05f) << "the unlit lamp is drawn too";
    meter->theme = IOMeter::modernTheme;
    EXPECT_TRUE (testsupport::samePixels (modernLit, paintComponent (*meter)));

    // An input peak of exactly -10 dB does not light it.
    sources.outputPeak = -5.0f;
    // This poll still sees the input peak at -9 dB. Nothing fires the lamp timer from here on, so
    // the final check also shows that an input peak which merely stays above -10 dB does not light
    // the lamp a second time.
    fireTimer (*meter, IOMeter::pollTimer);
    sources.inputPeak = -10.0f;
    fireTimer (*meter, IOMeter::pollTimer);
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_FALSE (meter->isOverloadLampLit());
}

//==============================================================================
TEST (IOMeterRepaint, AnIdleMeterRepaintsNothingAndSettlesWithoutPaints)
{
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);
    meter->setSize (meterWidth, meterHeight);
    meter->setVisible (true);
    // Painting once first leaves nothing waiting to be drawn when the counting starts.
    paintComponent (*meter);
    auto& counter = testsupport::RepaintCounter::installOn (*meter);
    counter.count = 0;

    for (int i = 0; i < 100; ++i)
        fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_EQ (counter.count, 0) << "silence: needles at rest, readouts at -60.00";

    // A level: each poll takes exactly one detector step, in the paint when something is
    // to be drawn, in the poll itself while the needles settle within their frames.
    auto reference = meter->getInputDetector();
    sources.inputLevel = -23.0f;
    int pollsThatPainted = 0, quietPollsThatMoved = 0;
    for (int poll = 0; poll < 300; ++poll)
    {
        counter.count = 0;
        // Read before the poll, to tell a quiet poll that moved the detector from one that did
        // nothing at all.
        const auto before = meter->getInputDetector().getState();
        fireTimer (*meter, IOMeter::pollTimer);
        if (counter.count > 0)
        {
            ++pollsThatPainted;
            paintComponent (*meter); // as the window would
        }
        else if (meter->getInputDetector().getState() != before)
        {
            ++quietPollsThatMoved;
        }
        // Uses the level the meter works with, the source plus 3 dB, so -20 here. It runs after
        // the possible paint, because by then the meter has taken its step wherever that happened.
        IOMeter::needleFrame (meter->getInputLevel(), reference, IOMeter::modernTheme);
        // The states are compared exactly, since both detectors do the same arithmetic on the same
        // inputs. Once they part, every later poll would differ too, so the test stops at the
        // first mismatch.
        ASSERT_EQ (meter->getInputDetector().getState(), reference.getState()) << "poll " << poll;
    }
    // Paints are needed only while the needle changes frame or the readout changes. As it nears
    // its target the detector still creeps within one frame, and those are the quiet polls counted
    // here.
    EXPECT_GT (pollsThatPainted, 3);
    EXPECT_LT (pollsThatPainted, 40);
    EXPECT_GT (quietPollsThatMoved, 10);

    // Settled: nothing more to draw.
    counter.count = 0;
    for (int i = 0; i < 50; ++i)
        fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_EQ (counter.count, 0);
}

TEST (IOMeterRepaint, APartialPaintThatMissesAMovedNeedleIsRedrawnByTheNextPoll)
{
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);
    meter->setSize (meterWidth, meterHeight);
    meter->setVisible (true);
    paintComponent (*meter);
    auto& counter = testsupport::RepaintCounter::installOn (*meter);

    sources.inputLevel = -3.0f;
    // A single poll and paint from rest leave the needle early in its climb to 0 dB, so the next
    // step is sure to move it.
    fireTimer (*meter, IOMeter::pollTimer);
    paintComponent (*meter);
    // Something else repaints a corner only (the key's hover): the needles step there too.
    {
        juce::Image image (juce::Image::ARGB, meterWidth, meterHeight, true);
        juce::Graphics g (image);
        // With the clip cut down to the switch, the paint advances the detectors but cannot draw
        // the whole needle at its new place. The picture on screen is then behind the detector.
        g.reduceClipRegion (meter->getRawInputToggle().getBounds());
        meter->paintEntireComponent (g, true);
    }
    counter.count = 0;
    // Read after the partial paint. The next poll must ask for a redraw and leave the detector
    // alone, because a step in both the poll and the paint would move the needle twice for one
    // poll.
    const auto before = meter->getInputDetector().getState();
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_GT (counter.count, 0);
    EXPECT_EQ (meter->getInputDetector().getState(), before) << "the paint takes the step";
}

//==============================================================================
struct RawInputCase
{
    const char* stored; // nullptr: no entry in the Default preset
    bool toggleOn;
    float globalValue;
};

// "2" means on and "1" off; "0" and text that is not a number count as off as well. With no entry
// the switch is on, but the module value becomes -2 and not 1, so the two have to be checked
// separately.
const RawInputCase rawInputCases[] = {
    { "2", true, 1.0f }, { "1", false, 0.0f }, { "0", false, 0.0f }, { nullptr, true, -2.0f }, { "abc", false, 0.0f },
};

TEST (IOMeterRawInput, StartsFromTheDefaultPresetsOption)
{
    for (const auto& c : rawInputCases)
    {
        // Declared before the processor, so the folder is in place while the processor prepares
        // and is removed only after the processor has gone.
        testsupport::ScopedDocumentsFolder folder;
        testsupport::PreparedProcessor p;
        waitForIdlePool (*p);
        if (c.stored != nullptr)
            p->setDefaultPresetOption (juce::String (c.stored), ids::rawInput, ids::extraSection);
        // No case expects this value, so finding the expected one later proves that building the
        // meter wrote it.
        globalRawInput.store (12345.0f);

        InjectedSources sources;
        auto meter = sources.makeMeter (*p);
        const auto name = c.stored != nullptr ? c.stored : "absent";
        // No other thread is working on the preset files here, so the option is read while the
        // meter is built and no timer has to fire.
        EXPECT_FALSE (meter->isRawInputReadPending()) << name;
        EXPECT_EQ (meter->getRawInputToggle().getToggleState(), c.toggleOn) << name;
        EXPECT_EQ (globalRawInput.load(), c.globalValue) << name;
    }
    globalRawInput.store (1.0f);
}

// Holds the preset files on another thread, as a job rewriting every preset file does.
class PresetJobStandIn
{
public:
    // Returns only once the worker has the lock. Without the wait below, a meter built straight
    // afterwards could find the files free and read the option at once.
    PresetJobStandIn()
        : worker (
              [this]
              {
                  // A juce::CriticalSection can be entered again by the thread that holds it, so
                  // locking on the test's own thread would not keep the meter out. That is why a
                  // second thread takes it, and the same thread must leave it.
                  presetFileLock.enter();
                  holding = true;
                  for (int i = 0; i < 500 && !release; ++i) // lets go by itself after 5 s at most
                      std::this_thread::sleep_for (std::chrono::milliseconds (10));
                  // Set after entering and cleared before leaving, so a true flag means that the
                  // lock is held at that moment.
                  holding = false;
                  presetFileLock.exit();
              })
    {
        while (!holding)
            std::this_thread::yield();
    }

    ~PresetJobStandIn() { finish(); }

    // Asks the worker to let go and waits until it has ended, so the lock is free on return. A
    // further call finds the thread no longer joinable and does nothing more.
    void finish()
    {
        release = true;
        if (worker.joinable())
            worker.join();
    }

    // The flags must stay above the worker: members are built in order of declaration, and the
    // thread uses both as soon as it starts.
    std::atomic<bool> holding { false }, release { false };
    std::thread worker;
};

TEST (IOMeterRawInput, OpensWithoutWaitingForAPresetJobAndReadsTheOptionAfterIt)
{
    testsupport::ScopedDocumentsFolder folder;
    testsupport::PreparedProcessor p;
    waitForIdlePool (*p);
    // The stored option and the module value differ, so the switch shows which of them the meter
    // has used.
    p->setDefaultPresetOption (juce::String ("1"), ids::rawInput, ids::extraSection); // off
    globalRawInput.store (1.0f);                                                      // the module's value: on

    InjectedSources sources;
    std::unique_ptr<IOMeter> meter;
    {
        // The end of this scope destroys the job, which frees the preset files before the timer is
        // fired again below.
        PresetJobStandIn job;
        meter = sources.makeMeter (*p);
        EXPECT_TRUE (job.holding.load()) << "the meter waited for the job";
        EXPECT_TRUE (meter->isRawInputReadPending());
        EXPECT_TRUE (meter->getRawInputToggle().getToggleState()) << "the module's value meanwhile";
        fireTimer (*meter, IOMeter::rawInputReadTimer);
        EXPECT_TRUE (meter->isRawInputReadPending()) << "still held";
    }
    // With the files free, one firing reads the stored option, stops the timer and replaces the
    // module's value.
    fireTimer (*meter, IOMeter::rawInputReadTimer);
    EXPECT_FALSE (meter->isRawInputReadPending());
    EXPECT_FALSE (meter->isTimerRunning (IOMeter::rawInputReadTimer));
    EXPECT_FALSE (meter->getRawInputToggle().getToggleState());
    EXPECT_EQ (globalRawInput.load(), 0.0f);

    // A click while the read waits wins over the files, here and on another meter.
    auto waiting = std::unique_ptr<IOMeter>();
    {
        PresetJobStandIn job;
        waiting = sources.makeMeter (*p);
        // The click lands on the first meter while the second still waits for its read. It makes
        // the module value on, although the stored option was set to off, so the second meter must
        // take the click's value when its timer fires, whether or not the new option has reached
        // the files by then.
        meter->getRawInputToggle().setToggleState (true, juce::sendNotificationSync);
    }
    fireTimer (*waiting, IOMeter::rawInputReadTimer);
    EXPECT_FALSE (waiting->isRawInputReadPending());
    EXPECT_TRUE (waiting->getRawInputToggle().getToggleState());
    EXPECT_EQ (globalRawInput.load(), 1.0f);
    // Drops queued jobs and gives a running one up to 5 s to finish without interrupting it, so
    // that it does not work on past the end of the test's folder.
    p->getPool().removeAllJobs (false, 5000);
    globalRawInput.store (1.0f);
}

// A count that stays at 0 shows that the partner was set without notification. A partner that
// notified its listeners would act as if it had been clicked itself.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

TEST (IOMeterRawInput, AClickWritesTheEntryTheOptionAndTheModuleValueAndThePartnerFollowsSilently)
{
    testsupport::ScopedDocumentsFolder folder;
    testsupport::PreparedProcessor p;
    waitForIdlePool (*p);
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);
    juce::ToggleButton partner;
    ClickCounter partnerListener;
    partner.addListener (&partnerListener);
    meter->partnerToggle = &partner;
    const bool before = meter->getRawInputToggle().getToggleState();
    // Cleared here and after each round, so a set flag can only come from the click under test.
    p->setStateChangedFlag (false);

    // One click away from the starting state and one back to it cover both directions, whichever
    // state the switch opens in.
    for (const bool on : { !before, before })
    {
        {
            // The preset files are held, so the queued job is still there to be seen.
            const juce::ScopedLock lock (presetFileLock);
            meter->getRawInputToggle().triggerClick();
            // triggerClick only posts the click, so the message loop has to run before anything
            // can be checked. The click handler runs on this thread, which already holds the lock;
            // the job on the pool's thread has to wait for it.
            testsupport::dispatchMessages (30);
            EXPECT_EQ (meter->getRawInputToggle().getToggleState(), on);
            // The entry in the state uses the same coding as the preset option, 2 for on and 1 for
            // off, while the module value uses 1 and 0.
            EXPECT_EQ (static_cast<int> (p->getStateTreeValue (ids::rawInput, ids::extraSection)), on ? 2 : 1);
            EXPECT_EQ (p->getPool().getNumJobs(), 1);
            EXPECT_EQ (p->getPool().getNamesOfAllJobs (false), juce::StringArray { "SetGlobalOptionJob" });
            EXPECT_EQ (globalRawInput.load(), on ? 1.0f : 0.0f);
            EXPECT_TRUE (p->isStateChangedFlagSet());
            EXPECT_EQ (partner.getToggleState(), on);
            EXPECT_EQ (partnerListener.clicks, 0);
        }
        // The lock was released at the end of the inner scope, so the job can now write. Reading
        // the option before it finishes could return the old value.
        waitForIdlePool (*p);
        EXPECT_EQ (p->getDefaultPresetOption (ids::rawInput, ids::extraSection).toString(), on ? "2" : "1");
        p->setStateChangedFlag (false);
    }
    // Both links are cut by hand because the listener and the partner are declared after the meter
    // and therefore destroyed before it.
    partner.removeListener (&partnerListener);
    meter->partnerToggle = nullptr;
    globalRawInput.store (1.0f);
}

TEST (IOMeterRawInput, AClickBeforeThePageSetsThePartnerIsSafe)
{
    testsupport::ScopedDocumentsFolder folder;
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);
    // An assertion that ends the test, since with a partner set the rest would no longer exercise
    // the null case.
    ASSERT_EQ (meter->partnerToggle, nullptr);
    const bool before = meter->getRawInputToggle().getToggleState();
    meter->getRawInputToggle().setToggleState (!before, juce::sendNotificationSync);
    EXPECT_EQ (globalRawInput.load(), before ? 0.0f : 1.0f);
    p->getPool().removeAllJobs (false, 5000);
    globalRawInput.store (1.0f);
}

TEST (IOMeterLayout, PartsScaleWithTheMeter)
{
    testsupport::PreparedProcessor p;
    InjectedSources sources;
    auto meter = sources.makeMeter (*p);
    struct Case
    {
        int w, h;
        juce::Rectangle<int> toggle, inputReadout, outputReadout, lamp;
    };
    // Width and height scale separately, and 203 is one more than twice 101. The switch's top
    // therefore moves from 59 to 119 and not to 118, while its left edge doubles exactly from 23
    // to 46.
    const Case cases[] = {
        { 202, 101, { 23, 59, 21, 19 }, { 15, 73, 43, 19 }, { 136, 73, 43, 19 }, { 167, 13, 20, 20 } },
        { 404, 203, { 46, 119, 42, 39 }, { 30, 147, 87, 39 }, { 273, 147, 87, 39 }, { 335, 26, 40, 40 } },
    };
    for (const auto& c : cases)
    {
        meter->setSize (c.w, c.h);
        EXPECT_EQ (meter->getRawInputToggle().getBounds(), c.toggle) << c.w;
        EXPECT_EQ (meter->getInputReadoutArea(), c.inputReadout) << c.w;
        EXPECT_EQ (meter->getOutputReadoutArea(), c.outputReadout) << c.w;
        EXPECT_EQ (meter->getLampArea(), c.lamp) << c.w;
        // Unlike the other areas, this one keeps its fractions: at 202 by 101 it starts near 34.3,
        // 30.3.
        EXPECT_EQ (meter->getNeedleArea(),
                   juce::Rectangle<float> (0.17f * static_cast<float> (c.w), 0.3f * static_cast<float> (c.h),
                                           0.7f * static_cast<float> (c.w), 0.58f * static_cast<float> (c.h)));
    }
    EXPECT_FALSE (meter->isOpaque()) << "the page's overlays show through";
}
} // namespace

TEST (IOMeterRepaint, TheGlowRepaintsTheFaceAtMostEveryFourthPollAndGoesOutAtOnce)
{
    testsupport::PreparedProcessor p;
    TransportHead head;
    p->setPlayHead (&head);
    runOneBlock (*p);
    InjectedSources sources;
    sources.inputLevel = -20.0f;
    auto meter = sources.makeMeter (*p);
    meter->setSize (meterWidth, meterHeight);
    meter->setVisible (true);
    paintComponent (*meter);
    auto& counter = testsupport::RepaintCounter::installOn (*meter);

    // The bands' gains change at every poll, as they do while music plays.
    auto setBands = [&p] (double gainDb)
    {
        for (int band = 0; band < 5; ++band)
        {
            p->getBand (band).getGainDisplay().reset();
            p->getBand (band).getGainDisplay().update (gainDb, 1);
        }
    };
    int wholeRepaints = 0;
    for (int poll = 0; poll < 40; ++poll)
    {
        // Runs from 0.5 to 0.8 dB per band, a total of 2.5 to 4 dB, so the opacity keeps moving
        // between 0.25 and 0.4 and never reaches 0 or 1, where it could stand still.
        setBands (0.5 + 0.05 * (poll % 7));
        counter.reset();
        fireTimer (*meter, IOMeter::pollTimer);
        // Only a request for the whole component counts as a glow repaint; requests for a smaller
        // part are left out of the tally.
        if (counter.wholeComponent)
        {
            ++wholeRepaints;
            paintComponent (*meter);
        }
    }
    // One whole repaint in four polls makes 10 in 40. The margin of one either way allows for
    // where in the cycle the first poll falls.
    EXPECT_GE (wholeRepaints, 40 / IOMeter::glowRepaintPolls - 1);
    EXPECT_LE (wholeRepaints, 40 / IOMeter::glowRepaintPolls + 1);

    // The host stops: the glow goes out at the next poll, not up to four polls later.
    head.playing = false;
    // The block carries the stopped state into the processor; changing the flag in the head alone
    // would not.
    runOneBlock (*p);
    counter.reset();
    fireTimer (*meter, IOMeter::pollTimer);
    EXPECT_TRUE (counter.wholeComponent);
    p->setPlayHead (nullptr);
}
