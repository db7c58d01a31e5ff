/*
 * Zeroes both histories and the last output in place, leaving sizes, coefficients and gain as they
 * are.
 */
#include "dsp/stk/Filter.h"

namespace stk
{
void Filter::clear()
{
    for (std::size_t i = 0; i < inputs.size(); ++i)
        inputs[i] = 0.0;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        outputs[i] = 0.0;
    for (std::size_t i = 0; i < lastFrame.size(); ++i)
        lastFrame[i] = 0.0;
}
} // namespace stk
