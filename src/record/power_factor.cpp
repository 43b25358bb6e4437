#include "record/power_factor.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace kelvora::power {

namespace {

int Saturate(double v) {
    if (std::isnan(v)) return INT_MIN;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// double to float as the hardware does it, without the undefined cast of
// values beyond the float range.
float NarrowToFloat(double v) {
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

int RoundHalfDown(float x) {
    if (!std::isfinite(x)) return Saturate(x);
    // Floats are exact in double, so the two distances compare exactly.
    const double v = x;
    const double f = std::floor(v);
    const double c = std::ceil(v);
    return Saturate(std::fabs(v - f) <= std::fabs(v - c) ? f : c);
}

bool PfOutputAccepted(float p) {
    const double v = p;
    return (v >= -0.99 && v <= -0.8) || (v >= 0.8 && v <= 1.0);
}

int PfOutputCode(float p) {
    const double v = p;
    const float x = NarrowToFloat(p < 0 ? v * 100 + 100 : v * 100);
    return RoundHalfDown(x);
}

int CompensationPercent(float p) { return RoundHalfDown(NarrowToFloat(static_cast<double>(p) * 100)); }

bool CompensationPercentAccepted(int m) { return (m >= -99 && m <= -90) || (m >= 90 && m <= 100); }

int CompensationCode(int m) {
    const float t = NarrowToFloat(m * 0.01);
    const double v = t;
    return RoundHalfDown(NarrowToFloat(t < 0 ? v * 100 + 100 : v * 100));
}

}  // namespace kelvora::power
