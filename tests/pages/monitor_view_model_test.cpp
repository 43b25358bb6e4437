// What both windows draw of the monitor's recording: the legend, the time
// range and its ticks, one axis per unit on round values, the lines broken at
// gaps, the markers, and the read-out under the mouse.
#include "pages/monitor/monitor_view_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace kelvora {
namespace {

using namespace monitor;

MonitorTexts Texts(bool chinese = false) {
    MonitorTexts t;
    t.label = [](const std::string& key) {
        if (key == "IDC_MONITOR_SECONDS") return std::string("%1 s");
        if (key == "IDC_MONITOR_MINUTES") return std::string("%1 min");
        if (key == "IDC_MONITOR_HOURS") return std::string("%1 h");
        return key;
    };
    t.seriesName = [](const SeriesDef& s) { return std::string(s.name); };
    t.sourceName = [](Source s) { return "source " + std::to_string(static_cast<int>(s)); };
    t.chinese = chinese;
    return t;
}

// Real-time samples every 3 s from t0 where `meter` (kW, index 9) and the
// total power factor (meter source, index 21) have values; a gap in between.
constexpr int64_t kT0 = 1'765'000'000'000;
Record RealTime(int64_t t, double meterPower) {
    std::vector<double> v(SeriesOf(Source::kRealTime).size(), 1.0);
    v[9] = meterPower;
    return Record{Record::Kind::kSample, t, Source::kRealTime, v};
}
Record Meter(int64_t t, double factor) {
    std::vector<double> v(SeriesOf(Source::kMeter).size(), 0.0);
    v[21] = factor;
    return Record{Record::Kind::kSample, t, Source::kMeter, v};
}
Record Gap(int64_t t) { return Record{Record::Kind::kGap, t, Source::kRealTime, {}, Record::Cause::kStopped}; }

TEST(MonitorViewModelTest, NiceAxesCoverTheValuesWithAMarginOnRoundTicks) {
    struct Case {
        double low, high;
        int ticks;
        double axisLow, axisHigh;
        int decimals;
    };
    const Case cases[] = {
        {0.0, 10.0, 5, -5, 15, 0},            // 8 % margin, steps of 5
        {1.5, 1.5, 5, 0.5, 2.5, 1},           // one value: at least 1 either side, steps of 0.5
        {0.91, 0.99, 5, 0.9, 1.0, 2},         // power factors: steps of 0.05 (2 decimals)
        {-250.0, 4100.0, 6, -2000, 6000, 0},  // steps of 2000
        {NAN, NAN, 5, -0.5, 1.5, 1},          // nothing plotted: 0 to 1 with its margin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        const ValueAxis axis = NiceAxis(c.low, c.high, c.ticks);
        EXPECT_NEAR(axis.low, c.axisLow, 1e-9);
        EXPECT_NEAR(axis.high, c.axisHigh, 1e-9);
        EXPECT_EQ(axis.decimals, c.decimals);
        ASSERT_GE(axis.ticks.size(), 3u);
        ASSERT_EQ(axis.labels.size(), axis.ticks.size());
        EXPECT_NEAR(axis.ticks.front(), axis.low, 1e-9);
        EXPECT_NEAR(axis.ticks.back(), axis.high, 1e-9);
        const double step = axis.ticks[1] - axis.ticks[0];
        for (size_t k = 1; k < axis.ticks.size(); ++k) EXPECT_NEAR(axis.ticks[k] - axis.ticks[k - 1], step, 1e-9);
        if (std::isfinite(c.low)) {
            EXPECT_LT(axis.low, c.low);
            EXPECT_GT(axis.high, c.high);
        }
        for (const std::string& label : axis.labels) EXPECT_NE(label, "-0") << "no negative zero";
    }
    EXPECT_EQ(NiceAxis(0.91, 0.99, 5).labels.front(), "0.90");
}

TEST(MonitorViewModelTest, TheRangeEndsNowOrAtTheNewestRecordAndTicksSitOnRoundClockTimes) {
    Recording rec;
    rec.records = {RealTime(kT0, 1), RealTime(kT0 + 3000, 2)};
    EXPECT_EQ(VisibleRange(rec, 60'000, kT0 + 10'000), (TimeRange{kT0 - 50'000, kT0 + 10'000}));
    rec.markers.push_back(Marker{kT0 + 20'000, "Set A", "", true});
    EXPECT_EQ(VisibleRange(rec, 60'000, kT0 + 10'000), (TimeRange{kT0 - 40'000, kT0 + 20'000}));

    struct Case {
        int64_t spanMs;
        int most;
        int64_t stepMs;
        size_t labelLength;
    };
    const Case cases[] = {
        {5 * 60'000, 6, 60'000, 8},           // five minutes: a tick a minute, with seconds
        {15 * 60'000, 6, 5 * 60'000, 8},      // a quarter of an hour: every five minutes
        {24 * 3600'000, 6, 6 * 3600'000, 5},  // a day: every six hours, no seconds
        {60'000, 3, 30'000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spanMs);
        const TimeRange range{kT0 + 1234, kT0 + 1234 + c.spanMs};
        const std::vector<TimeTick> ticks = TimeTicks(range, c.most);
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_LE(ticks.size(), static_cast<size_t>(c.most));
        for (size_t k = 0; k < ticks.size(); ++k) {
            EXPECT_GE(ticks[k].ms, range.startMs);
            EXPECT_LE(ticks[k].ms, range.endMs);
            if (k) {
                EXPECT_EQ(ticks[k].ms - ticks[k - 1].ms, c.stepMs);
            }
            EXPECT_EQ(ticks[k].label, ClockText(ticks[k].ms, c.labelLength == 8));
            EXPECT_EQ(ticks[k].label.size(), c.labelLength);
        }
        // Round on the local clock: whole seconds, and whole minutes from a minute's step.
        const std::string& first = ticks.front().label;
        if (c.stepMs >= 60'000 && c.labelLength == 8) {
            EXPECT_EQ(first.substr(6), "00") << first;
        }
        EXPECT_GT(ticks.front().ms - range.startMs, -1);
        EXPECT_LE(ticks.front().ms - range.startMs, c.stepMs);
    }
}

TEST(MonitorViewModelTest, LegendTicksDecideThePlottedSeriesAndTheSourcesPolled) {
    MonitorViewModel model;
    std::vector<std::string> ids;
    for (const SeriesDef* s : model.Plotted()) ids.push_back(s->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"rt.meter", "rt.inverters", "rt.load"}));
    EXPECT_EQ(model.Polled(), (std::array<bool, kSourceCount>{true, false, false}));
    EXPECT_TRUE(model.SetTicked("env.2", true));
    EXPECT_FALSE(model.SetTicked("no.such", true));
    EXPECT_EQ(model.Polled(), (std::array<bool, kSourceCount>{true, false, true}));

    const std::vector<LegendRow> rows = model.Legend(Texts());
    ASSERT_EQ(rows.size(), AllSeries().size() + kSourceCount);
    EXPECT_EQ(rows[0].series, nullptr);
    EXPECT_EQ(rows[0].text, "source 0");
    std::set<std::tuple<int, int, int>> colours;
    size_t ticked = 0;
    for (const LegendRow& row : rows) {
        if (!row.series) continue;
        colours.insert({row.colour.red, row.colour.green, row.colour.blue});
        ticked += row.ticked ? 1 : 0;
        if (std::string(row.series->id) == "rt.meter") {
            EXPECT_EQ(row.text, "Meter Power (kW)");
        }
        if (std::string(row.series->id) == "meter.21") {
            EXPECT_EQ(row.text, "Total Power Factor");
        }
    }
    EXPECT_EQ(ticked, 4u);
    EXPECT_EQ(colours.size(), AllSeries().size()) << "every series its own colour";
    EXPECT_NE(MarkerColour(true), MarkerColour(false));

    EXPECT_EQ(PeriodChoiceTexts(Texts())[2], "3 s");
    EXPECT_EQ(WindowChoiceTexts(Texts())[1], "15 min");
    EXPECT_EQ(WindowChoiceTexts(Texts())[7], "24 h");
    EXPECT_EQ(PeriodChoiceOf(kDefaultPeriodMs), 2);
    EXPECT_EQ(WindowChoiceOf(kDefaultWindowMs), 1);
    EXPECT_EQ(PeriodChoiceOf(4000), -1);
}

// Two series of two units across a gap, and a Set marker: an axis each (left,
// then right), two lines each, the marker in the range; the read-out names
// the sample under the mouse or the marker's whole text.
TEST(MonitorViewModelTest, LayoutGivesAnAxisPerUnitLinesBrokenAtGapsAndTheReadOut) {
    Recording rec;
    for (int k = 0; k < 10; ++k) {
        const int64_t t = kT0 + k * 3000 + (k >= 5 ? 120'000 : 0);
        if (k == 5) rec.records.push_back(Gap(t - 60'000));
        rec.records.push_back(k % 2 ? Meter(t, 0.9 + k * 0.01) : RealTime(t, 10 + k));
    }
    rec.markers.push_back(Marker{kT0 + 60'000, "Set Active Power Successfully!", "设置有功功率成功!", true});
    rec.markers.push_back(Marker{kT0 - 3'600'000, "Set long ago", "", true});  // outside the window
    MonitorViewModel model;
    model.SetTicked("rt.inverters", false);
    model.SetTicked("rt.load", false);
    model.SetTicked("meter.21", true);
    const int64_t now = kT0 + 200'000;
    const Chart chart = model.Layout(rec, 5 * 60'000, 3000, now, Texts());

    EXPECT_EQ(chart.range, (TimeRange{now - 5 * 60'000, now}));
    EXPECT_FALSE(chart.timeTicks.empty());
    ASSERT_EQ(chart.axes.size(), 2u);
    EXPECT_EQ(chart.axes[0].title, "kW");
    EXPECT_TRUE(chart.axes[0].left);
    EXPECT_EQ(chart.axes[1].title, "cos \u03c6");
    EXPECT_FALSE(chart.axes[1].left);
    EXPECT_LT(chart.axes[0].low, 10);
    EXPECT_GT(chart.axes[0].high, 18);
    EXPECT_LT(chart.axes[1].low, 0.91);
    EXPECT_GT(chart.axes[1].high, 0.99);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].label, "Meter Power (kW)");
    EXPECT_EQ(chart.series[1].axis, 1u);
    for (const SeriesPlot& plot : chart.series) {
        SCOPED_TRACE(plot.label);
        ASSERT_EQ(plot.lines.size(), 2u);
        EXPECT_LT(plot.lines[0].back().timeMs, kT0 + 60'000);
        EXPECT_GT(plot.lines[1].front().timeMs, kT0 + 60'000);
    }
    ASSERT_EQ(chart.markers.size(), 1u);
    EXPECT_EQ(chart.markers[0].label, "Set Active Power Successfully!");
    EXPECT_EQ(model.Layout(rec, 5 * 60'000, 3000, now, Texts(true)).markers[0].label, "设置有功功率成功!");

    // The read-out: a sample's pixel, the marker's line, nothing.
    const PlotArea area{50, 10, 650, 310};
    const PlotPoint sample = chart.series[0].lines[1][1];
    const double x = area.X(chart.range, sample.timeMs), y = area.Y(chart.axes[0], sample.value);
    EXPECT_EQ(ReadOutAt(chart, area, x + 1, y - 2), ClockText(sample.timeMs) + "  Meter Power: 18.000 kW");
    EXPECT_EQ(PointText(chart.series[1], PlotPoint{kT0, 0.95}), ClockText(kT0) + "  Total Power Factor: 0.950");
    const double markerX = area.X(chart.range, kT0 + 60'000);
    EXPECT_EQ(ReadOutAt(chart, area, markerX + 2, 300), ClockText(kT0 + 60'000) + "  Set Active Power Successfully!");
    EXPECT_EQ(ReadOutAt(chart, area, markerX + 20, 300), "");
    // The time under a pixel and back.
    EXPECT_NEAR(static_cast<double>(area.TimeAt(chart.range, x)), static_cast<double>(sample.timeMs), 1.0);
}

}  // namespace
}  // namespace kelvora
