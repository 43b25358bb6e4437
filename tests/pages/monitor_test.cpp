// The live monitor: what it records against a simulator whose readings move,
// how it shares the link, the gap a lost link leaves, the CSV it writes and
// the page that starts and stops it.
#include "pages/monitor/Monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "link/requests_environment.h"
#include "link/requests_meter.h"
#include "pages/monitor/MonitorPage.h"
#include "pages/monitor/monitor_csv.h"
#include "pages/monitor/monitor_plot.h"
#include "sim/live_values.h"
#include "support/PageFixture.h"
#include "support/fast_link.h"

namespace kelvora {
namespace {

using namespace monitor;
using Kind = Record::Kind;

// The request codes by which the tests pick exchanges out of the simulator's request log: three
// for the monitor's sources, one for the session's keep-alive polls. Here they only filter that
// log and aim an injected fault.
constexpr uint8_t kRealTimeCode = 0x0B, kMeterCode = 0xBB, kEnvironmentCode = 0x49, kKeepAlive = 0x09;

// A clock both the simulator and the monitor read: time moves only when the test says.
struct StepClock {
    // The clock starts at a fixed time well past the epoch, so later additions never make it
    // negative. It is atomic because the test thread writes it while the simulator and a running
    // monitor worker read it.
    std::atomic<int64_t> now{1'765'000'000'000};
    Clock AsClock() {
        // The lambda captures this, so the StepClock must outlive the simulator and every monitor
        // holding the returned Clock. In MonitorTest it is declared before link and monitor, so it
        // is built first and destroyed last.
        return [this] { return now.load(); };
    }
};

// What the monitor should have recorded for a source at `ms`, from the
// simulator's model: its texts' scale, unrounded.
std::vector<double> Expected(sim::LoggerSimulator& logger, Source source, int64_t ms) {
    std::vector<double> out;
    switch (source) {
        // The raw integers scale in groups: the first three by 10, the next three by 100 and the
        // next five by 1000. That gives one, two and three decimals.
        case Source::kRealTime: {
            const auto r = sim::LiveRealTime(logger.Core().realTime, ms);
            for (int i = 0; i < 3; ++i) out.push_back(r[i] / 10.0);
            for (int i = 3; i < 6; ++i) out.push_back(r[i] / 100.0);
            for (int i = 6; i < 11; ++i) out.push_back(r[i] / 1000.0);
            // The twelfth value is derived rather than read. For example, r[9]=1500 and r[10]=2300
            // give 0.8. With r[10]=1000 the max clamps the result to 0 instead of -0.5.
            out.push_back(std::max(0, r[10] - r[9]) / 1000.0);
            break;
        }
        case Source::kMeter:
            // Meter readings come from the simulator already in their units, so they are only
            // widened from float to double.
            for (float v : sim::LiveMeterValues(logger.State<sim::MeterState>(), ms)) out.push_back(v);
            break;
        case Source::kEnvironment: {
            constexpr double kScale[] = {0.1, 1, 0.1, 0.1, 0.1, 0.001};
            // Each raw sensor value is multiplied by its own factor, so a raw 265 at index 2
            // becomes 26.5. A sensor reporting kNoValue becomes NaN, which the comparison checks
            // with isnan.
            const auto raw = sim::LiveEnvironment(logger.State<sim::EnvironmentState>().raw, ms);
            for (int k = 0; k < 6; ++k)
                out.push_back(raw[k] == sim::EnvironmentState::kNoValue ? NAN : raw[k] * kScale[k]);
            break;
        }
    }
    return out;
}

// The session's start-up reads the real-time data once, last: the requests
// counted are the monitor's from then on.
void SkipStartUp(test::SimSession& link) {
    // WaitUntil polls until the start-up's real-time request appears; clearing afterwards zeroes
    // every count. Any monitor-code request made by start-up after this point would be counted as
    // the monitor's.
    ASSERT_TRUE(test::WaitUntil([&] { return !link.RequestsOf(kRealTimeCode).empty(); }));
    link.sim.ClearRequests();
}

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator takes the test clock before connecting. Every reading it serves then
        // follows the same time the monitor stamps, and Expected recomputes values from that
        // stamp.
        link.sim.SetLiveClock(clock.AsClock());
        ASSERT_TRUE(link.Connect());
        SkipStartUp(link);
    }
    // One period that got to the logger: the keep-alive may hold the link
    // for a moment, and then the period passes without a request.
    Monitor::Tick RunUntilNotBusy() {
        Monitor::Tick tick = Monitor::Tick::kBusy;
        // The assignment inside the predicate keeps the last non-busy result. If WaitUntil times
        // out, the EXPECT fails and kBusy is returned, which the callers' ASSERT_EQ then rejects.
        EXPECT_TRUE(test::WaitUntil([&] { return (tick = monitor.RunOnce()) != Monitor::Tick::kBusy; }));
        return tick;
    }
    size_t MonitorRequests() {
        // Only the three monitor codes are summed, so keep-alive polls sent in the background
        // never disturb a comparison.
        return link.RequestsOf(kRealTimeCode).size() + link.RequestsOf(kMeterCode).size() +
               link.RequestsOf(kEnvironmentCode).size();
    }
    std::vector<Kind> Kinds() {
        std::vector<Kind> kinds;
        for (const Record& r : monitor.Snapshot().records) kinds.push_back(r.kind);
        return kinds;
    }

