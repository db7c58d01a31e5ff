/*
 * Gives the frame buffer its storage: the constructors and copy assignment go through the
 * two-argument resize, the one place that allocates, and then fill or copy over what it leaves.
 */
#include "dsp/stk/StkFrames.h"

#include <algorithm>

namespace stk
{
StkFrames::StkFrames (std::size_t numFrames, unsigned int numChannels)
{
    resize (numFrames, numChannels, 0.0);
}

StkFrames::StkFrames (std::size_t numFrames, unsigned int numChannels, double value)
{
    resize (numFrames, numChannels, value);
}

StkFrames::StkFrames (const StkFrames& other)
{
    resize (other.size_);
    std::copy (other.data.get(), other.data.get() + other.size_, data.get());
}

StkFrames& StkFrames::operator= (const StkFrames& other)
{
    if (this != &other)
    {
        resize (other.size_);
        std::copy (other.data.get(), other.data.get() + other.size_, data.get());
    }
    return *this;
}

void StkFrames::resize (std::size_t numFrames, unsigned int)
{
    frames_ = numFrames;
    channels_ = 1;
    size_ = numFrames;
    // Growing replaces the block and drops the old frames; otherwise they stay. A buffer of 512
    // resized to 128 and back to 512 allocates nothing and shows its earlier samples again.
    if (size_ > bufferSize)
    {
        // Zeroed rather than left undefined: a fresh buffer never plays garbage.
        data = std::make_unique<double[]> (size_);
        bufferSize = size_;
    }
}

void StkFrames::resize (std::size_t numFrames, unsigned int numChannels, double value)
{
    resize (numFrames, numChannels);
    std::fill (data.get(), data.get() + size_, value);
}
} // namespace stk
