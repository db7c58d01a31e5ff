#pragma once

#include "dsp/stk/DSPHost.h"

namespace stk
{
// Base of every STK-style object: it reads the sample rate and reports errors
// through the host it was built on (not owned; the host outlives its clients).
class DSPClient
{
public:
    explicit DSPClient (DSPHost& owner) noexcept
        : host (&owner)
    {
    }
    virtual ~DSPClient() = 0;

    // Called by the host, in registration order, when its rate changes.
    virtual void sampleRateChanged (double newRate, double oldRate)
    {
        (void)newRate;
        (void)oldRate;
    }

    DSPHost& getHost() const noexcept { return *host; }
    double sampleRate() const noexcept { return host->getSampleRate(); }

protected:
    void handleError (const char* message, StkError::Type type) const { host->handleError (message, type); }

    DSPHost* host;
};

inline DSPClient::~DSPClient() = default;
} // namespace stk