    StepClock clock;
    test::SimSession link;
    // The monitor is built from link.session, so link must be declared above it: members
    // initialise in declaration order, not initialiser order.
    Monitor monitor{*link.session, clock.AsClock()};
};

TEST_F(MonitorTest, SamplesAreTheSimulatorsValuesAtTheirTimesAndTheSourcesTakeTurns) {
    const int64_t start = clock.now.load();
    for (int k = 0; k < 9; ++k) {
        // With k from 0 to 8, the samples fall 7919 ms apart. Each period polls the next source in
        // turn.
        clock.now = start + k * 7'919;  // minutes apart in wave terms: every reading moves
        ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled) << k;
    }
    const Recording rec = monitor.Snapshot();
    ASSERT_EQ(rec.records.size(), 9u);
    for (size_t k = 0; k < rec.records.size(); ++k) {
        const Record& r = rec.records[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(r.kind, Kind::kSample);
        EXPECT_EQ(r.timeMs, start + static_cast<int64_t>(k) * 7'919);
        // Record k should come from source k % 3: records 0, 3 and 6 are real-time, 1, 4 and 7
        // meter, 2, 5 and 8 environment. The cast relies on Source's enumerators being 0, 1 and 2
        // in that order.
        EXPECT_EQ(r.source, static_cast<Source>(k % 3));
        const auto series = SeriesOf(r.source);
        const std::vector<double> expected = Expected(link.sim, r.source, r.timeMs);
        // Both sizes are checked against the series list before the loop indexes all three vectors
        // by the same i.
        ASSERT_EQ(r.values.size(), series.size());
        ASSERT_EQ(expected.size(), series.size());
        for (size_t i = 0; i < series.size(); ++i) {
            if (std::isnan(expected[i])) {
                EXPECT_TRUE(std::isnan(r.values[i])) << series[i].id;
                continue;
            }
            // The logger's texts keep this many decimals.
            EXPECT_NEAR(r.values[i], expected[i], 0.5 * std::pow(10.0, -series[i].decimals) + 1e-9) << series[i].id;
        }
    }
    // The readings really move: the real-time samples differ in every current.
    for (int i = 3; i < 6; ++i) EXPECT_NE(rec.records[0].values[i], rec.records[3].values[i]) << i;
    // One exchange per period.
    EXPECT_EQ(link.RequestsOf(kRealTimeCode).size(), 3u);
    // Nine periods rotating over three sources make three requests of each code.
    EXPECT_EQ(link.RequestsOf(kMeterCode).size(), 3u);
    EXPECT_EQ(link.RequestsOf(kEnvironmentCode).size(), 3u);
    // Each meter and environment poll carries only its get-values sub-command as payload.
    for (const auto& r : link.RequestsOf(kMeterCode)) EXPECT_EQ(r.payload, Bytes{meter::kGetValues});
    for (const auto& r : link.RequestsOf(kEnvironmentCode)) EXPECT_EQ(r.payload, Bytes{environment::kGetValues});
}

TEST_F(MonitorTest, OnlyThePlottedSourcesArePolled) {
    // The flags follow the Source order: real-time, meter, environment. Only the environment is
    // polled here, so every period asks for it.
    monitor.SetSources({false, false, true});
    for (int k = 0; k < 3; ++k) ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    EXPECT_EQ(link.RequestsOf(kEnvironmentCode).size(), 3u);
    EXPECT_EQ(link.RequestsOf(kRealTimeCode).size() + link.RequestsOf(kMeterCode).size(), 0u);
    monitor.SetSources({false, false, false});
    // With no source selected, a period returns kIdle and sends nothing, so the environment count
    // stays at three.
    EXPECT_EQ(monitor.RunOnce(), Monitor::Tick::kIdle);
    EXPECT_EQ(link.RequestsOf(kEnvironmentCode).size(), 3u);
}

TEST_F(MonitorTest, APeriodPassesWithoutARequestWhileAnotherExchangeHoldsTheLink) {
    // Cleared again so only requests made while the lock is held, or after it, are counted.
    link.sim.ClearRequests();
    {
        // Holding the session's transaction lock on the test thread makes the link look taken to
        // the monitor.
        LockGuard held(link.session->TransactionLock());  // as a page's exchange would
        Monitor::Tick tick{};
        std::thread other([&] { tick = monitor.RunOnce(); });
        // The join completes while the guard still holds the lock. RunOnce therefore returned
        // kBusy without waiting for the lock.
        other.join();
        EXPECT_EQ(tick, Monitor::Tick::kBusy);
    }
    EXPECT_EQ(MonitorRequests(), 0u);
    EXPECT_TRUE(monitor.Snapshot().records.empty());
    // The busy period kept its source's turn: the first sample is still the real-time data's.
    EXPECT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    ASSERT_EQ(monitor.Snapshot().records.size(), 1u);
    EXPECT_EQ(monitor.Snapshot().records[0].source, Source::kRealTime);
}

TEST_F(MonitorTest, ALostLinkLeavesOneGapAndSamplingResumesOnTheNewLink) {
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    // The logger drops the link on the monitor's next request.
    monitor.SetSources({true, false, false});
    link.sim.InjectFault(kRealTimeCode, sim::Fault::Close(1));
    clock.now += 3000;
    const int64_t lostAt = clock.now.load();
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kFailed);

    // While the logger is away nothing is sent and no second gap appears.
    link.sim.Stop();
    ASSERT_TRUE(test::WaitUntil([&] { return link.session->GetConnectionState() != kConnected; }));
    link.sim.ClearRequests();
    for (int k = 0; k < 3; ++k) {
        clock.now += 3000;
        // A kLinkDown period sends nothing and adds no record, so only the one gap from the
        // failure remains.
        EXPECT_EQ(monitor.RunOnce(), Monitor::Tick::kLinkDown);
    }
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kSample, Kind::kGap}));

    // The simulator restarts on the session's port so the session can reconnect; a return of 0
    // means it started.
    ASSERT_EQ(link.sim.Start(static_cast<uint16_t>(link.session->Port())), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return link.session->GetConnectionState() == kConnected; }));
    // Reconnecting repeats the start-up real-time read, which must be skipped before the monitor's
    // requests are counted.
    SkipStartUp(link);
    clock.now += 3000;
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kSample, Kind::kGap, Kind::kSample}));
    EXPECT_EQ(monitor.Snapshot().records[1].timeMs, lostAt);
    // One real-time request: the sample taken after the new link came up.
    EXPECT_EQ(link.RequestsOf(kRealTimeCode).size(), 1u);
}

