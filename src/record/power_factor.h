#pragma once

// The power settings page's power-factor rules: which typed factors the
// logger takes, and the bytes of functions 0x45 and 0x46 they become.
namespace kelvora::power {

// Nearest integer of a single-precision value, exact halves going down
// (94.5 -> 94, -94.5 -> -95). Values beyond the int range, infinities and
// NaN saturate (NaN to INT_MIN) so that a range check refuses them.
int RoundHalfDown(float x);

// Power-factor output (0x45): accepted when -0.99 <= p <= -0.8 or
// 0.8 <= p <= 1, the single-precision p compared as a double; so the float
// nearest -0.99, which lies just below it, is refused.
bool PfOutputAccepted(float p);
// The byte sent for an accepted p: p*100 for positive factors, p*100+100
// for negative ones (1..20), rounded half down after narrowing to float.
int PfOutputCode(float p);

// Compensation target (0x46 set): the factor as a whole percent m,
// RoundHalfDown of p*100 narrowed to float (0.895 gives 89).
int CompensationPercent(float p);
// -99 <= m <= -90 or 90 <= m <= 100.
bool CompensationPercentAccepted(int m);
// The byte sent for an accepted percent: m for m >= 90, m + 100 for m <= -90.
int CompensationCode(int m);

// A typed or decoded factor narrowed to single precision as the page keeps
// it; values beyond the float range become infinities.
float NarrowToFloat(double v);

}  // namespace kelvora::power
