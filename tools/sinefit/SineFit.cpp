// Fits the polynomials of dsp/PolynomialSine.h and reports their errors.
//
// The sine is written sin r = r + r^3 q(r^2), and q is interpolated by a polynomial
// in s = r^2 at the Chebyshev nodes of [0, R^2], which comes within a small factor of
// the best uniform fit. Keeping the leading term r exact makes the error vanish
// towards zero like r^3, so small arguments keep their full relative precision. Two
// fits: degree four on the reduced range |r| <= pi/2 (R a little beyond), and degree
// five on |r| <= 2, which stands for the sine without a reduction. Everything is
// computed in long double from the sine's power series; no library sine is used.
//
// Prints for each the coefficients rounded to single precision as hexadecimal float
// literals, the largest error of the fit itself (in long double), and the largest
// error of the polynomial evaluated in single precision as the signal path evaluates
// it (Horner's form, r + r (s q)), in float steps at the exact value, over a dense
// sweep of [0, R].

#include <cmath>
#include <cstdio>

namespace
{
constexpr int maximumTerms = 8;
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
// Solves for the terms coefficients of q interpolated at the Chebyshev nodes of [0, radius^2].
void interpolate (int terms, long double radius, long double (&c)[maximumTerms])
{
    const long double top = radius * radius;
    long double a[maximumTerms][maximumTerms + 1];
    for (int k = 0; k < terms; ++k)
    {
        const long double node = 0.5L * top * (1.0L - std::cos ((2.0L * k + 1.0L) * pi / (2.0L * terms)));
        long double power = 1.0L;
        for (int j = 0; j < terms; ++j, power *= node)
            a[k][j] = power;
        a[k][terms] = cubicRemainder (node);
    }
    // Gaussian elimination with partial pivoting on the Vandermonde system.
    for (int col = 0; col < terms; ++col)
    {
        int pivot = col;
        for (int k = col + 1; k < terms; ++k)
            if (std::fabs (a[k][col]) > std::fabs (a[pivot][col]))
                pivot = k;
        for (int j = 0; j <= terms; ++j)
            std::swap (a[col][j], a[pivot][j]);
        for (int k = 0; k < terms; ++k)
        {
            if (k == col)
                continue;
            const long double f = a[k][col] / a[col][col];
            for (int j = col; j <= terms; ++j)
                a[k][j] -= f * a[col][j];
        }
    }
    for (int j = 0; j < terms; ++j)
        c[j] = a[j][terms] / a[j][j];
}
// Fits terms coefficients on [0, radius^2] and prints them under name, with the errors.
void fit (const char* name, const char* prefix, int terms, long double radius)
{
    long double c[maximumTerms];
    interpolate (terms, radius, c);
    float cf[maximumTerms];
    std::printf ("%s:\n", name);
    for (int j = 0; j < terms; ++j)
    {
        cf[j] = static_cast<float> (c[j]);
        std::printf ("%s%d = %af\n", prefix, j + 1, static_cast<double> (cf[j]));
    }

    long double worstFit = 0.0L;
    double worstSteps = 0.0;
    constexpr int steps = 1 << 24;
    for (int i = 1; i <= steps; ++i)
    {
        const long double r = radius * i / steps;
        const long double s = r * r;
        long double q = 0.0L;
        for (int j = terms - 1; j >= 0; --j)
            q = c[j] + s * q;
        const long double exact = sineBySeries (r);
        worstFit = std::fmax (worstFit, std::fabs (r + r * s * q - exact));

        // The same in single precision, on r as a float.
        const auto rf = static_cast<float> (r);
        const float sf = rf * rf;
        float qf = 0.0f;
        for (int j = terms - 1; j >= 0; --j)
            qf = cf[j] + sf * qf;
        const float p = rf + rf * (sf * qf);
        const long double exactAtRf = sineBySeries (static_cast<long double> (rf));
        const double step = std::ldexp (1.0, std::ilogb (static_cast<double> (exactAtRf)) - 23);
        worstSteps = std::fmax (worstSteps, static_cast<double> (std::fabs (p - exactAtRf)) / step);
    }
    std::printf ("largest error of the fit %.3Lg; in single precision %.3f float steps\n", worstFit, worstSteps);
}

// The same form in double precision for dsp/DoubleSine.h: the coefficients rounded to
// double, the largest error of the fit, and the largest error of the polynomial evaluated
// in double precision (Horner's form, r + r (s q)) in units of 2^-53, over a dense sweep.
void fitDouble (const char* name, const char* prefix, int terms, long double radius)
{
    long double c[maximumTerms];
    interpolate (terms, radius, c);
    double cd[maximumTerms];
    std::printf ("%s:\n", name);
    for (int j = 0; j < terms; ++j)
    {
        cd[j] = static_cast<double> (c[j]);
        std::printf ("%s%d = %a\n", prefix, j + 1, cd[j]);
    }
    long double worstFit = 0.0L, worstAbsolute = 0.0L;
    constexpr int steps = 1 << 24;
    for (int i = 1; i <= steps; ++i)
    {
        const long double r = radius * i / steps;
        const long double s = r * r;
        long double q = 0.0L;
        for (int j = terms - 1; j >= 0; --j)
            q = c[j] + s * q;
        worstFit = std::fmax (worstFit, std::fabs (r + r * s * q - sineBySeries (r)));

        const auto rd = static_cast<double> (r);
        const double sd = rd * rd;
        double qd = 0.0;
        for (int j = terms - 1; j >= 0; --j)
            qd = cd[j] + sd * qd;
        const double value = rd + rd * (sd * qd);
        worstAbsolute = std::fmax (worstAbsolute, std::fabs (value - sineBySeries (static_cast<long double> (rd))));
    }
    std::printf ("largest error of the fit %.3Lg; in double precision %.3Lg (%.2Lf x 2^-53)\n", worstFit, worstAbsolute,
                 worstAbsolute * 9007199254740992.0L);
}
} // namespace

int main()
{
    // A little beyond pi/2: the reduction in single precision can land up to a rounding
    // step of x / pi outside, about 1e-3 at its limit.
    fit ("reduced range, |r| <= pi/2", "c", 5, pi / 2.0L + 1.0e-3L);
    fit ("direct range, |r| <= 2", "d", 6, 2.0L);
    // The modulation LFO's sine in double precision, on the range its folding leaves.
    fitDouble ("double precision, |r| <= pi/2", "k", 8, pi / 2.0L + 1.0e-12L);
    return 0;
}
