/*
 * Backs the link health view: it turns the session's counters into row texts, runs the
 * communication test and reports on it, and writes the support bundle. A window calls StartTest.
 * The worker's progress and result callbacks are posted through the UiDispatcher and reach
 * OnProgress and OnFinished only while self_ still holds the presenter. Each state change ends in
 * Tell, which calls the window's changed_ callback. Texts come from the application's language
 * table through Text, with placeholders filled by Fill, and each test result and bundle save is
 * also logged as an English and Chinese event pair.
 */
#include "pages/main/LinkHealthPresenter.h"

#include <cctype>

#include "app/AppContext.h"
#include "health/SupportBundle.h"
#include "health/local_time.h"
#include "i18n/language.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"
#include "log/diag_log.h"
#include "platform/ui_dispatcher.h"
#include "record/NumberReader.h"
#include "version.h"

namespace kelvora {

namespace {

// Label keys of the answer rows, in LinkOutcome order; CounterKey reads them from kAnswersFirst
// on.
constexpr const char* kOutcomeKeys[kLinkOutcomeCount] = {
    "IDC_LINK_OK",    "IDC_LINK_REFUSED",   "IDC_LINK_CHECKSUM", "IDC_LINK_MALFORMED",
    "IDC_LINK_STALE", "IDC_LINK_TIMED_OUT", "IDC_LINK_LOST",
};

// A missing round-trip time shows as "-", so a snapshot without times reads "- / - / - ms".
std::string Ms(const std::optional<double>& ms) { return ms ? FormatText("%.1f", *ms) : std::string("-"); }

// A label as a message names its field: without a colon at its end.
std::string FieldName(std::string label) {
    // The full-width and the ASCII colon are each checked in turn, so "Count：" and "Count:" both
    // become "Count"; blanks are trimmed afterwards.
    for (const std::string colon : {"：", ":"})
        if (label.size() >= colon.size() && label.compare(label.size() - colon.size(), colon.size(), colon) == 0)
            label.resize(label.size() - colon.size());
    return TrimBlanks(label);
}

std::optional<int64_t> InRange(const std::string& text, const NumberField& field) {
    const std::optional<int64_t> value = ReadWholeNumber(text);
    // The value is compared as a double against the field's bounds. Text that ReadWholeNumber
    // rejects gives nullopt, and so does "0" for the count field, whose minimum is 1.
    if (value && static_cast<double>(*value) >= field.min && static_cast<double>(*value) <= field.max) return value;
    return std::nullopt;
}

}  // namespace

const char* LinkHealthPresenter::CounterKey(int row) {
    switch (row) {
        case kConnectedSince:
            return "IDC_LINK_CONNECTED_SINCE";
        case kReconnects:
            return "IDC_LINK_RECONNECTS";
        case kRequestsSent:
            return "IDC_LINK_REQUESTS_SENT";
        case kRoundTrip:
            return "IDC_LINK_RTT";
        default:
            // Rows from kAnswersFirst up to kRoundTrip map onto kOutcomeKeys, so kAnswersFirst + 2
            // gives "IDC_LINK_CHECKSUM"; kCounterRows and any row outside the enum give an empty
            // key.
            return row >= kAnswersFirst && row < kRoundTrip ? kOutcomeKeys[row - kAnswersFirst] : "";
    }
}

LinkHealthPresenter::LinkHealthPresenter(PageContext& context, SnapshotProvider snapshot, std::string toolkit)
    : context_(context), snapshot_(std::move(snapshot)), toolkit_(std::move(toolkit)) {
    // The worker's reports travel through the dispatcher: without one, no test.
    if (context_.session && context_.dispatcher) test_ = std::make_unique<CommunicationTest>(*context_.session);
}

LinkHealthPresenter::~LinkHealthPresenter() {
    // The worker ends first; what it posted finds no presenter once self_ goes.
    test_.reset();
    self_.reset();
}

std::string LinkHealthPresenter::Text(const char* key) const {
    // Without an application the text is i18n::kNotFound, not an empty string.
    return context_.app ? context_.app->LookupString(key) : std::string(i18n::kNotFound);
}

std::string LinkHealthPresenter::Fill(std::string text, const std::vector<std::string>& args) {
    // One pass: a value that holds "%2" itself stays as it is.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' followed by a digit with no matching argument is copied as it stands: with one
        // argument, "%1 of %2" becomes "5 of %2". Every occurrence of a placeholder is replaced,
        // not just the first.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto n = static_cast<size_t>(text[i + 1] - '1');
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> LinkHealthPresenter::CounterTexts(const LinkCounterSnapshot& s,
                                                           const std::string& notConnected) {
    std::vector<std::string> rows(kCounterRows);
    // The connection time is shown in local time, or as the caller's not-connected text when the
    // snapshot has none.
    rows[kConnectedSince] = s.connectedSince ? health::LocalTimeText(*s.connectedSince) : notConnected;
    rows[kReconnects] = std::to_string(s.reconnects);
    rows[kRequestsSent] = std::to_string(s.requestsSent);
    // Answer counts fill the rows from kAnswersFirst in outcome order, the same order CounterKey
    // uses for their labels.
    for (size_t i = 0; i < kLinkOutcomeCount; ++i) rows[kAnswersFirst + i] = std::to_string(s.answers[i]);
    // Last, median and 95th-percentile round trips on one row, for example "12.5 / 10.0 / 30.2
    // ms".
    rows[kRoundTrip] = Ms(s.lastRoundTripMs) + " / " + Ms(s.medianRoundTripMs) + " / " + Ms(s.p95RoundTripMs) + " ms";
    return rows;
}

std::vector<std::string> LinkHealthPresenter::CounterValues() const {
    // Without a session the vector is empty, not kCounterRows long, so a caller must not index it
    // blindly.
    if (!context_.session) return {};
    return CounterTexts(context_.session->CounterSnapshot(), Text("IDC_LINK_NOT_CONNECTED"));
}

std::string LinkHealthPresenter::StartTest(const std::string& countText, const std::string& spacingText) {
    // With no test object, or with a test already running, nothing happens and no refusal text
    // comes back.
    if (!test_ || running_) return {};
    // Each typed number is read before anything starts; the first refused names its field.
    const std::optional<int64_t> count = InRange(countText, kCountField);
    const std::optional<int64_t> spacing = InRange(spacingText, kSpacingField);
    // Count is checked before spacing, so when both are bad only the count field is named.
    for (const auto& [value, field] : {std::pair{count, &kCountField}, std::pair{spacing, &kSpacingField}}) {
        if (value) continue;
        std::string message = Text("MSG_NUMBER_REFUSED");
        const std::string name = FieldName(Text(field->labelKey));
        // The field name replaces the first "%s" of the message; a message without one gets the
        // name and a colon put in front.
        if (const size_t at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, name);
        else
            message = name + ": " + message;
        return message;
    }
    CommTestOptions options;
    options.count = static_cast<int>(*count);
    options.spacingMs = static_cast<unsigned>(*spacing);

    // The callbacks run on the worker and only post to the dispatcher. The posted task locks the
    // weak reference on the UI thread, so a report arriving after destruction is dropped.
    std::weak_ptr<LinkHealthPresenter*> weak = self_;
    UiDispatcher* dispatcher = context_.dispatcher;
    const CommTestStart started = test_->Start(
        options,
        [weak, dispatcher](const CommunicationTest::Progress& p) {
            dispatcher->Post([weak, p] {
                if (auto self = weak.lock()) (*self)->OnProgress(p);
            });
        },
        [weak, dispatcher](const CommTestResult& r) {
            dispatcher->Post([weak, r] {
                if (auto self = weak.lock()) (*self)->OnFinished(r);
            });
        });
    // Only kStarted resets progress and clears the result. The refusals leave progress as it was
    // and put the reason in result_. kBadOptions leaves result_ untouched, since both numbers were
    // range-checked above.
    switch (started) {
        case CommTestStart::kStarted:
            running_ = true;
            progressDone_ = 0;
            progressTotal_ = options.count;
            result_.clear();
            break;
        case CommTestStart::kNotConnected:
            result_ = Text("MSG_LINK_TEST_NOT_CONNECTED");
            break;
        case CommTestStart::kExchangeInFlight:
        case CommTestStart::kAlreadyRunning:
            result_ = Text("MSG_LINK_TEST_BUSY");
            break;
        case CommTestStart::kBadOptions:
            break;  // read and checked above
    }
    // The window redraws in every case. The return stays empty because any reason not to start is
    // in ResultText.
    Tell();
    return {};
}

void LinkHealthPresenter::CancelTest() {
    if (test_) test_->Cancel();
}

void LinkHealthPresenter::OnProgress(const CommunicationTest::Progress& p) {
    progressDone_ = p.done;
    Tell();
}

void LinkHealthPresenter::OnFinished(const CommTestResult& r) {
    // running_ goes false only here, so TestRunning stays true after CancelTest until the result
    // arrives.
    running_ = false;
    progressDone_ = r.done;
    result_ = ResultTextOf(r);
    const auto [english, chinese] = ResultEvents(r);
    LogEvent(english, chinese);
    Tell();
}

void LinkHealthPresenter::Tell() {
    if (changed_) changed_();
}

std::string LinkHealthPresenter::ResultTextOf(const CommTestResult& r) const {
    // %1 answered, %2 done, %3 refused, %4 lost and %5 the loss percent with one decimal.
    std::string text =
        Fill(Text("IDC_LINK_TEST_RESULT"),
             {std::to_string(r.Answered()), std::to_string(r.done), std::to_string(r.Count(LinkOutcome::kRefused)),
              std::to_string(r.Lost()), FormatText("%.1f", r.LossPercent())});
    // Minimum, median, 95th-percentile and maximum round trip, each "-" when absent.
    text += "\n" + Fill(Text("IDC_LINK_TEST_RTT"), {Ms(r.MinRoundTripMs()), Ms(r.MedianRoundTripMs()),
                                                    Ms(r.P95RoundTripMs()), Ms(r.MaxRoundTripMs())});
    if (r.cancelled) text += "\n" + Text("IDC_LINK_TEST_CANCELLED");
    return text;
}

std::pair<std::string, std::string> LinkHealthPresenter::ResultEvents(const CommTestResult& r) {
    const std::string loss = FormatText("%.1f", r.LossPercent());
    // The Chinese text names the total before the answered count, so its first two arguments come
    // in the opposite order to the English.
    return {FormatText("Communication test: %d of %d answered, %d lost (%s%%)!", r.Answered(), r.done, r.Lost(),
                       loss.c_str()),
            FormatText("通讯测试：%d次中%d次应答，丢失%d次(%s%%)!", r.done, r.Answered(), r.Lost(), loss.c_str())};
}

std::string LinkHealthPresenter::DefaultBundleName(std::chrono::system_clock::time_point now) {
    const health::LocalParts t = health::ToLocal(now);
    return FormatText("kelvora-support-%04d%02d%02d-%02d%02d%02d.zip", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
}

std::string LinkHealthPresenter::SaveBundleTo(const std::string& path) {
    health::BundleContents c;
    c.diagLogFiles = health::DiagnosticLogFiles(diaglog::CurrentPath());
    c.programVersion = kVersionTitle;
    // The toolkit name is appended after a comma only when one was given.
    c.platform = health::SystemDescription() + (toolkit_.empty() ? "" : ", " + toolkit_);
    if (context_.app) {
        c.settingsFile = context_.app->settingsFilePath();
        // The journal: the list may have been emptied since (Clear Log, a reconnect).
        c.englishEvents = JournalIn(context_.app->Journal(), false);
        c.chineseEvents = JournalIn(context_.app->Journal(), true);
    }
    if (context_.session) {
        c.counters = context_.session->CounterSnapshot();
        c.secrets.push_back(context_.session->Core().apnTexts[2]);
    }
    if (test_) c.communicationTest = test_->LastResult();
    if (snapshot_) c.snapshotJson = snapshot_();
    // An empty return from WriteSupportBundle means success; either way an event pair is logged
    // before the reason goes back.
    const std::string problem = health::WriteSupportBundle(path, c);
    if (problem.empty())
        LogEvent("Support bundle saved!", "支持信息包已保存!");
    else
        LogEvent("Support bundle unsuccessfully!", "支持信息包保存失败!");
    return problem;
}

LinkHealthPresenter::BundleOutcome LinkHealthPresenter::SaveBundle(const std::string& path) {
    const std::string problem = SaveBundleTo(path);
    // The path, or on failure the reason, fills %1 of the message.
    if (problem.empty()) return {true, Fill(Text("MSG_LINK_BUNDLE_SAVED"), {path})};
    return {false, Fill(Text("MSG_LINK_BUNDLE_FAILED"), {problem})};
}

void LinkHealthPresenter::LogEvent(const std::string& english, const std::string& chinese) {
    LogEventPair(context_, english, chinese);
}

}  // namespace kelvora
