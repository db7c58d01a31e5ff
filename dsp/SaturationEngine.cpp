/*
 * Colours and compresses a block of audio through two gain-and-saturation stages, filter banks, a
 * keyed compressor, a main saturator, limiters and a parallel saturation, then mixes in the
 * delayed dry signal. Three buffers carry a block through processBody: working holds the dry
 * signal and later the output, processing the wet path, and key what the compressor's detector
 * hears. Settings arrive through setParameter, which stores a value and sets a pending bit;
 * process derives filters, drives and latency from those bits before it touches audio. prepare
 * sizes the buffers and loads the default settings, so it has to run before the first block and
 * again whenever the rate, block size or channel count changes. reset gives eight of the twelve
 * saturators their curve, and processDrift moves drives, limiter threshold and filter tuning
 * slightly between blocks.
 */
#include "dsp/SaturationEngine.h"

#include "dsp/Jitter.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
using namespace saturationmath;

// The stage unit settings (22, 23): 1 sine unit, 2 soft unit, anything else none,
// the value truncated.
int unitChoice (float setting) noexcept
{
    // The range is tested before the cast, so NaN and huge values give 0 and never reach the
    // conversion: 2.9 gives 2, 0.5 and 3 give 0.
    return setting >= 1.0f && setting < 3.0f ? static_cast<int> (setting) : 0;
}

juce::uint32 systemClock()
{
    // A 32-bit count that wraps round; processDrift takes unsigned differences of it, which stay
    // right across the wrap.
    return juce::Time::getMillisecondCounter();
}

// Colour-bank settings: amount, frequency, on and mode, per bank A to D.
constexpr int bankAmountSetting[] = { 15, 17, 25, 27 };
constexpr int bankFrequencySetting[] = { 16, 18, 26, 28 };
constexpr int bankOnSetting[] = { 43, 44, 45, 46 };
constexpr int bankModeSetting[] = { 30, 31, 32, 33 };

// The first peak's Q at a bank amount of 0 and, below, of 1.2. updateBank runs a straight line
// between them, so an amount of 0.6 gives about 1.426.
constexpr float peakQLow = 0.84945f;
constexpr float peakQHigh = 2.002f;
} // namespace

// The shelf's type and Q belong to the bank and stay fixed; frequency and gain follow from the
// settings in updateBank, which also writes the Q again from shelfQ.
SaturationEngine::ColourBank::ColourBank (int shelfType, float q)
    : shelf (shelfType),
      bandPass (StereoFilter::bandPass),
      firstPeak (StereoFilter::peak),
      secondPeak (StereoFilter::peak),
      shelfQ (q)
{
    shelf.setQ (shelfQ);
    bandPass.setQ (0.4f);
}

SaturationEngine::SaturationEngine()
    : banks { { ColourBank (StereoFilter::lowShelf, 0.907f), ColourBank (StereoFilter::highShelf, 0.707f),
                ColourBank (StereoFilter::lowShelf, 0.707f), ColourBank (StereoFilter::highShelf, 0.707f) } },
      clock (&systemClock)
{
    for (auto& s : saturators)
        s = std::make_unique<Q_216> (host);

    limiterA = std::make_unique<BWLimiter>();
    limiterB = std::make_unique<BWLimiter>();
    compressor = std::make_unique<CompressorUnit>();

    resamplerA = std::make_unique<FirResampler>();
    resamplerB = std::make_unique<FirResampler>();

    // Built here already so the latency tables hold values before the first prepare, which builds
    // again only if the channel count differs.
    buildOversamplers (static_cast<int> (spec.numChannels));
}

SaturationEngine::~SaturationEngine() = default;

void SaturationEngine::setClock (Clock newClock)
{
    // An empty function is replaced by the system clock, so processDrift can call the clock
    // without testing it.
    clock = newClock ? std::move (newClock) : Clock (&systemClock);
}

const StereoFilter& SaturationEngine::getBankFilter (int bank, BankFilter filter) const noexcept
{
    // A bank outside the range gives the nearest one: -1 reads the first bank, numBanks the last.
    const auto& b = banks[static_cast<size_t> (juce::jlimit (0, numBanks - 1, bank))];
    switch (filter)
    {
    case bandPass: return b.bandPass;
    case firstPeak: return b.firstPeak;
    case secondPeak: return b.secondPeak;
    case shelf:
    case numBankFilters:
    default: return b.shelf;
    }
}

// Turns a loop index into a filter, so prepare and processDrift can treat a bank's filters alike.
// An index that names none of the other three gives the shelf.
StereoFilter& SaturationEngine::bankFilter (ColourBank& bank, int filter) noexcept
{
    switch (filter)
    {
    case bandPass: return bank.bandPass;
    case firstPeak: return bank.firstPeak;
    case secondPeak: return bank.secondPeak;
    default: return bank.shelf;
    }
}

// Allocates two full sets, one for each stage, since an oversampler carries filter state from
// block to block. The index in a set is the exponent of the rate: 0 keeps the rate, 1 doubles it,
// 2 makes it four times as high.
void SaturationEngine::buildOversamplers (int channels)
{
    // An oversampler needs at least one channel.
    const auto count = static_cast<size_t> (juce::jmax (1, channels));
    for (auto* set : { &oversamplersA, &oversamplersB })
        for (size_t factor = 0; factor < set->size(); ++factor)
            (*set)[factor] =
                std::make_unique<Oversampler> (count, factor, Oversampler::filterHalfBandFIREquiripple, true, false);
    // Kept so prepare can tell whether the present sets fit the channel count.
    oversamplerChannels = juce::jmax (1, channels);

    for (size_t factor = 0; factor < oversamplersA.size(); ++factor)
    {
        // The oversamplers are built without whole-number latency, while the dry lines are set in
        // whole samples, so the fraction is dropped: 4.7 becomes 4.
        oversamplerLatencyA[factor] = static_cast<int> (std::floor (oversamplersA[factor]->getLatencyInSamples()));
        oversamplerLatencyB[factor] = static_cast<int> (std::floor (oversamplersB[factor]->getLatencyInSamples()));
    }
}

