/*
 * Checks how a DSPHost passes sample rate changes, warnings and errors on to those that depend on
 * it. RecordingClient turns each callback into a line of text in a shared RateLog, so a single
 * vector comparison covers which clients were called, in what order and with which rates. The
 * printing tests capture stderr around each handleError call and compare the whole text, frame
 * included. Every test builds its own host, so switches changed in one test can't affect another.
 */
#include "dsp/stk/DSPHost.h"
#include "dsp/stk/DSPClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct RateLog
{
    std::vector<std::string> calls;
};

// Constructing a client doesn't put it on the alert list: a is built before b, yet the expected
// order is b then a, the order of the addSampleRateAlert calls.
class RecordingClient : public stk::DSPClient
{
public:
    RecordingClient (stk::DSPHost& owner, RateLog& l, std::string n)
        : stk::DSPClient (owner),
          log (l),
          name (std::move (n))
    {
    }

    void sampleRateChanged (double newRate, double oldRate) override
    {
        // The casts keep the text short: std::to_string of the double 48000.0 would give
        // "48000.000000".
        log.calls.push_back (name + " " + std::to_string (static_cast<int> (newRate)) + " " +
                             std::to_string (static_cast<int> (oldRate)));
    }

private:
    RateLog& log;
    std::string name;
};
} // namespace

TEST (DSPHost, DefaultsAndSwitches)
{
    stk::DSPHost host;
    EXPECT_EQ (host.getSampleRate(), 44100.0);
    EXPECT_FALSE (host.getIgnoreSampleRateChange());
    EXPECT_TRUE (host.getShowWarnings());
    EXPECT_TRUE (host.getPrintErrors());
    EXPECT_TRUE (host.getSampleRateAlerts().empty());
}

TEST (DSPHost, RateChangesNotifyClientsInOrderAndBadOrRepeatedRatesAreIgnored)
{
    stk::DSPHost host;
    RateLog log;
    RecordingClient a (host, log, "a"), b (host, log, "b");
    host.addSampleRateAlert (&b);
    host.addSampleRateAlert (&a);
    host.addSampleRateAlert (&b); // already listed: not added twice

    host.setSampleRate (48000.0);
    EXPECT_EQ (host.getSampleRate(), 48000.0);
    EXPECT_EQ (log.calls, (std::vector<std::string> { "b 48000 44100", "a 48000 44100" }));

    log.calls.clear();
    // None of these four may reach the clients. NaN needs its own case because it fails every
    // comparison, so a plain "rate <= 0" test would let it through.
    host.setSampleRate (48000.0);
    host.setSampleRate (0.0);
    host.setSampleRate (-96000.0);
    host.setSampleRate (std::nan (""));
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (host.getSampleRate(), 48000.0);

    // With b removed, a alone is told, and the old rate it gets is 48000, which shows the ignored
    // values left no trace.
    host.removeSampleRateAlert (&b);
    host.setSampleRate (96000.0);
    EXPECT_EQ (log.calls, (std::vector<std::string> { "a 96000 48000" }));
    EXPECT_EQ (a.sampleRate(), 96000.0);
}

TEST (DSPHost, HostsAreIndependent)
{
    stk::DSPHost first, second;
    first.setSampleRate (96000.0);
    EXPECT_EQ (second.getSampleRate(), 44100.0);
}

TEST (DSPHost, WarningsAndStatusesPrintFramedOnlyWhenEnabledAndNeverThrow)
{
    stk::DSPHost host;
    for (auto type : { stk::StkError::WARNING, stk::StkError::STATUS })
    {
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW (host.handleError ("careful", type));
        EXPECT_EQ (testing::internal::GetCapturedStderr(), "\ncareful\n\n");
    }

    host.setShowWarnings (false);
    testing::internal::CaptureStderr();
    host.handleError (std::string ("careful"), stk::StkError::WARNING);
    host.handleError ("debug", stk::StkError::DEBUG_PRINT);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    // Debug messages stay silent with warnings on as well, so the silence above wasn't just due to
    // the switch.
    host.setShowWarnings (true);
    testing::internal::CaptureStderr();
    host.handleError ("debug", stk::StkError::DEBUG_PRINT);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}

TEST (DSPHost, ErrorsArePrintedWhenEnabledAndThrown)
{
    stk::DSPHost host;
    // The switch governs only the printing; the exception must come either way.
    for (bool print : { true, false })
    {
        host.setPrintErrors (print);
        testing::internal::CaptureStderr();
        try
        {
            host.handleError ("broken", stk::StkError::FUNCTION_ARGUMENT);
            // Reached only if handleError returns. It records a failure without throwing, so the
            // catch below can't swallow it.
            ADD_FAILURE() << "no exception";
        }
        catch (stk::StkError& e)
        {
            EXPECT_EQ (e.getType(), stk::StkError::FUNCTION_ARGUMENT);
            EXPECT_EQ (e.getMessage(), "broken");
            EXPECT_STREQ (e.getMessageCString(), "broken");
        }
        EXPECT_EQ (testing::internal::GetCapturedStderr(), print ? "\nbroken\n\n" : "");
    }

    EXPECT_EQ (static_cast<int> (stk::StkError::FUNCTION_ARGUMENT), 5);
    // Printing is still off here from the last pass of the loop, so this throw leaves stderr
    // quiet.
    EXPECT_THROW (host.handleError ("x", stk::StkError::UNSPECIFIED), stk::StkError);

    stk::StkError e ("printed", stk::StkError::FILE_ERROR);
    testing::internal::CaptureStderr();
    e.printMessage();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "\nprinted\n\n");
}
