/*
 * Opens real PluginEditor objects on real processors and checks that they follow parameters, share
 * decoded pictures and paint. Most tests need no window: they fire the editor's timers by hand and
 * paint into an image, so an update happens at a known point. State reaches the processor as a
 * host would bring it, through getStateInformation and setStateInformation. Two tests add a second
 * thread that calls processBlock while the test's own thread runs the editor; that thread is
 * joined before the results are read. The colour-blind option and the decoded pictures are shared
 * by the whole process, so tests that touch the option hold a guard.
 */
#include "editor/PluginEditor.h"
#include "pages/TapeFXAnimation.h"
#include "processor/Identifiers.h"
#include "processor/ModuleGlobals.h"
#include "processor/PluginProcessor.h"
#include "resources/Artwork.h"
#include "tests/support/ColourBlindOptionGuard.h"
#include "tests/support/DisplayForTests.h"
#include "tests/support/EditorTestBench.h"
#include "tests/support/PresetTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// The editor as DAWs use it: several instances with their editors open at once, editors on
// processors in any state of preparation, states from damaged projects and presets, and
// automation on the audio thread while the editor runs and presets load.

using testsupport::dispatchMessages;
using testsupport::fireTimer;

namespace
{
// Every timer the window itself runs, once.
void tickEditor (PluginEditor& editor)
{
    // Control changes reach the window when these fire, so a test calls this between setting a
    // parameter and reading a button.
    fireTimer (editor, PluginEditor::visibilityTimer);
    fireTimer (editor, PluginEditor::followTimer);
}

bool paintsSomething (PluginEditor& editor)
{
    const auto image = testsupport::paintComponent (editor);
    return image.isValid() && !testsupport::isBlank (image);
}

// Waits (briefly) for pictures decoded in the background.
bool waitUntilDecoded (const std::vector<resources::ImageId>& ids)
{
    // Gives up after 500 waits of 20 ms, about 10 s. Each pass asks about all the pictures again
    // and returns as soon as none is left to decode.
    for (int i = 0; i < 500; ++i)
    {
        bool all = true;
        for (auto id : ids)
            all = all && resources::isDecoded (id);
        if (all)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

// Gives -1 for a null look or one of another class, which matches neither the off value 0 nor the
// on value 1.
int colourBlindOf (juce::LookAndFeel* look)
{
    if (auto* button = dynamic_cast<LAFs::ButtonLAF*> (look))
        return button->colourBlind;
    if (auto* slider = dynamic_cast<LAFs::SliderLAF*> (look))
        return slider->colourBlind;
    return -1;
}

// The state a host saves, with "EXTRA" entries replaced (a void value removes the entry),
// loaded back as a project load does.
void loadStateWithExtra (PluginProcessor& processor, const char* id, const juce::var& value)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    // ASSERT_NE returns from the function it stands in and needs a void return type, so this
    // helper cannot hand back a value.
    ASSERT_NE (xml, nullptr);
    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        // Fetched before the removal, because removeChildElement with true deletes the child and
        // its link to the next one.
        auto* next = child->getNextElement();
        if (child->getTagName() == ids::extraSection && child->getStringAttribute ("id") == id)
            xml->removeChildElement (child, true);
        child = next;
    }
    // An empty string is not void: it is written as an entry with an empty value, a different case
    // from a missing entry.
    if (!value.isVoid())
    {
        auto* entry = xml->createNewChildElement (ids::extraSection);
        entry->setAttribute ("id", id);
        entry->setAttribute ("value", value.toString());
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

} // namespace

TEST (EditorInHost, FourInstancesShareTheirPicturesAndTheColourBlindOption)
{
    testsupport::ScopedDocumentsFolder documents;
    testsupport::ColourBlindOptionGuard restoreOption;
    // Starts with the option off, so that storing 1 further down is a real change for the open
    // editors.
    globalColorblindMode.store (0.0f);

    std::vector<std::unique_ptr<testsupport::PreparedProcessor>> processors;
    // Declared after the processors so that it is destroyed before them: each editor refers to its
    // processor until it closes.
    std::vector<std::unique_ptr<PluginEditor>> editors;
    for (int i = 0; i < 4; ++i)
        processors.push_back (std::make_unique<testsupport::PreparedProcessor>());

    editors.push_back (std::make_unique<PluginEditor> (**processors[0]));
    // The reel set the formula does not show decodes in the background: let it finish, so
    // what is counted is everything one editor ever holds.
    std::vector<resources::ImageId> reels;
    for (int set : { 0, 1 })
        for (auto id : TapeFXAnimation::reelImages (set))
            reels.push_back (id);
    ASSERT_TRUE (waitUntilDecoded (reels));
    const auto bytesWithOne = resources::decodedImageBytes();
    EXPECT_GT (bytesWithOne, 0u);

    for (int i = 1; i < 4; ++i)
        editors.push_back (std::make_unique<PluginEditor> (**processors[static_cast<size_t> (i)]));
    // An exact match: three more editors must add no decoded bytes, so each picture is held once
    // however many windows show it.
    EXPECT_EQ (resources::decodedImageBytes(), bytesWithOne);

    // One closes; the other three go on following their processors and painting.
    editors[1].reset();
    // Index 1 is left out because its editor has just been destroyed and the pointer is null.
    for (size_t i : { 0u, 2u, 3u })
    {
        SCOPED_TRACE (i);
        testsupport::setHostParameter (**processors[i], ids::bypass, 1.0f);
        tickEditor (*editors[i]);
        EXPECT_TRUE (editors[i]->getBypassButton().getToggleState());
        EXPECT_TRUE (paintsSomething (*editors[i]));
    }

    // The settings menu of one editor switches the option for the whole process: every other
    // open editor takes the colour-blind artwork at its next tick.
    int looks = 0;
    // Entries may be null, so only looks that exist are counted. With none the rest has nothing to
    // check and the test is skipped.
    for (int l = 0; l < PluginEditor::numColourBlindLooks; ++l)
        looks += editors[0]->getColourBlindLook (l) != nullptr ? 1 : 0;
    if (looks == 0)
        GTEST_SKIP() << "no page with colour-blind artwork is in the window yet";
    // The first editor to follow decodes the colour-blind pictures; the others share them.
    globalColorblindMode.store (1.0f);
    size_t bytesWithColourBlind = 0;
    for (size_t i : { 0u, 2u, 3u })
    {
        SCOPED_TRACE (i);
        // Only the follow timer fires, so this also shows that the option is picked up there and
        // not by the visibility timer.
        fireTimer (*editors[i], PluginEditor::followTimer);
        for (int l = 0; l < PluginEditor::numColourBlindLooks; ++l)
        {
            if (auto* look = editors[i]->getColourBlindLook (l))
            {
                EXPECT_EQ (colourBlindOf (look), 1) << l;
            }
        }
        // Editor 0 comes first and its total becomes the reference. The comparison below is
        // therefore trivial for it and binds editors 2 and 3, which must decode nothing more.
        if (i == 0)
            bytesWithColourBlind = resources::decodedImageBytes();
        EXPECT_EQ (resources::decodedImageBytes(), bytesWithColourBlind);
    }
    EXPECT_GE (bytesWithColourBlind, bytesWithOne);
}

TEST (EditorInHost, OpensOnAProcessorNeverPreparedAndOnePreparedAt192kHzWith4096Blocks)
{
    testsupport::ScopedDocumentsFolder documents;

    {
        SCOPED_TRACE ("never prepared");
        std::unique_ptr<juce::AudioProcessor> owner (createPluginFilter());
        // The factory returns the base class. A cast to a reference throws on a wrong type, so the
        // test fails here instead of going on with a null pointer.
        auto& processor = dynamic_cast<PluginProcessor&> (*owner);
        {
            // The inner scope destroys this editor before the processor is first prepared.
            PluginEditor editor (processor);
            EXPECT_GE (editor.getWidth(), PluginEditor::designWidth);
            tickEditor (editor);
            EXPECT_TRUE (paintsSomething (editor));
        }
        // Prepared only after an editor came and went, it plays.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        // In JUCE prepareToPlay does not itself store the rate and block size that getSampleRate
        // and getBlockSize return; the call before it does.
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        processor.releaseResources();
    }

    {
        SCOPED_TRACE ("192 kHz, 4096 samples");
        testsupport::PreparedProcessor processor (192000.0, 4096);
        juce::AudioBuffer<float> buffer (2, 4096);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.01f * static_cast<float> (i)));
        juce::MidiBuffer midi;
        // One block runs before the editor exists, so it opens on a processor that is already
        // playing. The buffer is not refilled, so each later block processes the output of the one
        // before.
        processor->processBlock (buffer, midi);

        PluginEditor editor (*processor);
        EXPECT_GE (editor.getWidth(), PluginEditor::designWidth);
        for (int tick = 0; tick < 3; ++tick)
        {
            processor->processBlock (buffer, midi);
            tickEditor (editor);
        }
        EXPECT_TRUE (paintsSomething (editor));
    }
}