TEST_F(MonitorTest, ALinkLostAndFoundBetweenTwoPeriodsIsAGapToo) {
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    // Recorded before the reset. The wait below requires a higher generation, so a connected state
    // left over from before the reset cannot satisfy it.
    const int attemptsBefore = static_cast<int>(link.session->LinkGeneration());
    link.session->ResetConnection();
    ASSERT_TRUE(test::WaitUntil([&] {
        return link.session->GetConnectionState() == kConnected &&
               static_cast<int>(link.session->LinkGeneration()) > attemptsBefore;
    }));
    clock.now += 3000;
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    // The monitor never saw the link down. It still records a gap before the next sample because
    // the session's link generation changed between its periods.
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kSample, Kind::kGap, Kind::kSample}));
}

TEST_F(MonitorTest, TheWorkerPollsUntilStoppedAndThenSendsNothing) {
    // A 2 ms period lets the worker reach six samples quickly.
    monitor.SetPeriodMs(2);
    monitor.Start();
    EXPECT_TRUE(monitor.Running());
    ASSERT_TRUE(test::WaitUntil([&] { return monitor.Count(Monitor::Tick::kSampled) >= 6; }));
    monitor.Stop();
    EXPECT_FALSE(monitor.Running());
    const size_t sent = MonitorRequests();
    // Each period made at most one exchange.
    EXPECT_EQ(sent, monitor.Count(Monitor::Tick::kSampled) + monitor.Count(Monitor::Tick::kFailed));
    // Several keep-alive polls later the monitor has sent nothing more.
    const size_t polls = link.RequestsOf(kKeepAlive).size();
    // Three more keep-alive polls give a worker that had kept running time to send. The count
    // after that must not have grown.
    ASSERT_TRUE(test::WaitUntil([&] { return link.RequestsOf(kKeepAlive).size() >= polls + 3; }));
    EXPECT_EQ(MonitorRequests(), sent);
}

