#pragma once

namespace kelvora::test {

// True when this is the Windows build running under Wine (its ntdll exports
// wine_get_version), false on Windows itself and on Linux. A test of what
// Wine does not do as Windows or Linux does skips there, saying why; the
// Linux run covers it.
bool RunningUnderWine();

}  // namespace kelvora::test