// The two stages run one after the other, so their delays add up. A disabled line counts as 0;
// with the resampler on in both stages the sum is twice its latency.
int SaturationEngine::getDryDelaySamples() const noexcept
{
    int total = 0;
    for (const auto* line : { &latencyDelayA, &latencyDelayB })
        if (!line->isDisabled())
            total += static_cast<int> (line->getDelaySamples());
    return total;
}

//==============================================================================
void SaturationEngine::reset()
{
    // A glide in flight lands where it was going.
    if (driveGlide.remaining > 0)
    {
        unit (parallelHighSoft).setDrive (driveGlide.target[0]);
        unit (parallelHighSine).setDrive (driveGlide.target[1]);
        driveCompensation = driveGlide.target[2];
        // Zero is the mark for no glide: the next block then uses the units' settled drives and
        // the compensation written just above.
        driveGlide.remaining = 0;
    }

    buildOversamplers (numChannels());
    for (auto* set : { &oversamplersA, &oversamplersB })
        for (auto& o : *set)
            o->reset();

    // Q_216 starts on the soft clip, and prepare sets the mode of the four parallel units only.
    // The reduction, main and stage units take theirs here, so their sine units change to the
    // nested sine with this call.
    unit (reductionSoft).setMode (0);
    unit (reductionSine).setMode (1);
    unit (mainSine).setMode (1);
    unit (mainSoft).setMode (0);
    unit (stageBSine).setMode (1);
    unit (stageBSoft).setMode (0);
    unit (stageASine).setMode (1);
    unit (stageASoft).setMode (0);

    limiterA->reset();
    limiterA->thresholdDb = static_cast<double> (settings.get (34));
    limiterA->update();
    limiterA->releaseMs = 10.0;
    limiterA->update();

    compressor->getDetector().reset();

    detectorHighPassSvf.reset();
    detectorHighPassSvf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    // Taken from the stored setting, so a reset leaves the cutoff where the user put it.
    setDetectorSvfCutoff (settings.get (0));

    // The threshold is left alone here; it comes from setting 49.
    limiterB->reset();
    limiterB->releaseMs = 10.0;
    limiterB->update();
}

// Call while no block runs: it allocates, rebuilds state and overwrites the stored settings with
// their defaults. The saturators' own prepare is not called, so their ramp length is not set here,
// and a Q_216 with ramp length 0 jumps to each new drive. Smoothing of the parallel drives is the
// work of driveGlide instead.
void SaturationEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // The fraction of the rate is dropped. The state-variable filter below is prepared with this
    // whole number, and setDetectorSvfCutoff limits against the same one.
    sampleRate = static_cast<int> (spec.sampleRate);
    host.setSampleRate (spec.sampleRate);

    unit (parallelLowSoft).setMode (0);
    unit (parallelHighSoft).setMode (0);
    unit (parallelLowSine).setMode (1);
    unit (parallelHighSine).setMode (1);

    detectorHighPass.prepare (spec);
    for (auto& bank : banks)
        for (int f = 0; f < numBankFilters; ++f)
            bankFilter (bank, f).prepare (spec);

    // setDrive also switches a unit from pass-through to active. The value itself lasts until
    // processDynamics hands over a drive for each sample.
    unit (reductionSine).setDrive (0.01f);
    unit (reductionSoft).setDrive (0.01f);

    limiterA->prepare (spec);
    compressor->prepare (spec);

    detectorHighPassSvf.prepare ({ static_cast<double> (sampleRate), spec.maximumBlockSize, spec.numChannels });

    limiterB->prepare (spec);

    // Everything the oversampled and resampled stage forms use is sized here, before
    // the settings below set the latency, so any table value can select them.
    const int maxBlock = static_cast<int> (spec.maximumBlockSize);
    const int channels = numChannels();
    for (auto* b : { &working, &key, &processing, &inputCopy, &bandA, &bandB, &bandC, &bandD, &mid, &side,
                     &parallelHigh, &parallelLow })
    {
        // Full size now, so that prepareWorkingBuffers can later shrink to the block's length
        // without allocating. The two parallel buffers are not shrunk; only their first n samples
        // are used.
        b->setSize (channels, maxBlock, false, true, false);
        b->clear();
    }
    crestSignal.setSize (1, maxBlock, false, true, false);
    crestSignal.clear();
    for (auto* v :
         { &reductionGains, &softAmounts, &sineAmounts, &glideSoftDrives, &glideSineDrives, &glideCompensations })
        v->assign (static_cast<size_t> (maxBlock), 0.0f);
    // At least one sample, because applyDriveValue divides by the number of samples left.
    glideLength = juce::jmax (1, juce::roundToInt (settingGlideSeconds * spec.sampleRate));
    processedSincePrepare = false;

    if (oversamplerChannels != juce::jmax (1, channels))
        buildOversamplers (channels);
    for (auto* set : { &oversamplersA, &oversamplersB })
        for (auto& o : *set)
            o->initProcessing (static_cast<size_t> (maxBlock));

    for (auto* r : { resamplerA.get(), resamplerB.get() })
        r->prepare (spec);
    for (auto* b : { &raisedA, &raisedB })
    {
        // One length serves both buffers, since both resamplers were prepared from the same spec
        // just above.
        b->setSize (channels, resamplerA->getMaximumRaisedLength(), false, true, false);
        b->clear();
    }

    // The dry lines get room for the longest delay any setting can ask for, so a
    // change of settings 39 and 40 while blocks run never resizes them.
    const auto longest = [] (const auto& latencies)
    { return juce::jmax (FirResampler::latencySamples, *std::max_element (latencies.begin(), latencies.end())); };
    latencyDelayA.setMaximumDelaySamples (longest (oversamplerLatencyA));
    latencyDelayB.setMaximumDelaySamples (longest (oversamplerLatencyB));
    latencyDelayA.prepare (spec);
    latencyDelayB.prepare (spec);

    // No block runs here: each default is derived as it is stored, in index order,
    // and nothing set before is left to override them.
    driveGlide.remaining = 0;
    // Ascending order matters for settings built on others: 35 first derives the parallel drives
    // from whatever main drives stand, then 51 sets the main drives and derives the parallel ones
    // again, so the end result fits both defaults.
    for (int i = 0; i < SaturationSettings::count; ++i)
    {
        const float value = defaultSaturationSettings[static_cast<size_t> (i)];
        if (settings.store (i, value))
            applySetting (i, value, false);
    }
    pendingSettings.store (0, std::memory_order_relaxed);
    driveGlideRequested.store (false, std::memory_order_relaxed);
}

