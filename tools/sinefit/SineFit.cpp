// Fits the polynomial of dsp/PolynomialSine.h and reports its error.
//
// On |r| <= pi/2 the sine is written sin r = r + r^3 q(r^2), and q is interpolated
// by a polynomial of degree four in s = r^2 at the five Chebyshev nodes of
// [0, (pi/2)^2], which comes within a small factor of the best uniform fit. Keeping
// the leading term r exact makes the error vanish towards zero like r^3, so small
// arguments keep their full relative precision. Everything is computed in long
// double from the sine's power series; no library sine is used.
//
// Prints the coefficients as hexadecimal double literals, then the largest absolute
// and relative errors of the polynomial evaluated in double (Horner's form, as the
// signal path evaluates it) against the series, over a dense sweep of [0, pi/2].

#include <cmath>
#include <cstdio>

namespace
{
constexpr int terms = 5;
// pi to more digits than a long double holds.
constexpr long double pi = 3.14159265358979323846264338327950288L;

// (sin r - r) / r^3 as a series in s = r^2: -1/3! + s/5! - s^2/7! + ...
long double cubicRemainder (long double s)
{
    long double term = -1.0L / 6.0L, sum = 0.0L;
    for (int k = 1; k < 30; ++k)
    {
        sum += term;
        term *= -s / static_cast<long double> ((2 * k + 2) * (2 * k + 3));
    }
    return sum;
}

long double sineBySeries (long double r)
{
    return r + r * r * r * cubicRemainder (r * r);
}
} // namespace

int main()
{
    // A hair beyond (pi/2)^2: the range reduction can land a rounding step outside.
    const long double top = (pi / 2.0L) * (pi / 2.0L) * (1.0L + 1.0e-9L);
    long double a[terms][terms + 1];
    for (int k = 0; k < terms; ++k)
    {
        const long double node = 0.5L * top * (1.0L - std::cos ((2.0L * k + 1.0L) * pi / (2.0L * terms)));
        long double power = 1.0L;
        for (int j = 0; j < terms; ++j, power *= node)
            a[k][j] = power;
        a[k][terms] = cubicRemainder (node);
    }
    // Gaussian elimination with partial pivoting on the Vandermonde system.
    for (int c = 0; c < terms; ++c)
    {
        int pivot = c;
        for (int k = c + 1; k < terms; ++k)
            if (std::fabs (a[k][c]) > std::fabs (a[pivot][c]))
                pivot = k;
        for (int j = 0; j <= terms; ++j)
            std::swap (a[c][j], a[pivot][j]);
        for (int k = 0; k < terms; ++k)
        {
            if (k == c)
                continue;
            const long double f = a[k][c] / a[c][c];
            for (int j = c; j <= terms; ++j)
                a[k][j] -= f * a[c][j];
        }
    }
    double c[terms];
    for (int j = 0; j < terms; ++j)
    {
        c[j] = static_cast<double> (a[j][terms] / a[j][j]);
        std::printf ("c%d = %a\n", j + 1, c[j]);
    }

    double worstAbsolute = 0.0, worstRelative = 0.0;
    constexpr int steps = 1 << 24;
    for (int i = 1; i <= steps; ++i)
    {
        const double r = static_cast<double> (pi / 2.0L) * i / steps;
        const double s = r * r;
        const double q = c[0] + s * (c[1] + s * (c[2] + s * (c[3] + s * c[4])));
        const double p = r + r * s * q;
        const long double exact = sineBySeries (static_cast<long double> (r));
        const auto error = static_cast<double> (std::fabs (static_cast<long double> (p) - exact));
        worstAbsolute = std::fmax (worstAbsolute, error);
        worstRelative = std::fmax (worstRelative, error / static_cast<double> (exact));
    }
    std::printf ("largest absolute error %.3g, relative %.3g\n", worstAbsolute, worstRelative);
    return 0;
}
