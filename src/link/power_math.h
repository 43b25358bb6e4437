#pragma once
#include <cstdint>
#include <string>

// Numeric rules of the logger's power control: how typed texts become the
// bytes of functions 0x44 to 0x46, and how 0x46 codes read back. Pure
// functions, so any front end can use them.
namespace kelvora::power {

// Nearest integer of a single-precision value, exact halves going down
// (94.5 -> 94, -94.5 -> -95). Values beyond the int range, infinities and
// NaN saturate (NaN to INT_MIN) so that a range check refuses them.
int RoundHalfDown(float x);

// Text to number as the page reads its edits: leading blanks, an optional
// sign and the leading digits; no digits gives 0. Independent of the
// process locale. Integers saturate at the int range.
int TextToInt(const std::string& text);
// The decimal value of the text (double precision, narrowed by the caller).
double TextToDouble(const std::string& text);
float TextToFloat(const std::string& text);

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

// A 0x46 response code back to a factor: b/100 for b >= 50, (b-100)/100 below.
double PowerFactorFromCode(uint8_t code);

}  // namespace kelvora::power