//==============================================================================
void SaturationEngine::setParameter (int index, float value, Change change) noexcept
{
    // A store that reports false leaves no bit behind, so nothing is derived again for it.
    if (!settings.store (index, value))
        return;

    // The request is overwritten by each store of this setting, so the last one before a block
    // decides between a glide and a jump.
    if (index == calibratedDriveSetting)
        driveGlideRequested.store (change == Change::glide, std::memory_order_relaxed);
    // Released after the value: the audio thread that sees the bit sees the value.
    pendingSettings.fetch_or (std::uint64_t { 1 } << index, std::memory_order_release);
}

void SaturationEngine::applyPendingSettings() noexcept
{
    // Takes all bits and clears them in one step. A setting stored after this sets its bit anew
    // and is derived in the next block, while several stores of one setting before it cost a
    // single derivation with the newest value.
    auto pending = pendingSettings.exchange (0, std::memory_order_acquire);
    while (pending != 0)
    {
        // Picks the lowest set bit, and the next line clears it: pending 10100 in binary gives
        // index 2, then 4. Settings are therefore derived in ascending order, as in prepare,
        // whatever order they were stored in.
        const int index = std::countr_zero (pending);
        pending &= pending - 1;
        const bool glide =
            index == calibratedDriveSetting && driveGlideRequested.exchange (false, std::memory_order_relaxed);
        applySetting (index, settings.get (index), glide);
    }
}

// Turns one setting into filter coefficients, drives, times or latency. Indices that end in the
// default branch have nothing derived from them here; those the block needs, such as 3, 21 or 42,
// are read directly while it runs.
void SaturationEngine::applySetting (int index, float value, bool glide) noexcept
{
    auto& detector = compressor->getDetector();

    switch (index)
    {
    case 0:
    {
        // The state-variable form is kept below the Nyquist frequency, where its
        // coefficients stay finite.
        setDetectorSvfCutoff (value);
        // Zero or a negative value becomes 5 Hz so the filter keeps a usable frequency.
        // processBody runs either detector filter only from 10 upwards.
        detectorHighPass.setFrequency (value <= 0.0f ? 5.0f : value);
        detectorHighPass.setQ (0.5f);
        detectorHighPass.setGain (1.0f);
        break;
    }
    case 1:
    {
        // Written as a negated test so NaN is refused along with negative values; both stage A
        // units then keep their drives.
        if (!(value >= 0.0f))
            break;
        const float d = stageDrive (value, 24.0f);
        // Both units get a drive whichever of them setting 23 selects, so changing the selection
        // needs no new derivation.
        unit (stageASine).setDrive (d);
        unit (stageASoft).setDrive (stageSoftDrive (d));
        break;
    }
    case 2:
    {
        const float d = stageDrive (value, 12.0f);
        unit (stageBSine).setDrive (d);
        unit (stageBSoft).setDrive (stageSoftDrive (d));
        break;
    }
    case 4:
    case 22:
    case 23:
    case 37:
    case 39:
    // updateLatency reads only settings 39 and 40; for the other four it arrives at the same
    // delays again.
    case 40: updateLatency(); break;
    case 7:
        compressor->thresholdDb = static_cast<double> (value);
        compressor->update();
        break;
    case 8:
        compressor->ratio = static_cast<double> (value);
        compressor->update();
        break;
    case 11:
        compressor->rangeDb = static_cast<double> (value);
        compressor->update();
        break;
    case 12:
        compressor->kneeDb = static_cast<double> (value);
        compressor->update();
        break;
    case 9:
        // The setting is in seconds and the compressor takes milliseconds: 0.01 becomes 10.
        compressor->attackMs = settings.getDouble (9) * 1000.0;
        compressor->update();
        break;
    case 10:
        compressor->releaseMs = settings.getDouble (10) * 1000.0;
        compressor->update();
        break;
    case 15:
    case 16: updateBank (0); break;
    case 17:
    case 18: updateBank (1); break;
    case 25:
    case 26: updateBank (2); break;
    case 27:
    case 28: updateBank (3); break;
    case 19:
        detector.autoRelease = value != 0.0f;
        compressor->releaseMs = settings.getDouble (10) * 1000.0;
        compressor->update();
        break;
    case 20:
        detector.autoAttack = value != 0.0f;
        compressor->attackMs = settings.getDouble (9) * 1000.0;
        compressor->update();
        break;
    case 34:
        limiterA->thresholdDb = static_cast<double> (value);
        limiterA->update();
        break;
    case 49:
        limiterB->thresholdDb = static_cast<double> (value);
        limiterB->update();
        break;
    case 35: applyDriveValue (value, glide); break;
    case 36:
        detector.timeScale = detectorTimeScale (value);
        detector.updateCoefficients();
        break;
    case 38: compressor->expander = value == 1.0f ? 1 : 0; break;
    case 51:
    {
        // The main drives come first because applyDriveValue reads them back to derive the
        // parallel ones. Passing false makes those jump when nothing glides, or re-aims a glide
        // that is running.
        applyMainDrives (value);
        applyDriveValue (settings.get (35), false);
        break;
    }
    case 52: detector.attackScale = automaticTimeScale (value); break;
    case 53: detector.releaseScale = automaticTimeScale (value); break;
    case 60:
    {
        const float cutoff = dcBlockerCutoff (value);
        for (auto& s : saturators)
            s->setDcCutoff (cutoff);
        break;
    }
    case 62: compressor->jitterAttack = value != 0.0f; break;
    case 63: compressor->jitterRelease = value != 0.0f; break;
    default: break;
    }
}