TEST (EditorInHost, DamagedEditorEntriesInAProjectStillOpenAWorkingEditor)
{
    // Every entry the editor reads from "EXTRA", as a damaged or hand-edited project or
    // preset may hold it: huge, negative, not a number, text, or missing.
    const char* entries[] = {
        ids::windowWidth, ids::expandFx, ids::expandLowerBar, ids::meterTheme,   ids::vuScrew,
        ids::ioLink,      ids::rawInput, ids::colourBlind,    ids::audioDimming, ids::presetIndex
    };
    // The values go into the XML as text, so numbers and strings are both parsed on loading.
    // "1e400" is a well-formed number beyond the range of a double. The void value comes last, so
    // an entry is taken out of the loaded state before the next entry has its turn.
    const juce::var values[] = { juce::var (1.0e300), juce::var (-1.0e300),
                                 juce::var (-5),      juce::var (std::numeric_limits<double>::quiet_NaN()),
                                 juce::var ("nan"),   juce::var ("inf"),
                                 juce::var ("-inf"),  juce::var ("1e400"),
                                 juce::var ("tape"),  juce::var (""),
                                 juce::var() };

    testsupport::ScopedDocumentsFolder documents;
    testsupport::ColourBlindOptionGuard restoreOption;
    // One processor serves all 110 combinations of 10 entries and 11 values; each round edits the
    // state that the round before left behind.
    testsupport::PreparedProcessor processor;
    for (const auto* id : entries)
        for (const auto& value : values)
        {
            SCOPED_TRACE (juce::String (id) + " = \"" + value.toString() + "\"");
            loadStateWithExtra (*processor, id, value);
            // Built after the damaged state is loaded, so the entries are already in place when
            // the constructor runs.
            PluginEditor editor (*processor);
            tickEditor (editor);

            // The width may be at most four times the design width, so 1e300 must not get through
            // as a size, and a negative or unreadable width must not shrink the window below the
            // design.
            const auto size = editor.getLocalBounds();
            EXPECT_GE (size.getWidth(), PluginEditor::designWidth);
            EXPECT_LE (size.getWidth(), 4 * PluginEditor::designWidth);
            EXPECT_GT (size.getHeight(), 0);
            EXPECT_LE (size.getHeight(), 4 * size.getWidth());

            // It works: it follows a parameter and paints.
            testsupport::setHostParameter (*processor, ids::polarity, 1.0f);
            tickEditor (editor);
            EXPECT_TRUE (editor.getPolarityButton().getToggleState());
            // Put back to 0 so that setting 1 in the next round is a change again; otherwise the
            // toggle could be left over from this round.
            testsupport::setHostParameter (*processor, ids::polarity, 0.0f);
            EXPECT_TRUE (paintsSomething (editor));
        }
}