// Hidden (or the window minimised), the monitor knows nothing until it
// samples again: its lines break there, and the CSV says why.
TEST_F(MonitorTest, StoppingAfterSamplesLeavesOneGapOfItsOwnCause) {
    monitor.SetPeriodMs(2);
    monitor.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return monitor.Count(Monitor::Tick::kSampled) >= 2; }));
    monitor.Stop();
    // A second Stop on a stopped monitor must not add another gap record.
    monitor.Stop();  // a second stop adds nothing
    const Recording rec = monitor.Snapshot();
    ASSERT_FALSE(rec.records.empty());
    EXPECT_EQ(rec.records.back().kind, Kind::kGap);
    EXPECT_EQ(rec.records.back().cause, Record::Cause::kStopped);
    EXPECT_EQ(
        std::count_if(rec.records.begin(), rec.records.end(), [](const Record& r) { return r.kind == Kind::kGap; }), 1);
    // With no columns, the gap row still ends with its cause text in the event cell, followed by
    // CRLF.
    const std::string csv = WriteCsv(rec, {}, CsvTexts{}, [](int64_t ms) { return IsoTime(ms, 0); });
    EXPECT_NE(csv.find(",Monitor stopped\r\n"), std::string::npos) << csv;

    // Started again: the samples go on after the gap, and a stop with
    // nothing sampled since leaves no second one.
    clock.now += 60'000;
    // RunOnce works without the worker running; the new sample is appended after the stopped gap.
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    EXPECT_EQ(monitor.Snapshot().records.back().kind, Kind::kSample);
    // A second monitor on the same session whose first period samples nothing. Stop then has no
    // sample to close and records no gap.
    Monitor idle{*link.session, clock.AsClock()};
    idle.SetSources({false, false, false});  // its first period, run at once, samples nothing
    idle.Start();
    idle.Stop();
    EXPECT_TRUE(idle.Snapshot().records.empty());
}

