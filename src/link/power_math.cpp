#include "link/power_math.h"

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kelvora::power {

namespace {

int Saturate(double v) {
    if (std::isnan(v)) return INT_MIN;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// double to float as the hardware does it, without the undefined cast of
// values beyond the float range: those become infinities.
float Narrow(double v) {
    if (v > FLT_MAX) return HUGE_VALF;
    if (v < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(v);
}

}  // namespace

int RoundHalfDown(float x) {
    if (!std::isfinite(x)) return Saturate(x);
    // Floats are exact in double, so the two distances compare exactly.
    const double v = x;
    const double f = std::floor(v);
    const double c = std::ceil(v);
    return Saturate(std::fabs(v - f) <= std::fabs(v - c) ? f : c);
}

int TextToInt(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double TextToDouble(const std::string& text) {
    // Always the "C" decimal point, whatever locale the window toolkit set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

float TextToFloat(const std::string& text) { return Narrow(TextToDouble(text)); }

bool PfOutputAccepted(float p) {
    const double v = p;
    return (v >= -0.99 && v <= -0.8) || (v >= 0.8 && v <= 1.0);
}

int PfOutputCode(float p) {
    const double v = p;
    const float x = Narrow(p < 0 ? v * 100 + 100 : v * 100);
    return RoundHalfDown(x);
}

int CompensationPercent(float p) { return RoundHalfDown(Narrow(static_cast<double>(p) * 100)); }

bool CompensationPercentAccepted(int m) { return (m >= -99 && m <= -90) || (m >= 90 && m <= 100); }

int CompensationCode(int m) {
    const float t = Narrow(m * 0.01);
    const double v = t;
    return RoundHalfDown(Narrow(t < 0 ? v * 100 + 100 : v * 100));
}

double PowerFactorFromCode(uint8_t code) { return code >= 50 ? code / 100.0 : (code - 100) / 100.0; }

}  // namespace kelvora::power