TEST (EditorInHost, AutomationOnTheAudioThreadWhileTheEditorRunsAndPresetsLoad)
{
    testsupport::ScopedDocumentsFolder documents;
    testsupport::PreparedProcessor processor (48000.0, 256);
    auto& p = *processor;

    // Two states to load in turn, as a user stepping through presets does.
    juce::MemoryBlock stateA, stateB;
    // A is the state before the three changes and B the state after them. None of the three
    // parameters is among those the audio thread automates, so the loads and the automation move
    // different controls.
    p.getStateInformation (stateA);
    testsupport::setHostParameter (p, ids::hiss, 30.0f);
    testsupport::setHostParameter (p, ids::tapeSpeed, 1.0f);
    testsupport::setHostParameter (p, ids::delaySwitch, 1.0f);
    p.getStateInformation (stateB);

    PluginEditor editor (p);
    // These flags and the counter are touched by both threads and so are atomic. Once finite turns
    // false, nothing sets it back.
    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            // The host's audio thread: automation of a few parameters, then the block.
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            const char* automated[] = { ids::input, ids::output, ids::wow, ids::bypass, ids::tapeFormula };
            for (int b = 0; running.load(); ++b)
            {
                // Steps each parameter through 0, 1/6 and so on up to 1, offset by its index: at b
                // = 5 the five get 5/6, 1, 0, 1/6 and 2/6. The values are normalised, as a host
                // sends them.
                for (size_t a = 0; a < std::size (automated); ++a)
                    if (auto* parameter = p.getParameterTree().getParameter (automated[a]))
                        parameter->setValueNotifyingHost (static_cast<float> ((b + static_cast<int> (a)) % 7) / 6.0f);
                // Refilled before each block, so one block's output never becomes the next one's
                // input.
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i + b)));
                p.processBlock (buffer, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (!std::isfinite (buffer.getSample (c, i)))
                            finite = false;
                ++blocks;
                // A block holds 256 / 48000 s, about 5.3 ms of audio, so with a pause of 0.5 ms
                // the blocks can come faster than in real time and meet the loads more often.
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    for (int round = 0; round < 40; ++round)
    {
        const auto& state = round % 2 == 0 ? stateB : stateA;
        p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        for (int tick = 0; tick < 3; ++tick)
        {
            tickEditor (editor);
            // The animation on the effects page has timers of its own, which tickEditor does not
            // fire.
            fireTimer (editor.getContent().getEffectsPage().getAnimation(), TapeFXAnimation::transportTimer);
            fireTimer (editor.getContent().getEffectsPage().getAnimation(), TapeFXAnimation::fadeTimer);
        }
        // Paints in rounds 0, 8, 16, 24 and 32, so that drawing also happens between loads while
        // audio runs; the picture is judged only at the end.
        if (round % 8 == 0)
            testsupport::paintComponent (editor);
        dispatchMessages (5);
    }
    // The flag must be cleared before the join, or the thread would never leave its loop. After
    // the join nothing else touches the processor, and the counters are final.
    running = false;
    audio.join();
    // Shows that audio really ran beside the loads; with no blocks the check for finite samples
    // would pass without having tested anything.
    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (finite.load());
    EXPECT_TRUE (paintsSomething (editor));
}

