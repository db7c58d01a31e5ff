/*
 * Spreads a sample rate change to the registered clients and decides whether a reported message is
 * printed, dropped or thrown. The alert list holds plain pointers the host does not own, so a
 * client has to be removed before it is destroyed.
 */
#include "dsp/stk/DSPHost.h"

#include "dsp/stk/DSPClient.h"

#include <algorithm>
#include <cstdio>

namespace stk
{
namespace
{
void printFramed (const char* message)
{
    std::fputs ("\n", stderr);
    std::fputs (message, stderr);
    std::fputs ("\n\n", stderr);
    std::fflush (stderr);
}
} // namespace

void DSPHost::setSampleRate (double rate)
{
    // The negated test turns NaN away as well.
    if (!(rate > 0.0) || rate == sampleRate)
        return;

    const double oldRate = sampleRate;
    // Stored before the loop, so a client that asks the host for its rate inside the callback
    // already gets the new one.
    sampleRate = rate;
    for (auto* client : alertList)
        client->sampleRateChanged (rate, oldRate);
}

void DSPHost::handleError (const char* message, StkError::Type type)
{
    if (type == StkError::WARNING || type == StkError::STATUS)
    {
        if (showWarnings)
            printFramed (message);
        return;
    }

    if (type == StkError::DEBUG_PRINT)
        return;

    if (printErrors)
        printFramed (message);
    throw StkError (message, type);
}

void DSPHost::handleError (const std::string& message, StkError::Type type)
{
    handleError (message.c_str(), type);
}

void DSPHost::addSampleRateAlert (DSPClient* client)
{
    if (std::find (alertList.begin(), alertList.end(), client) == alertList.end())
        alertList.push_back (client);
}

void DSPHost::removeSampleRateAlert (DSPClient* client)
{
    const auto it = std::find (alertList.begin(), alertList.end(), client);
    if (it != alertList.end())
        alertList.erase (it);
}
} // namespace stk
