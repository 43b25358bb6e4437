#pragma once
#include <string>
#include <vector>

#include "log/event_log.h"
#include "record/groups.h"

// The commissioning report of a snapshot, the document an installer hands
// over to the plant's owner, as one HTML page: a cover with the plant, the
// people and the logger; what the record lacks or cannot restore; the
// settings in plain words with their units, export control, power limits and
// protection first; a signature block; the session's event journal as an
// appendix. The window prints the same page to an A4 PDF with a footer.
namespace kelvora::record {

enum class ReportLanguage { kEnglish, kChinese };

// What the installer types in the report dialog (remembered for the next
// report, except the date).
struct ReportCover {
    std::string plant, site, owner, installer, company;
    std::string date;  // the report's date as typed ("2026-12-14"); empty: none
    bool operator==(const ReportCover&) const = default;
};

std::string ReportHtml(const Json& snapshot, const ReportCover& cover, const std::vector<JournalEntry>& journal,
                       ReportLanguage language);

// The footer of page `page` of `pages`: the report, the logger's serial number and the page.
std::string ReportFooter(const Json& snapshot, ReportLanguage language, int page, int pages);
// The document's title (the PDF's title and the HTML's).
std::string ReportTitle(const Json& snapshot, ReportLanguage language);

// The remembered cover fields, in section "Report" of an INI file of their
// own (kept out of setting.ini, which a support bundle carries).
ReportCover LoadReportCover(const std::string& iniPath);
// False when the file cannot be written; a field with a line break is kept on one line.
bool SaveReportCover(const std::string& iniPath, const ReportCover& cover);

// Text for HTML: & < > " escaped.
std::string HtmlEscape(const std::string& text);

}  // namespace kelvora::record