TEST (EditorInHostOnDisplay, OpensAndClosesInARealWindowAgainAndAgainWhileAudioRuns)
{
    // Under the sanitizer build, leak checking sees every window, look and picture these
    // cycles make go again.
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/test.sh runs this under xvfb-run)";

    testsupport::ScopedDocumentsFolder documents;
    testsupport::PreparedProcessor processor (48000.0, 256);
    auto& p = *processor;
    std::atomic<bool> running { true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (running.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (c, i, 0.25f * std::sin (0.03f * static_cast<float> (i)));
                p.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    for (int cycle = 0; cycle < 30; ++cycle)
    {
        SCOPED_TRACE (cycle);
        // The unique_ptr owns the editor and deletes it at the end of each cycle, so the next call
        // has to build a new one instead of returning the one still open.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        // Six of the 30 cycles, 0, 5, 10 and so on, dispatch for longer; the others close the
        // window soon after it opens, perhaps with work still waiting.
        dispatchMessages (cycle % 5 == 0 ? 60 : 5);
        editor->removeFromDesktop();
    }
    running = false;
    audio.join();
    // A deleted JUCE editor reports itself to its processor, which then forgets it; a pointer left
    // here would mean that an editor outlived its cycle.
    EXPECT_EQ (p.getActiveEditor(), nullptr);
}
