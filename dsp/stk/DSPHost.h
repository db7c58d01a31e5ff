#pragma once

#include "dsp/stk/StkError.h"

#include <string>
#include <vector>

namespace stk
{
class DSPClient;

// The shared context of a group of STK-style objects: their sample rate, the
// warning and error switches, and the objects to tell about rate changes. Each
// processor (and the saturation engine) owns one, so instances in one process
// never disturb each other's rate.
class DSPHost
{
public:
    DSPHost() = default;
    DSPHost (const DSPHost&) = delete;
    DSPHost& operator= (const DSPHost&) = delete;

    double getSampleRate() const noexcept { return sampleRate; }

    // Ignores rates that are not positive or unchanged; otherwise stores the rate and
    // tells every registered client, in registration order. Called while processing
    // is stopped.
    void setSampleRate (double rate);

    void setIgnoreSampleRateChange (bool shouldIgnore) noexcept { ignoreSampleRateChange = shouldIgnore; }
    bool getIgnoreSampleRateChange() const noexcept { return ignoreSampleRateChange; }
    void setShowWarnings (bool shouldShow) noexcept { showWarnings = shouldShow; }
    bool getShowWarnings() const noexcept { return showWarnings; }
    void setPrintErrors (bool shouldPrint) noexcept { printErrors = shouldPrint; }
    bool getPrintErrors() const noexcept { return printErrors; }

    // Status and warning messages are printed (when enabled) and processing goes on;
    // debug prints do nothing; anything else is printed (when enabled) and thrown as
    // StkError. The C-string form does not allocate for statuses and warnings.
    void handleError (const char* message, StkError::Type type);
    void handleError (const std::string& message, StkError::Type type);

    void addSampleRateAlert (DSPClient* client);
    void removeSampleRateAlert (DSPClient* client);
    const std::vector<DSPClient*>& getSampleRateAlerts() const noexcept { return alertList; }

private:
    bool ignoreSampleRateChange = false;
    double sampleRate = 44100.0;
    bool showWarnings = true;
    bool printErrors = true;
    std::vector<DSPClient*> alertList;
};
} // namespace stk
