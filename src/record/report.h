#pragma once
#include <string>
#include <vector>

#include "log/event_log.h"
#include "record/groups.h"

// The commissioning report of a snapshot as one HTML page: plant and logger,
// network, export limitation and power settings, the inverter table, the
// meter mapping and the session's events. The window prints the same page
// to PDF.
namespace kelvora::record {

enum class ReportLanguage { kEnglish, kChinese };

std::string ReportHtml(const Json& snapshot, const std::vector<EventEntry>& events, ReportLanguage language);

// Text for HTML: & < > " escaped.
std::string HtmlEscape(const std::string& text);

}  // namespace kelvora::record
