#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/monitor/Monitor.h"
#include "pages/monitor/monitor_csv.h"

namespace kelvora {

// The live monitor's place in the navigation: a page whose frame the window
// fills with the chart (ui/monitor). The page owns the sampler: it polls
// while the page is shown and stops when it is hidden or destroyed, and it
// marks on the time axis every Set the event log records.
class MonitorPage : public Page {
public:
    static constexpr int kTemplateId = 400;
    static constexpr ControlId kFrame = 100;
    static constexpr int kWidthDlu = 352, kHeightDlu = 261;

    // `clock` for tests; the sampler reads the session of the context.
    explicit MonitorPage(PageContext& context, monitor::Clock clock = monitor::SystemClockMs);
    ~MonitorPage() override;

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnShowWindow(bool show) override;

    // Null without a session.
    monitor::Monitor* Sampler() const { return sampler_.get(); }
    // A series' name and a source's heading in the current language.
    std::string SeriesName(const monitor::SeriesDef& series) const;
    std::string SourceName(monitor::Source source) const;
    // A text of the page's own keys (the window's labels and messages).
    std::string Label(const std::string& key) const { return Text(key); }
    bool Chinese() const { return LanguageIsChinese(); }
    // The recording of `series` as CSV, headings in the current language.
    std::string Csv(const std::vector<const monitor::SeriesDef*>& series) const;
    // The chart's view relabels itself after the page's ApplyLanguage.
    void SetLanguageListener(std::function<void()> listener) { languageListener_ = std::move(listener); }

private:
    monitor::Clock clock_;
    std::unique_ptr<monitor::Monitor> sampler_;
    int observer_ = 0;
    std::function<void()> languageListener_;
};

}  // namespace kelvora
