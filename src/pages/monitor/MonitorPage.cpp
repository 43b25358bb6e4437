/*
 * Hosts the live monitor page. It owns a sampler when the context has a session, starts it when
 * the page is shown and stops it when the page is hidden. It feeds the sampler the app's event log
 * for Set markers and exports the recording as CSV, with headings in the current language.
 */
#include "pages/monitor/MonitorPage.h"

#include "app/AppContext.h"
#include "i18n/language.h"

namespace kelvora {

using namespace monitor;

MonitorPage::MonitorPage(PageContext& context, Clock clock) : Page(context, kTemplateId), clock_(std::move(clock)) {
    // Without a session there is no sampler, and every method here that uses the sampler checks
    // for null.
    if (context.session) sampler_ = std::make_unique<Monitor>(*context.session, clock_);
}

MonitorPage::~MonitorPage() {
    // The observer is removed first, so no event reaches the sampler through this page while the
    // page is being torn down.
    if (observer_ && Context().app) Context().app->RemoveEventObserver(observer_);
    if (sampler_) sampler_->Stop();
}

PageLayout MonitorPage::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = kWidthDlu;
    l.heightDlu = kHeightDlu;
    l.absolute = true;
    l.Add(GroupBox(kFrame, "Monitor")).At(0, 0, kWidthDlu, kHeightDlu);
    return l;
}

void MonitorPage::OnInitDialog() {
    ApplyLanguage();
    // Sets made on any page, also while this one is hidden.
    if (sampler_ && Context().app)
        observer_ = Context().app->AddEventObserver(
            [this](const std::string& english, const std::string& chinese) { sampler_->MarkEvent(english, chinese); });
}

void MonitorPage::ApplyLanguage() {
    View().SetText(kFrame, Text("IDC_MONITOR_TITLE"));
    if (languageListener_) languageListener_();
}

void MonitorPage::OnShowWindow(bool show) {
    if (!sampler_) return;
    if (show)
        sampler_->Start();
    else
        sampler_->Stop();
}

std::string MonitorPage::SeriesName(const SeriesDef& series) const {
    // A missing key, or a key with no translation, falls back to the series' fixed name.
    if (!series.nameKey) return series.name;
    const std::string text = Text(series.nameKey);
    return text == i18n::kNotFound ? std::string(series.name) : WithoutColon(text);
}

std::string MonitorPage::SourceName(Source source) const { return WithoutColon(Text(SourceNameKey(source))); }

std::string MonitorPage::Csv(const std::vector<const SeriesDef*>& series) const {
    std::vector<CsvColumn> columns;
    for (const SeriesDef* s : series) columns.push_back({s, SeriesName(*s)});
    CsvTexts texts{Text("IDC_MONITOR_TIME"), Text("IDC_MONITOR_EVENT"), Text("IDC_MONITOR_GAP"), LanguageIsChinese(),
                   Text("IDC_MONITOR_STOPPED")};
    // Without a sampler, an empty recording is written.
    const Recording recording = sampler_ ? sampler_->Snapshot() : Recording{};
    return WriteCsv(recording, columns, texts, [](int64_t ms) { return IsoTime(ms, LocalOffsetMinutes(ms)); });
}

}  // namespace kelvora