void SaturationEngine::setDetectorSvfCutoff (float hz) noexcept
{
    // The state-variable filter runs at the engine's whole-number rate; its cutoff is
    // kept below the Nyquist frequency, where the coefficients stay finite.
    const float limit = static_cast<float> (sampleRate) * 0.49f;
    // At a rate of 48000 the cutoff is held between 0 and 23520 Hz.
    detectorHighPassSvf.setCutoffFrequency (static_cast<double> (juce::jlimit (0.0f, limit, hz)));
}

// setDrive limits each value to 0 to 1, and getDrive returns the limited one, which is what the
// parallel drives are derived from afterwards.
void SaturationEngine::applyMainDrives (float amount) noexcept
{
    unit (mainSine).setDrive (mainSineDrive (amount));
    unit (mainSoft).setDrive (mainSoftDrive (amount));
}

// The low pair copies the main drives and the high pair adds the effect of the drive value, so the
// difference between the chains is what that value contributes. Needs the main drives to be set
// first.
void SaturationEngine::applyParallelDrives (float driveValue) noexcept
{
    const float soft = unit (mainSoft).getDrive();
    const float sine = unit (mainSine).getDrive();
    unit (parallelLowSoft).setDrive (soft);
    unit (parallelLowSine).setDrive (sine);
    unit (parallelHighSoft).setDrive (parallelHighDrive (soft, driveValue));
    unit (parallelHighSine).setDrive (parallelHighDrive (sine, driveValue));
}

// Covers three cases. With no glide asked for or running, everything jumps. A requested glide
// starts, or restarts from the present position, over the full length. A plain change during a
// glide only moves the target and keeps the remaining time.
void SaturationEngine::applyDriveValue (float driveValue, bool glide) noexcept
{
    auto& g = driveGlide;
    // Right after prepare there is nothing to glide from.
    glide = glide && processedSincePrepare;
    if (!glide && g.remaining == 0)
    {
        applyParallelDrives (driveValue);
        driveCompensation = driveCompensationGain (driveValue);
        return;
    }

    // The low units follow the main drives, which never glide.
    const float soft = unit (mainSoft).getDrive();
    const float sine = unit (mainSine).getDrive();
    unit (parallelLowSoft).setDrive (soft);
    unit (parallelLowSine).setDrive (sine);

    // Only a fresh glide starts from the settled values. During one, current already holds the
    // position reached, and replacing it would make the sound jump.
    if (g.remaining == 0)
        g.current = { static_cast<double> (unit (parallelHighSoft).getDrive()),
                      static_cast<double> (unit (parallelHighSine).getDrive()),
                      static_cast<double> (driveCompensation) };
    // A new glide takes the whole length; a change during one re-aims it over the rest.
    if (glide)
        g.remaining = glideLength;
    g.target = { parallelHighDrive (soft, driveValue), parallelHighDrive (sine, driveValue),
                 driveCompensationGain (driveValue) };
    // Cannot divide by zero: either the glide length, at least 1, was just set, or a glide was
    // running. From 0.2 to 0.5 with 480 samples left, the step is 0.000625 per sample.
    for (size_t k = 0; k < g.current.size(); ++k)
        g.step[k] = (static_cast<double> (g.target[k]) - g.current[k]) / static_cast<double> (g.remaining);
}

// Moves the glide on by n samples and writes the value of each to the three lists, which hold one
// prepared block.
void SaturationEngine::fillDriveGlide (int n) noexcept
{
    auto& g = driveGlide;
    float* values[DriveGlide::numValues] = { glideSoftDrives.data(), glideSineDrives.data(),
                                             glideCompensations.data() };
    for (int i = 0; i < n; ++i)
    {
        // The last sample takes the target itself instead of one more step, so rounding errors do
        // not remain. With 3 samples left, two take a step, the third lands on the target and
        // later ones stay there. The short-circuit keeps remaining from going below 0.
        if (g.remaining > 0 && --g.remaining > 0)
            for (size_t k = 0; k < g.current.size(); ++k)
                g.current[k] += g.step[k];
        else
            for (size_t k = 0; k < g.current.size(); ++k)
                g.current[k] = static_cast<double> (g.target[k]);
        for (size_t k = 0; k < g.current.size(); ++k)
            values[k][i] = static_cast<float> (g.current[k]);
    }
    // Leaves the compensation where the block ended, so the next block without a glide, or the
    // next glide, continues from it.
    driveCompensation = static_cast<float> (g.current[2]);
}

void SaturationEngine::updateBank (int index) noexcept
{
    auto& bank = banks[static_cast<size_t> (index)];
    // Amount and frequency are both read again whichever of them changed, as the filters are set
    // as a group.
    const float a = settings.get (bankAmountSetting[index]);
    const float f = settings.get (bankFrequencySetting[index]);
    const float frequency = f <= 0.0f ? 5.0f : f;

    bank.shelf.setFrequency (frequency);
    bank.shelf.setQ (bank.shelfQ);
    // At amount 0 the shelf and both peaks have a gain of 1. At 1.2 the shelf has 2.2, the first
    // peak 0.4 and the second 1.2.
    bank.shelf.setGain (a + 1.0f);

    bank.bandPass.setFrequency (frequency);
    bank.bandPass.setQ (0.4f);
    // The amount plays no part in the band-pass itself; processBody uses it as the level at which
    // the band is added.
    bank.bandPass.setGain (1.0f);

    const float firstQ = (peakQHigh - peakQLow) * a / 1.2f + peakQLow;
    bank.firstPeak.setFrequency (frequency);
    bank.firstPeak.setQ (firstQ);
    bank.firstPeak.setGain (static_cast<float> (1.0 - static_cast<double> (a * 0.6f / 1.2f)));

    // 0.20000005 is 1.2 - 1.0 as single-precision arithmetic gives it.
    bank.secondPeak.setFrequency (frequency);
    // Read back from the first peak, which therefore has to be set before this line; at amount 1.2
    // the Q goes from 2.002 to 4.004.
    bank.secondPeak.setQ (bank.firstPeak.getQ (0) * 2.0f);
    bank.secondPeak.setGain (a * 0.20000005f / 1.2f + 1.0f);
}

