#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace testsupport
{
// A small summary of one long signal from which the RMS of its difference to
// another signal of the same length can be estimated without storing either.
//
// Besides the sum and the sum of squares it holds a random-projection sketch:
// projection k is the signal's dot product with a fixed pseudo-random +-1
// vector, divided by sqrt (numProjections). For two signals x and y,
// sum_k (sx_k - sy_k)^2 is an unbiased estimate of sum_i (x_i - y_i)^2 with a
// relative spread of about sqrt (2 / numProjections). A 64-bit hash of the
// exact sample bits tells whether two signals are bit-identical.
class SignalFingerprint
{
public:
    static constexpr int numProjections = 64;

    void add (double x) noexcept
    {
        // One 64-bit hash of the sample index gives the signs of all projections.
        const std::uint64_t signs = mix (static_cast<std::uint64_t> (count));
        for (int k = 0; k < numProjections; ++k)
            sketch[static_cast<size_t> (k)] += ((signs >> k) & 1u) != 0 ? x : -x;

        sum += x;
        sumOfSquares += x * x;
        ++count;

        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        for (int b = 0; b < 8; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }

    std::int64_t getCount() const noexcept { return count; }
    double getSum() const noexcept { return sum; }
    double getSumOfSquares() const noexcept { return sumOfSquares; }
    std::uint64_t getHash() const noexcept { return hash; }
    double getProjection (int k) const noexcept
    {
        return sketch[static_cast<size_t> (k)] / std::sqrt (static_cast<double> (numProjections));
    }

    double rms() const noexcept { return count > 0 ? std::sqrt (sumOfSquares / static_cast<double> (count)) : 0.0; }

    // Estimated RMS of the sample-by-sample difference of the two signals.
    static double estimatedDifferenceRms (const SignalFingerprint& a, const SignalFingerprint& b) noexcept
    {
        double squares = 0.0;
        for (int k = 0; k < numProjections; ++k)
        {
            const double d = a.getProjection (k) - b.getProjection (k);
            squares += d * d;
        }
        return a.count > 0 ? std::sqrt (squares / static_cast<double> (a.count)) : 0.0;
    }

    // Lower bounds of the difference RMS that hold for any two signals
    // (Cauchy-Schwarz): |sum (x - y)| / n and |sum x^2 - sum y^2| / (n rms (x + y)).
    static double differenceRmsLowerBound (const SignalFingerprint& a, const SignalFingerprint& b) noexcept
    {
        if (a.count <= 0)
            return 0.0;
        const double n = static_cast<double> (a.count);
        const double fromSums = std::abs (a.sum - b.sum) / n;
        const double sumRms = a.rms() + b.rms(); // at least rms (x + y)
        const double fromSquares = sumRms > 0.0 ? std::abs (a.sumOfSquares - b.sumOfSquares) / n / sumRms : 0.0;
        return std::max (fromSums, fromSquares);
    }

    void write (std::ostream& out) const
    {
        char text[64];
        out << count;
        std::snprintf (text, sizeof (text), " %016llx", static_cast<unsigned long long> (hash));
        out << text;
        for (double v : { sum, sumOfSquares })
            out << ' ' << format (v);
        for (int k = 0; k < numProjections; ++k)
            out << ' ' << format (getProjection (k));
        out << '\n';
    }

    // Reads what write wrote; false on a malformed line.
    bool read (std::istream& in)
    {
        std::string hashText;
        if (!(in >> count >> hashText >> sum >> sumOfSquares))
            return false;
        hash = std::stoull (hashText, nullptr, 16);
        for (int k = 0; k < numProjections; ++k)
        {
            double v = 0.0;
            if (!(in >> v))
                return false;
            sketch[static_cast<size_t> (k)] = v * std::sqrt (static_cast<double> (numProjections));
        }
        return true;
    }

private:
    static std::uint64_t mix (std::uint64_t z) noexcept
    {
        // splitmix64's finaliser: well spread bits from consecutive integers.
        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    static std::string format (double v)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%.17g", v);
        return text;
    }

    std::array<double, numProjections> sketch {};
    double sum = 0.0, sumOfSquares = 0.0;
    std::int64_t count = 0;
    std::uint64_t hash = 0xcbf29ce484222325ull;
};
} // namespace testsupport