TEST_F(MonitorTest, TheWindowDropsOlderRecordsAndMarkers) {
    // Samples fall at 0, 6 and 12 s after the marker. At the end, the first sample and the marker
    // are 12 s old, outside the 10 s window, while the 6 s-old sample stays.
    monitor.SetWindowMs(10'000);
    monitor.AddMarker({clock.now.load(), "Set Active Power Successfully!", "设置有功功率成功!", true});
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    clock.now += 6'000;
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    clock.now += 6'000;  // the first sample and the marker are 12 s old now
    ASSERT_EQ(RunUntilNotBusy(), Monitor::Tick::kSampled);
    const Recording rec = monitor.Snapshot();
    ASSERT_EQ(rec.records.size(), 2u);
    // The surviving first record is the middle sample.
    EXPECT_EQ(rec.records[0].timeMs, clock.now.load() - 6'000);
    EXPECT_TRUE(rec.markers.empty());
}

TEST(MonitorEvents, OnlySetOutcomesAreMarked) {
    const struct {
        const char* english;
        bool marked;
        bool success;
    } cases[] = {
        {"Set Active Power Successfully!", true, true},
        {"Set Active Power unsuccessfully!", true, false},
        {"Set  Meter Wiring Method Unsuccessfully!", true, false},
        {"Set Successfully!", true, true},
        {"Reset CSL Successfully!", false, false},
        {"Refresh Successfully!", false, false},
        {"Settings read", false, false},
    };
    // Matching is not a plain search for "Set". Reset and Refresh outcomes are left unmarked, as
    // is "Settings read", which is not an outcome at all. A doubled space after "Set" is still
    // marked.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSetEvent(c.english), c.marked) << c.english;
        TarnDataLog session;
        // A fresh monitor per case keeps markers from one case out of the next. Its fixed clock
        // puts every marker at 42 ms.
        Monitor m(session, [] { return int64_t{42}; });
        m.MarkEvent(c.english, "zh");
        const Recording rec = m.Snapshot();
        ASSERT_EQ(rec.markers.size(), c.marked ? 1u : 0u) << c.english;
        if (c.marked) {
            EXPECT_EQ(rec.markers[0].timeMs, 42);
            EXPECT_EQ(rec.markers[0].success, c.success) << c.english;
            EXPECT_EQ(rec.markers[0].chinese, "zh");
        }
    }
}

// ---- CSV

std::vector<std::vector<std::string>> Table(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    // rfind with position 0 succeeds only if the text starts with the three-byte UTF-8 byte-order
    // mark.
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    // Assumes the mark is present; the EXPECT above has already reported it if not.
    std::string body = csv.substr(3);
    size_t at = 0;
    while (at < body.size()) {
        const size_t end = body.find("\r\n", at);
        // Every line, the last one included, must end in CRLF; a missing terminator ends the
        // parse.
        EXPECT_NE(end, std::string::npos) << "a line without CRLF";
        if (end == std::string::npos) break;
        std::vector<std::string> cells;
        // Cells split on every comma, with no handling of quotes. The quoted-cell check later
        // therefore searches the raw text instead of using Table.
        std::stringstream line(body.substr(at, end - at));
        std::string cell;
        while (std::getline(line, cell, ',')) cells.push_back(cell);
        // getline yields nothing for an empty last cell, so a line ending in a comma gets one more
        // empty cell. For example, "a,b," gives a, b and "".
        if (!body.empty() && body[end - 1] == ',') cells.push_back("");
        rows.push_back(cells);
        // Skips the two CRLF bytes to the next line.
        at = end + 2;
    }
    return rows;
}

// Returns nullptr for an unknown id; callers pass or dereference the result without checking it.
const SeriesDef* Find(const char* id) {
    for (const SeriesDef& s : AllSeries())
        if (std::string(s.id) == id) return &s;
    return nullptr;
}

TEST(MonitorCsv, OneRowPerSampleGapAndMarkerWithUnitsInTheHeader) {
    Recording rec;
    // Twelve real-time values, all zero except V1 and index 9. Index 9 feeds the rt.meter column,
    // which prints 1.5 as 1.500.
    std::vector<double> realTime(12, 0.0);
    realTime[0] = 230.1;
    realTime[9] = 1.5;
    rec.records.push_back({Kind::kSample, 1000, Source::kRealTime, realTime});
    std::vector<double> env(6, NAN);
    env[2] = 26.5;
    rec.records.push_back({Kind::kSample, 4000, Source::kEnvironment, env});
    // A gap with the default cause is written as the gap text, "Link lost" in the default texts.
    rec.records.push_back({Kind::kGap, 7000, Source::kRealTime, {}});
    rec.markers.push_back({4000, "Set Active Power Successfully!", "设置有功功率成功!", true});
    const std::vector<CsvColumn> columns = {
        {Find("rt.V1"), "V1"},
        {Find("rt.meter"), "Meter Power"},
        {Find("env.2"), "Ambient Temp."},
        {Find("env.1"), "Wind Direction"},
        {Find("meter.21"), "Total Power Factor"},
    };
    const auto time = [](int64_t ms) { return IsoTime(ms, 0); };
    const auto rows = Table(WriteCsv(rec, columns, CsvTexts{}, time));
    // One row per record and marker in time order; a marker at a sample's time follows that
    // sample. Cells of other sources and NaN values stay empty, and a series without a unit gets
    // no unit suffix.
    const std::vector<std::vector<std::string>> expected = {
        {"Time", "V1 (V)", "Meter Power (kW)", "Ambient Temp. (\u2103)", "Wind Direction (\u00b0)",
         "Total Power Factor", "Event"},
        {"1970-01-01T00:00:01+00:00", "230.1", "1.500", "", "", "", ""},
        {"1970-01-01T00:00:04+00:00", "", "", "26.5", "", "", ""},
        {"1970-01-01T00:00:04+00:00", "", "", "", "", "", "Set Active Power Successfully!"},
        {"1970-01-01T00:00:07+00:00", "", "", "", "", "", "Link lost"},
    };
    EXPECT_EQ(rows, expected);

    // In Chinese the marker's Chinese text; a text with a comma is quoted.
    CsvTexts chinese{"时间", "事件", "连接断开", true};
    const std::string zh = WriteCsv(rec, {{Find("rt.V1"), "电压, A"}}, chinese, time);
    // The header with a comma is quoted whole, unit included, while the headers without a comma
    // stay bare.
    EXPECT_NE(zh.find("时间,\"电压, A (V)\",事件\r\n"), std::string::npos) << zh;
    EXPECT_NE(zh.find(",设置有功功率成功!\r\n"), std::string::npos) << zh;
}

TEST(MonitorPlot, LinesBreakAtGapsMissingValuesAndUnsampledStretches) {
    const SeriesDef& v1 = *Find("rt.V1");
    auto sample = [](int64_t ms, double v) {
        // Every other value is 1.0, so only V1 varies between samples.
        std::vector<double> values(12, 1.0);
        values[0] = v;
        return Record{Kind::kSample, ms, Source::kRealTime, values};
    };
    const std::vector<double> env(6, 2.0);
    Recording rec;
    rec.records = {
        sample(0, 1),
        Record{Kind::kSample, 1000, Source::kEnvironment, env},  // another source: no break
        sample(3000, 2),
        Record{Kind::kGap, 4000, Source::kRealTime, {}},  // the link lost
        sample(9000, 3),
        sample(12000, 4),
        sample(15000, NAN),  // a value the logger did not have
        sample(18000, 5),
        sample(21000, 6),
        sample(321000, 7),  // five minutes without a sample (hidden before gaps were recorded, paused)
        Record{Kind::kGap, 322000, Source::kRealTime, {}, Record::Cause::kStopped},
        Record{Kind::kGap, 323000, Source::kRealTime, {}},
    };
    const std::vector<PlotLine> expected = {
        {{0, 1}, {3000, 2}}, {{9000, 3}, {12000, 4}}, {{18000, 5}, {21000, 6}}, {{321000, 7}}};
    EXPECT_EQ(SeriesLines(rec, v1, MaxStepMs(3000, 2)), expected);
    // Without a limit on the spacing only the gaps and missing values break.
    EXPECT_EQ(SeriesLines(rec, v1, 0).size(), 3u);
    EXPECT_EQ(MaxStepMs(3000, 2), 19'000);
    EXPECT_TRUE(SeriesLines(Recording{}, v1, 1000).empty());
}

TEST(MonitorPlot, MarkersInTheWindowCarryTheirEventsText) {
    Recording rec;
    rec.markers = {{5000, "Set Active Power Successfully!", "设置有功功率成功!", true},
                   {1000, "Set CT unsuccessfully!", "设置CT失败!", false},
                   {90000, "Set PT Successfully!", "设置PT成功!", true}};
    const auto time = +[](int64_t ms) { return std::to_string(ms / 1000) + "s"; };
    // The window 0 to 60 s keeps the markers at 1 s and 5 s and drops the one at 90 s. They come
    // out in time order, so the 1 s marker is first although it is listed second.
    const auto en = VisibleMarkers(rec, 0, 60000, false, time);
    ASSERT_EQ(en.size(), 2u);
    EXPECT_EQ(en[0].label, "Set CT unsuccessfully!");
    EXPECT_FALSE(en[0].success);
    // A tip is the time text, two spaces, then the label.
    EXPECT_EQ(en[1].tip, "5s  Set Active Power Successfully!");
    // The Chinese flag switches the label to the marker's Chinese text.
    EXPECT_EQ(VisibleMarkers(rec, 0, 60000, true, time)[1].label, "设置有功功率成功!");
    // The parts are joined by a middle dot, with an en dash between the start and end times.
    EXPECT_EQ(
        ExportTitle("Kelvora live monitor", "logger 2406HV0000001234", "2026-12-14 01:00:00", "2026-12-14 01:05:00"),
        "Kelvora live monitor \u00b7 logger 2406HV0000001234 \u00b7 2026-12-14 01:00:00 \u2013 2026-12-14 01:05:00");
}

TEST(MonitorCsv, TimesAreIso8601WithTheirOffset) {
    const struct {
        int64_t ms;
        int offset;
        const char* text;
    } cases[] = {
        {0, 0, "1970-01-01T00:00:00+00:00"},
        {1'765'656'907'999, 60, "2025-12-13T21:15:07+01:00"},
        {1'765'656'907'000, -330, "2025-12-13T14:45:07-05:30"},
        {-1, 0, "1969-12-31T23:59:59+00:00"},
    };
    // The offset is in minutes: 60 prints +01:00 and -330 prints -05:30. Milliseconds are dropped,
    // and -1 ms lands on the last second before the epoch, so seconds are floored rather than
    // truncated toward zero.
    for (const auto& c : cases) EXPECT_EQ(IsoTime(c.ms, c.offset), c.text) << c.ms;
}

TEST(MonitorSeries, EverySourceHasItsSeriesInTheOrderOfItsTexts) {
    EXPECT_EQ(SeriesOf(Source::kRealTime).size(), 12u);
    // The meter and environment series counts must equal the quantity and sensor counts their
    // requests return.
    EXPECT_EQ(SeriesOf(Source::kMeter).size(), static_cast<size_t>(meter::kQuantities));
    EXPECT_EQ(SeriesOf(Source::kEnvironment).size(), static_cast<size_t>(environment::kSensors));
    for (Source s : {Source::kRealTime, Source::kMeter, Source::kEnvironment}) {
        int index = 0;
        for (const SeriesDef& d : SeriesOf(s)) {
            EXPECT_EQ(d.source, s) << d.id;
            // Each series' index equals its position in its source's list, so it can index the
            // record's values directly.
            EXPECT_EQ(d.index, index++) << d.id;
        }
    }
    // Both the ASCII colon and the full-width one are stripped from the end; text without a colon
    // is unchanged.
    EXPECT_EQ(WithoutColon("Phase A Voltage:"), "Phase A Voltage");
    EXPECT_EQ(WithoutColon("风速\uff1a"), "风速");
    EXPECT_EQ(WithoutColon("V1"), "V1");
}

// ---- the page

class MonitorPageTest : public test::PageFixture<MonitorPage> {
protected:
    void SetUp() override {
        // The listed keys read back as "text of" plus the key, as the expectations show. Only
        // IDC_STATIC_A_V is given a real name.
        WriteLanguage({"IDC_MONITOR_TITLE", "IDC_MONITOR_TIME", "IDC_MONITOR_EVENT", "IDC_MONITOR_GAP"},
                      "IDC_STATIC_A_V=Phase A Voltage:\n");
        // Connecting and skipping start-up before the page opens leaves every later monitor-code
        // request to the page's monitor.
        ASSERT_TRUE(link.Connect());
        SkipStartUp(link);
        OpenPage();
    }
};

TEST_F(MonitorPageTest, PollsWhileShownAndStopsWhenHiddenOrClosed) {
    EXPECT_EQ(view->GetText(MonitorPage::kFrame), "text of IDC_MONITOR_TITLE");
    Monitor* sampler = page->Sampler();
    ASSERT_NE(sampler, nullptr);
    // Opening the page does not start sampling; showing it does.
    EXPECT_FALSE(sampler->Running());
    sampler->SetPeriodMs(2);
    page->ShowWindow(true);
    EXPECT_TRUE(sampler->Running());
    ASSERT_TRUE(test::WaitUntil([&] { return sampler->Count(Monitor::Tick::kSampled) >= 3; }));
    page->ShowWindow(false);
    EXPECT_FALSE(sampler->Running());

    page->ShowWindow(true);
    const uint64_t before = sampler->Count(Monitor::Tick::kSampled);
    ASSERT_TRUE(test::WaitUntil([&] { return sampler->Count(Monitor::Tick::kSampled) > before; }));
    // Closing the window destroys the page: the worker ends with it.
    page.reset();
    view.reset();
    link.sim.ClearRequests();
    const size_t polls = link.RequestsOf(kKeepAlive).size();
    ASSERT_TRUE(test::WaitUntil([&] { return link.RequestsOf(kKeepAlive).size() >= polls + 3; }));
    EXPECT_EQ(link.RequestsOf(kRealTimeCode).size() + link.RequestsOf(kMeterCode).size() +
                  link.RequestsOf(kEnvironmentCode).size(),
              0u);
    // Its event observer went with it.
    app.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
}

TEST_F(MonitorPageTest, SetsLoggedAnywhereBecomeMarkersEvenWhileHidden) {
    // Refresh is not a set outcome, so two of the three events become markers, and the page stays
    // hidden throughout.
    app.LogEvent("Refresh Successfully!", "刷新成功!");
    app.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
    app.LogEvent("Set PF OutPut unsuccessfully!", "设置PF输出失败!");
    const Recording rec = page->Sampler()->Snapshot();
    ASSERT_EQ(rec.markers.size(), 2u);
    EXPECT_EQ(rec.markers[0].english, "Set Active Power Successfully!");
    EXPECT_TRUE(rec.markers[0].success);
    EXPECT_FALSE(rec.markers[1].success);
    EXPECT_FALSE(page->Sampler()->Running());
}

TEST_F(MonitorPageTest, TheCsvUsesTheLanguagesNames) {
    // meter.0 takes its name from IDC_STATIC_A_V with the colon removed, while rt.V2 keeps its
    // built-in name.
    EXPECT_EQ(page->SeriesName(*Find("meter.0")), "Phase A Voltage");
    EXPECT_EQ(page->SeriesName(*Find("rt.V2")), "V2");
    // A key the language file lacks keeps the built-in name.
    EXPECT_EQ(page->SeriesName(*Find("env.4")), "Irradiance");
    app.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
    const auto rows = Table(page->Csv({Find("meter.0"), Find("env.4")}));
    // The header plus the marker's row; the page was never shown, so there are no samples.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"text of IDC_MONITOR_TIME", "Phase A Voltage (V)", "Irradiance (W/m2)",
                                                 "text of IDC_MONITOR_EVENT"}));
    EXPECT_EQ(rows[1].back(), "Set Active Power Successfully!");
}

}  // namespace
}  // namespace kelvora