// Chooses the dry signal's delay by the same tests on settings 39 and 40 that processStage uses to
// choose its path. Change the two together, or the dry and wet signals no longer line up when
// blended.
void SaturationEngine::updateLatency() noexcept
{
    const float enabled = settings.get (39);
    const float mode = settings.get (40);
    const int index = oversamplingFactorIndex (enabled, mode, sampleRate);
    // processStage picks its oversampler by this stored index, so the one that runs is the one
    // whose latency was taken here.
    factorIndex.store (index, std::memory_order_relaxed);

    int delayA = 0, delayB = 0;
    if (enabled != 0.0f)
    {
        if (mode == 1.0f || mode == 2.0f)
        {
            delayA = oversamplerLatencyA[static_cast<size_t> (index)];
            delayB = oversamplerLatencyB[static_cast<size_t> (index)];
        }
        else if (mode == 0.0f)
        {
            delayA = delayB = FirResampler::latencySamples;
        }
        // Any other mode runs the stages at the base rate: the dry signal is not delayed.
    }

    latencyDelayA.setDelaySamples (delayA);
    latencyDelayB.setDelaySamples (delayB);
}

//==============================================================================
void SaturationEngine::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // Done ahead of the early return, so settings are derived even when the host sends an empty
    // block, and once for the whole block when it is split below.
    applyPendingSettings();

    const int n = buffer.getNumSamples();
    // An empty block would leave the crest-factor averages at 0 / 0 for good.
    if (n <= 0 || numChannels() <= 0)
        return;

    // The working buffers hold one prepared block; a longer one runs in pieces.
    const int maxBlock = static_cast<int> (spec.maximumBlockSize);
    if (n <= maxBlock)
    {
        processBlock (buffer);
        return;
    }

    for (int start = 0; start < n; start += maxBlock)
    {
        // The piece points into the caller's channels, so processBlock puts its result straight in
        // place. With a prepared length of 512, a block of 1000 runs as 512 and 488.
        juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                         juce::jmin (maxBlock, n - start));
        processBlock (piece);
    }
}

// Sets the buffers to the block's length inside the memory prepare reserved. Contents are neither
// kept nor cleared, so each buffer must be written before it is read in the block.
void SaturationEngine::prepareWorkingBuffers (int numSamples) noexcept
{
    const int channels = numChannels();
    for (auto* b : { &working, &key, &processing, &inputCopy, &bandA, &bandB, &bandC, &bandD, &mid, &side })
        b->setSize (channels, numSamples, false, false, true);
    crestSignal.setSize (1, numSamples, false, false, true);
}

void SaturationEngine::processBlock (juce::AudioBuffer<double>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    // If the host's buffer has fewer channels than were prepared, the rest of working stays silent
    // from the clear below; extra channels in the host's buffer are left as they are.
    const int channels = juce::jmin (numChannels(), buffer.getNumChannels());

    prepareWorkingBuffers (n);
    working.clear();
    for (int c = 0; c < channels; ++c)
        working.copyFrom (c, 0, buffer, c, 0, n);

    juce::ScopedNoDenormals noDenormals;

    if (settings.get (4) == 0.0f)
        working.applyGain (static_cast<double> (decibelsToGain (settings.get (54))));

    // Copied after the input gain, so the detector hears the same level as the signal path.
    key.makeCopyOf (working, true);

    processBody();

    for (int c = 0; c < channels; ++c)
    {
        if (working.hasBeenCleared())
            buffer.clear (c, 0, n);
        else
            buffer.copyFrom (c, 0, working, c, 0, n);
    }
    // From here on a requested change of the drive value may glide; before the first block it
    // jumps.
    processedSincePrepare = true;
}

