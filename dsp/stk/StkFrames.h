#pragma once

#include <cstddef>
#include <memory>

namespace stk
{
// A frame buffer of doubles with a single channel. Resizing keeps the allocation
// unless more frames are asked for than it holds.
class StkFrames
{
public:
    explicit StkFrames (std::size_t numFrames = 0, unsigned int numChannels = 1);
    StkFrames (std::size_t numFrames, unsigned int numChannels, double value);
    StkFrames (const StkFrames& other);
    StkFrames& operator= (const StkFrames& other);
    StkFrames (StkFrames&&) noexcept = default;
    StkFrames& operator= (StkFrames&&) noexcept = default;

    double& operator[] (std::size_t n) noexcept { return data[n]; }
    double operator[] (std::size_t n) const noexcept { return data[n]; }

    // The channel count is always 1; the argument is ignored.
    void resize (std::size_t numFrames, unsigned int numChannels = 1);
    // Resizes, then writes the value into every frame.
    void resize (std::size_t numFrames, unsigned int numChannels, double value);

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t frames() const noexcept { return frames_; }
    unsigned int channels() const noexcept { return channels_; }
    std::size_t capacity() const noexcept { return bufferSize; }
    double* getData() noexcept { return data.get(); }
    const double* getData() const noexcept { return data.get(); }

private:
    std::unique_ptr<double[]> data;
    std::size_t frames_ = 0;
    unsigned int channels_ = 1;
    std::size_t size_ = 0;
    std::size_t bufferSize = 0;
};
} // namespace stk