void SaturationEngine::processBody() noexcept
{
    const int n = working.getNumSamples();
    const int channels = numChannels();
    // Each call reads the stored value at that moment, and another thread may change it between
    // two calls. A choice that must hold from start to end of the block belongs in a local, as
    // below.
    const auto s = [this] (int index) { return settings.get (index); };
    // Read once, so the copies made for them early in the block and their use at
    // its end agree even when a setting changes in between.
    const bool differenceOutput = s (42) != 0.0f;
    // A mid/side split needs a second channel, so with one channel the mode counts as 0.
    const float midSideMode = channels > 1 ? s (47) : 0.0f;
    const bool midSide = midSideMode == 1.0f || midSideMode == 2.0f;

    // Copied before the delay below: the wet path gains its latency in the stages, while working
    // gets the same amount from the two lines in series.
    processing.makeCopyOf (working, true);

    // The dry signal is delayed by the latency of the raised-rate stages.
    if (s (39) != 0.0f)
    {
        latencyDelayA.process (working);
        latencyDelayB.process (working);
    }

    // Taken after the delay, so the subtraction at the end compares input and output at the same
    // point in time.
    if (differenceOutput)
        inputCopy.makeCopyOf (working, true);

    if (s (5) != 0.0f)
        processing.applyGain (-1.0);

    // Setting 37 moves one and the same limiter about: 0 puts it here at the front of the wet
    // path, 3 on the key, 1 ahead of stage A and 2 near the output.
    if (s (37) == 0.0f)
        limiterA->process (processing);
    else if (s (37) == 3.0f)
        limiterA->process (key);

    if (midSide)
    {
        splitMidSide (n);
        // Only the chosen half goes through the wet path. The other waits in its buffer until
        // rebuildFromMidSide joins them again.
        processing.makeCopyOf (midSideMode == 1.0f ? mid : side, true);
    }

    processStage (2, 22, stageBSine, stageBSoft, oversamplersA, *resamplerA, raisedA);

    if (s (0) >= 10.0f)
    {
        if (s (57) == 0.0f)
        {
            detectorHighPass.process (key);
        }
        else
        {
            juce::dsp::AudioBlock<double> block (key);
            detectorHighPassSvf.process (juce::dsp::ProcessContextReplacing<double> (block));
        }
    }

    // A bank adds its band-passed signal only when it is on in mode 1 with an amount
    // other than 0. The bands are all taken from the signals as they were before any
    // bank, so they are filtered first and added after. A band nobody adds is not
    // filtered: its effect is nothing. One that comes back into use starts from rest.
    juce::AudioBuffer<double>* bandBuffers[] = { &bandA, &bandB, &bandC, &bandD };
    std::array<float, numBanks> bankModes {};
    std::array<double, numBanks> bandAmounts {};
    for (int b = 0; b < numBanks; ++b)
    {
        const auto index = static_cast<size_t> (b);
        // A bank that is off gets -1, a mode that matches no branch below and so changes nothing.
        bankModes[index] = s (bankOnSetting[b]) != 0.0f ? s (bankModeSetting[b]) : -1.0f;
        bandAmounts[index] = static_cast<double> (s (bankAmountSetting[b]));
        const bool bandUsed = bankModes[index] == 1.0f && bandAmounts[index] != 0.0;
        if (bandUsed)
        {
            auto& filter = banks[index].bandPass;
            if (!bandInUse[index])
                for (int c = 0; c < 2; ++c)
                    filter.getBiquad (c).reset();
            // Banks A and B shape the audio itself; C and D shape only what the detector hears.
            bandBuffers[b]->makeCopyOf (b < 2 ? processing : key, true);
            filter.process (*bandBuffers[b]);
        }
        bandInUse[index] = bandUsed;
    }

    // The shelves and peaks work in turn, so bank B's shelf filters what bank A left, unlike the
    // bands taken above.
    for (int b = 0; b < numBanks; ++b)
    {
        auto& bank = banks[static_cast<size_t> (b)];
        auto& target = b < 2 ? processing : key;
        const float mode = bankModes[static_cast<size_t> (b)];
        if (mode == 2.0f)
        {
            bank.firstPeak.process (target);
            bank.secondPeak.process (target);
        }
        else if (mode == 1.0f)
        {
            const double amount = bandAmounts[static_cast<size_t> (b)];
            if (amount != 0.0)
                for (int c = 0; c < channels; ++c)
                    target.addFrom (c, 0, *bandBuffers[b], c, 0, n, amount);
        }
        else if (mode == 0.0f)
        {
            bank.shelf.process (target);
        }
    }

    // Draws the two key channels towards their mean by setting 61 in percent, so both sides are
    // compressed more alike. With 0.4 and 0.2 at 50, the mean is 0.3 and the results are 0.35 and
    // 0.25; at 100 both become 0.3.
    if (s (24) != 0.0f && channels == 2)
    {
        const double k = static_cast<double> (s (61) / 100.0f);
        double* left = key.getWritePointer (0);
        double* right = key.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            const double l = left[i] + 1.0, r = right[i] + 1.0;
            const double m = (l + r) * 0.5;
            left[i] = ((m - l) * k + l) - 1.0;
            right[i] = ((m - r) * k + r) - 1.0;
        }
    }

    processDynamics (n);
    processMainSaturation (n);
    processDrift();

    if (s (37) == 1.0f)
        limiterA->process (processing);

    processStage (1, 23, stageASine, stageASoft, oversamplersB, *resamplerB, raisedB);

    if (midSide)
    {
        (midSideMode == 1.0f ? mid : side).makeCopyOf (processing, true);
        // Needs the processed half copied back by the line above, because it reads mid and side
        // and overwrites processing.
        rebuildFromMidSide (midSideMode, n);
    }

    const float outputGain = decibelsToGain (s (21));
    // Setting 56 at 1 applies the output gain to the wet signal only, before the dry one joins;
    // otherwise it scales the finished mix. Setting 59 separately places the parallel saturation
    // before the blend, on the wet signal, or after it, on the mix. After blendDry the result is
    // in working, so later steps must use that buffer.
    if (s (56) == 1.0f)
    {
        if (s (37) == 2.0f)
            limiterA->process (processing);
        processing.applyGain (static_cast<double> (outputGain));
        if (s (59) == 0.0f)
            processParallelSaturation (processing);
        blendDry (n);
        if (s (59) != 0.0f)
            processParallelSaturation (working);
    }
    else
    {
        if (s (59) == 0.0f)
            processParallelSaturation (processing);
        blendDry (n);
        if (s (59) != 0.0f)
            processParallelSaturation (working);
        if (s (37) == 2.0f)
            limiterA->process (working);
        working.applyGain (static_cast<double> (outputGain));
    }

    if (s (48) != 0.0f)
        limiterB->process (working);

    // Comes after the second limiter, so a positive value here can lift the output above that
    // limiter's threshold.
    working.applyGain (static_cast<double> (decibelsToGain (s (55))));

    if (differenceOutput)
    {
        // Negating the output and adding it to the aligned input leaves what the processing took
        // away: 0.5 in and 0.4 out give 0.1.
        working.applyGain (-1.0);
        for (int c = 0; c < channels; ++c)
            inputCopy.addFrom (c, 0, working, c, 0, n);
        working.makeCopyOf (inputCopy, true);
    }

    // Replaces everything computed so far, the difference included, with the filtered key, so the
    // user can hear what drives the compressor.
    if (s (13) != 0.0f)
        working.makeCopyOf (key, true);

    if (s (6) != 0.0f)
        working.applyGain (-1.0);
}

void SaturationEngine::splitMidSide (int n) noexcept
{
    // Every sample of both channels of mid and side is written below.
    const double* left = processing.getReadPointer (0);
    const double* right = processing.getReadPointer (1);
    double* m0 = mid.getWritePointer (0);
    double* m1 = mid.getWritePointer (1);
    double* s0 = side.getWritePointer (0);
    double* s1 = side.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        // Rounded to single precision before it is stored as double. Left 0.6 and right 0.2 give a
        // mid of about 0.4 and a side of about 0.2, written to both channels so that the stereo
        // path can process either half unchanged.
        const double m = static_cast<float> ((left[i] + right[i]) * 0.5);
        const double d = static_cast<float> ((left[i] - right[i]) * 0.5);
        m0[i] = m1[i] = m;
        s0[i] = s1[i] = d;
    }
}

void SaturationEngine::rebuildFromMidSide (float mode, int n) noexcept
{
    const float solo = settings.get (50);

    // Any channel beyond the first two stays silent; those two are fully rewritten below.
    processing.clear();
    // Both channels entered the path alike, so the first stands for the half. It is also the one
    // whose colour filters processDrift detunes.
    const double* y = mid.getReadPointer (0);
    const double* z = side.getReadPointer (0);
    double* left = processing.getWritePointer (0);
    double* right = processing.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        // Solo gives only the half being processed: the side comes out with opposite signs left
        // and right, the mid the same on both. Without solo, 0.4 and 0.2 return as 0.6 and 0.2.
        if (mode == 2.0f && solo == 1.0f)
        {
            left[i] = z[i];
            right[i] = -z[i];
        }
        else if (mode == 1.0f && solo == 1.0f)
        {
            left[i] = right[i] = y[i];
        }
        else
        {
            left[i] = y[i] + z[i];
            right[i] = y[i] - z[i];
        }
    }
}

// Applies the stage's gain, then its saturator, at a raised rate or the base rate. Stage B calls
// it before the dynamics and stage A after them, each with its own oversamplers and resampler so
// their filter states do not mix.
void SaturationEngine::processStage (int gainSetting, int unitSetting, Unit sineUnit, Unit softUnit,
                                     OversamplerSet& oversamplers, FirResampler& resampler,
                                     juce::AudioBuffer<double>& raised) noexcept
{
    const int choice = unitChoice (settings.get (unitSetting));
    // With no unit chosen the stage still applies its gain and still goes up and down in rate, so
    // its latency agrees with the dry delay.
    Q_216* stageUnit = choice == 1 ? &unit (sineUnit) : choice == 2 ? &unit (softUnit) : nullptr;
    const auto gain = static_cast<double> (decibelsToGain (settings.get (gainSetting)));
    const float enabled = settings.get (39);
    const float mode = settings.get (40);
    const int channels = numChannels();
    const int n = processing.getNumSamples();

    if (enabled != 0.0f && (mode == 1.0f || mode == 2.0f))
    {
        processing.applyGain (gain);
        auto& oversampler = *oversamplers[static_cast<size_t> (factorIndex.load (std::memory_order_relaxed))];
        juce::dsp::AudioBlock<double> block (processing);
        // Refers to the oversampler's own raised buffer; the units change it in place, and
        // processSamplesDown below returns the result to processing.
        auto up = oversampler.processSamplesUp (block);
        // The unit keeps its state per channel: a channel at a time is the same as
        // a sample frame at a time.
        if (stageUnit != nullptr)
            for (size_t c = 0; c < up.getNumChannels(); ++c)
                stageUnit->process (up.getChannelPointer (c), static_cast<int> (up.getNumSamples()),
                                    static_cast<int> (c));
        oversampler.processSamplesDown (block);
    }
    else if (enabled != 0.0f && mode == 0.0f)
    {
        resampler.raise (processing, raised);
        raised.applyGain (gain);
        if (stageUnit != nullptr)
            for (int c = 0; c < raised.getNumChannels(); ++c)
                stageUnit->process (raised.getWritePointer (c), raised.getNumSamples(), c);
        resampler.lower (processing, raised);
    }
    else
    {
        processing.applyGain (gain);
        if (stageUnit != nullptr)
            for (int c = 0; c < channels; ++c)
                stageUnit->process (processing.getWritePointer (c), n, c);
    }
}

void SaturationEngine::processDynamics (int n) noexcept
{
    auto& detector = compressor->getDetector();
    // Read again for each block, so the test below and the detector agree on the same values.
    detector.autoAttack = settings.get (20) != 0.0f;
    detector.autoRelease = settings.get (19) != 0.0f;
    const int channels = numChannels();

    if (detector.autoAttack || detector.autoRelease)
    {
        // The crest factor is measured on one signal, the mean of all key channels, so the
        // automatic times are common to them.
        crestSignal.copyFrom (0, 0, key, 0, 0, n);
        for (int c = 1; c < channels; ++c)
            crestSignal.addFrom (0, 0, key, c, 0, n);
        crestSignal.applyGain (0, 0, n, static_cast<double> (1.0f / static_cast<float> (channels)));
        detector.applyCrestFactor (crestSignal.getReadPointer (0), n);
    }

    const bool reductionDriven = settings.get (14) > 0.5f;
    auto& soft = unit (reductionSoft);
    auto& sine = unit (reductionSine);
    float* gains = reductionGains.data();
    float* softDrive = softAmounts.data();
    float* sineDrive = sineAmounts.data();

    // The gain and drive lists are shared by all channels, so each channel has to be finished,
    // saturators included, before the next one overwrites them.
    for (int c = 0; c < channels; ++c)
    {
        double* d = processing.getWritePointer (c);
        compressor->processChannel (c, key.getReadPointer (c), d, gains, n);
        if (!reductionDriven)
            continue;

        // The saturators follow the gain reduction sample by sample. The compressor
        // never reads what they make of its output, so they run after it over the
        // whole channel, one unit after the other (each keeps its state per channel).
        for (int i = 0; i < n; ++i)
        {
            // Below the threshold the gain is exactly 1: no reduction, and the jitter
            // (drawn all the same) scales +-0 to +-0, which the units take as drive 0.
            // Without this skip of the log10 the target case runs 3 % slower (347 against
            // 336 ns per frame, 5 % more instructions).
            const float g = gains[i];
            if (g == 1.0f)
            {
                // The draw is made although its value is not used, which keeps the random sequence
                // at one number per sample whether or not there is reduction.
                random.nextFloat();
                softDrive[i] = sineDrive[i] = 0.0f;
                continue;
            }
            const auto amounts = reductionAmounts (g, random.nextFloat());
            softDrive[i] = amounts.soft;
            sineDrive[i] = amounts.sine;
        }
        // The two units work in series on the compressed channel: the sine unit receives what the
        // soft unit made. Their drives come from the lists, not from a drive set beforehand.
        soft.processWithDrives (d, softDrive, n, c);
        sine.processWithDrives (d, sineDrive, n, c);
    }
}

void SaturationEngine::processMainSaturation (int n) noexcept
{
    const float choice = settings.get (14);
    const float amount = settings.get (51);
    // Only a choice of exactly 0 takes the sine unit. Any other value takes the soft one, and
    // above 0.5 it also turns on the reduction-driven saturation in processDynamics.
    auto& mainUnit = unit (choice == 0.0f ? mainSine : mainSoft);

    for (int c = 0; c < numChannels(); ++c)
        mainUnit.process (processing.getWritePointer (c), n, c);

    processing.applyGain (static_cast<double> (decibelsToGain (mainCompensationDb (choice, amount))));
}

void SaturationEngine::processDrift() noexcept
{
    // Slow drift: the limiter threshold by up to 0.5 % and the drives by up to 0.15 %,
    // every 1.2 to 1.8 s.
    const float slow = (static_cast<float> (jitterNextInt (200)) - 100.0f) / 100.0f / 100.0f;
    // A draw of 150 gives a slow value of 0.005, hence an interval of 1650 ms, a threshold factor
    // of 1.0025 and a drive factor of 1.00075. A new draw is made each block, and an unchanged
    // value needs no work.
    if (slow != slowDrift)
    {
        const juce::uint32 now = clock();
        const float interval = (slow * 20.0f + 1.0f) * 1500.0f;
        if (static_cast<float> (now - lastSlowDriftMs) >= interval)
        {
            // Scales the setting rather than the drifted threshold, so successive steps do not add
            // up; the drives below are handled the same way.
            limiterA->thresholdDb = static_cast<double> ((slow * 0.5f + 1.0f) * settings.get (34));
            limiterA->update();

            const float q = static_cast<float> (slow * 0.15f) + 1.0f;
            // Must precede the parallel drives, which are derived from the main ones.
            applyMainDrives (q * settings.get (51));
            if (driveGlide.remaining == 0)
            {
                applyParallelDrives (q * settings.get (35));
            }
            else
            {
                // During a glide the step re-aims the parallel drives; the compensation
                // keeps its target, as the step never moves it.
                const float compensationTarget = driveGlide.target[2];
                applyDriveValue (q * settings.get (35), false);
                driveGlide.target[2] = compensationTarget;
                driveGlide.step[2] = (static_cast<double> (compensationTarget) - driveGlide.current[2]) /
                                     static_cast<double> (driveGlide.remaining);
            }

            // Recorded only when a step is carried out, so a value turned down for coming too
            // early can still be used when it is drawn again.
            slowDrift = slow;
            lastSlowDriftMs = clock();
        }
    }

    // Fast drift: detunes the left channel of every colour filter by up to 0.15 %
    // about every 30 ms.
    const float fast = (static_cast<float> (jitterNextInt (200)) - 100.0f) / 100.0f / 100.0f;
    if (fast != fastDrift)
    {
        const juce::uint32 now = clock();
        // A draw of 50 gives a fast value of -0.005 and an offset of -0.00075, which the filters
        // take once just under 30 ms have passed.
        const float offset = fast * 0.15f;
        if (static_cast<float> (now - lastFastDriftMs) >= (offset + 1.0f) * 30.0f)
        {
            for (auto& bank : banks)
                for (int f = 0; f < numBankFilters; ++f)
                    bankFilter (bank, f).setAllOffsets (offset, 0.0f);
            fastDrift = fast;
            lastFastDriftMs = clock();
        }
    }
}

void SaturationEngine::processParallelSaturation (juce::AudioBuffer<double>& target) noexcept
{
    const int n = target.getNumSamples();
    // While the drive value glides, the high units and the compensation take a value
    // per sample; otherwise the settled ones.
    const bool gliding = driveGlide.remaining > 0;
    // Whether the block glides was noted beforehand because this call can finish the glide; the
    // rest of the block must still use the lists it fills.
    if (gliding)
        fillDriveGlide (n);
    const auto compensation = static_cast<double> (driveCompensation);
    const float* softDrives = glideSoftDrives.data();
    const float* sineDrives = glideSineDrives.data();
    const float* compensations = glideCompensations.data();

    // Each unit keeps its state per channel, so each runs over a whole channel of its
    // chain's copy of the signal in turn. Only the extra saturation the drive value
    // brings is added; a compensation of 0 adds nothing, though the units still run.
    for (int c = 0; c < numChannels(); ++c)
    {
        double* x = target.getWritePointer (c);
        double* high = parallelHigh.getWritePointer (c);
        double* low = parallelLow.getWritePointer (c);
        // Both chains start from the same samples, so whatever they have in common cancels in the
        // subtraction below.
        std::copy (x, x + n, high);
        std::copy (x, x + n, low);

        if (gliding)
        {
            // The last drive in the list stays in the unit, so once the glide has landed the
            // settled branch goes on at the target without a jump.
            unit (parallelHighSoft).processWithDrives (high, softDrives, n, c);
            unit (parallelHighSine).processWithDrives (high, sineDrives, n, c);
        }
        else
        {
            unit (parallelHighSoft).process (high, n, c);
            unit (parallelHighSine).process (high, n, c);
        }
        unit (parallelLowSoft).process (low, n, c);
        unit (parallelLowSine).process (low, n, c);

        // With 0.5 from the high chain, 0.4 from the low one and a compensation of 2, the sample
        // rises by 0.2. Equal drives in both chains add nothing.
        if (gliding)
            for (int i = 0; i < n; ++i)
                x[i] += (high[i] - low[i]) * static_cast<double> (compensations[i]);
        else if (compensation != 0.0)
            for (int i = 0; i < n; ++i)
                x[i] += (high[i] - low[i]) * compensation;
    }
}

// Mixes the wet signal into working, which holds the delayed dry one until now and the output from
// here on. With a dry share of 0.25, a wet sample of 0.4 and a dry one of 0.8 give 0.3 + 0.2 =
// 0.5; a share of 0 leaves the wet signal alone.
void SaturationEngine::blendDry (int n) noexcept
{
    const float dryShare = settings.get (3);
    const auto wet = static_cast<double> (1.0f - dryShare);
    const auto dry = static_cast<double> (dryShare);

    for (int c = 0; c < numChannels(); ++c)
    {
        const double* d = processing.getReadPointer (c);
        double* w = working.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            w[i] = wet * d[i] + dry * w[i];
    }
}
