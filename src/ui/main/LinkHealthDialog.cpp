#include "ui/main/LinkHealthDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtGlobal>

#include "app/AppContext.h"
#include "health/SupportBundle.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"
#include "log/diag_log.h"
#include "version.h"

namespace kelvora {

namespace {
constexpr int kRefreshMs = 1000;

constexpr const char* kOutcomeKeys[kLinkOutcomeCount] = {
    "IDC_LINK_OK",    "IDC_LINK_REFUSED",   "IDC_LINK_CHECKSUM", "IDC_LINK_MALFORMED",
    "IDC_LINK_STALE", "IDC_LINK_TIMED_OUT", "IDC_LINK_LOST",
};

QString Ms(const std::optional<double>& ms) {
    return ms ? QString::fromStdString(FormatText("%.1f", *ms)) : QStringLiteral("-");
}
}  // namespace

LinkHealthDialog::LinkHealthDialog(PageContext& context, SnapshotProvider snapshot, QWidget* parent)
    : QDialog(parent), context_(context), snapshot_(std::move(snapshot)) {
    setObjectName(QStringLiteral("linkHealth"));
    setWindowTitle(Text("IDC_LINK_HEALTH_TITLE"));
    if (context_.session) test_ = std::make_unique<CommunicationTest>(*context_.session);

    auto* layout = new QVBoxLayout(this);

    auto* counters = new QGroupBox(Text("IDC_LINK_COUNTERS"), this);
    auto* form = new QFormLayout(counters);
    const char* rowKeys[kCounterRows] = {"IDC_LINK_CONNECTED_SINCE", "IDC_LINK_RECONNECTS", "IDC_LINK_REQUESTS_SENT"};
    for (size_t i = 0; i < kLinkOutcomeCount; ++i) rowKeys[kAnswersFirst + i] = kOutcomeKeys[i];
    rowKeys[kRoundTrip] = "IDC_LINK_RTT";
    for (int row = 0; row < kCounterRows; ++row) {
        counterValues_[row] = new QLabel(counters);
        counterValues_[row]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(Text(rowKeys[row]), counterValues_[row]);
    }
    layout->addWidget(counters);

    auto* testBox = new QGroupBox(Text("IDC_LINK_TEST"), this);
    auto* testLayout = new QVBoxLayout(testBox);
    auto* options = new QHBoxLayout;
    count_ = new QSpinBox(testBox);
    count_->setObjectName(QStringLiteral("testCount"));
    count_->setRange(1, CommTestOptions::kMaxCount);
    count_->setValue(CommTestOptions{}.count);
    spacing_ = new QSpinBox(testBox);
    spacing_->setObjectName(QStringLiteral("testSpacing"));
    spacing_->setRange(0, static_cast<int>(CommTestOptions::kMaxSpacingMs));
    spacing_->setSingleStep(100);
    spacing_->setValue(static_cast<int>(CommTestOptions{}.spacingMs));
    start_ = new QPushButton(Text("IDC_LINK_TEST_START"), testBox);
    start_->setObjectName(QStringLiteral("testStart"));
    cancel_ = new QPushButton(Text("IDC_LINK_TEST_CANCEL"), testBox);
    cancel_->setObjectName(QStringLiteral("testCancel"));
    options->addWidget(new QLabel(Text("IDC_LINK_TEST_COUNT"), testBox));
    options->addWidget(count_);
    options->addWidget(new QLabel(Text("IDC_LINK_TEST_SPACING"), testBox));
    options->addWidget(spacing_);
    options->addStretch(1);
    options->addWidget(start_);
    options->addWidget(cancel_);
    testLayout->addLayout(options);
    progress_ = new QProgressBar(testBox);
    progress_->setRange(0, count_->value());
    progress_->setValue(0);
    testLayout->addWidget(progress_);
    testResult_ = new QLabel(testBox);
    testResult_->setObjectName(QStringLiteral("testResult"));
    testResult_->setWordWrap(true);
    testResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    testLayout->addWidget(testResult_);
    layout->addWidget(testBox);

    auto* buttons = new QDialogButtonBox(this);
    auto* bundle = buttons->addButton(Text("IDC_LINK_BUNDLE"), QDialogButtonBox::ActionRole);
    bundle->setObjectName(QStringLiteral("supportBundle"));
    buttons->addButton(Text("IDC_CLOSE"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(start_, &QPushButton::clicked, this, &LinkHealthDialog::StartTest);
    connect(cancel_, &QPushButton::clicked, this, &LinkHealthDialog::CancelTest);
    connect(bundle, &QPushButton::clicked, this, &LinkHealthDialog::SaveBundle);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, &LinkHealthDialog::RefreshCounters);
    refresh_->start(kRefreshMs);
    SetTestRunning(false);
    RefreshCounters();
}

LinkHealthDialog::~LinkHealthDialog() {
    // The worker ends before the widgets it reports to.
    test_.reset();
}

QString LinkHealthDialog::Text(const char* key) const {
    return context_.app ? QString::fromStdString(context_.app->LookupString(key)) : QString::fromLatin1(key);
}

void LinkHealthDialog::RefreshCounters() {
    if (!context_.session) return;
    const LinkCounterSnapshot s = context_.session->CounterSnapshot();
    QString since = Text("IDC_LINK_NOT_CONNECTED");
    if (s.connectedSince) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.connectedSince->time_since_epoch());
        since = QDateTime::fromMSecsSinceEpoch(ms.count()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    counterValues_[kConnectedSince]->setText(since);
    counterValues_[kReconnects]->setText(QString::number(s.reconnects));
    counterValues_[kRequestsSent]->setText(QString::number(s.requestsSent));
    for (size_t i = 0; i < kLinkOutcomeCount; ++i)
        counterValues_[kAnswersFirst + i]->setText(QString::number(s.answers[i]));
    counterValues_[kRoundTrip]->setText(
        QStringLiteral("%1 / %2 / %3 ms").arg(Ms(s.lastRoundTripMs), Ms(s.medianRoundTripMs), Ms(s.p95RoundTripMs)));
}

void LinkHealthDialog::SetTestRunning(bool running) {
    start_->setEnabled(!running && test_);
    cancel_->setEnabled(running);
    count_->setEnabled(!running);
    spacing_->setEnabled(!running);
}

void LinkHealthDialog::StartTest() {
    if (!test_) return;
    CommTestOptions options;
    options.count = count_->value();
    options.spacingMs = static_cast<unsigned>(spacing_->value());
    progress_->setRange(0, options.count);
    progress_->setValue(0);
    // Reports come from the worker; the queued calls are dropped with the dialog.
    const CommTestStart started = test_->Start(
        options,
        [this](const CommunicationTest::Progress& p) {
            QMetaObject::invokeMethod(
                this, [this, p] { ShowProgress(p); }, Qt::QueuedConnection);
        },
        [this](const CommTestResult& r) {
            QMetaObject::invokeMethod(
                this, [this, r] { ShowResult(r); }, Qt::QueuedConnection);
        });
    switch (started) {
        case CommTestStart::kStarted:
            testResult_->clear();
            SetTestRunning(true);
            return;
        case CommTestStart::kNotConnected:
            testResult_->setText(Text("MSG_LINK_TEST_NOT_CONNECTED"));
            return;
        case CommTestStart::kExchangeInFlight:
        case CommTestStart::kAlreadyRunning:
            testResult_->setText(Text("MSG_LINK_TEST_BUSY"));
            return;
        case CommTestStart::kBadOptions:
            return;  // the boxes keep to the ranges
    }
}

void LinkHealthDialog::CancelTest() {
    if (test_) test_->Cancel();
}

void LinkHealthDialog::ShowProgress(const CommunicationTest::Progress& p) {
    progress_->setValue(p.done);
    RefreshCounters();
}

void LinkHealthDialog::ShowResult(const CommTestResult& r) {
    SetTestRunning(false);
    progress_->setValue(r.done);
    QString text = Text("IDC_LINK_TEST_RESULT")
                       .arg(r.Answered())
                       .arg(r.done)
                       .arg(r.Count(LinkOutcome::kRefused))
                       .arg(r.Lost())
                       .arg(QString::fromStdString(FormatText("%.1f", r.LossPercent())));
    text += QStringLiteral("\n") +
            Text("IDC_LINK_TEST_RTT")
                .arg(Ms(r.MinRoundTripMs()), Ms(r.MedianRoundTripMs()), Ms(r.P95RoundTripMs()), Ms(r.MaxRoundTripMs()));
    if (r.cancelled) text += QStringLiteral("\n") + Text("IDC_LINK_TEST_CANCELLED");
    testResult_->setText(text);
    RefreshCounters();
    const std::string loss = FormatText("%.1f", r.LossPercent());
    LogEvent(FormatText("Communication test: %d of %d answered, %d lost (%s%%)!", r.Answered(), r.done, r.Lost(),
                        loss.c_str()),
             FormatText("通讯测试：%d次中%d次应答，丢失%d次(%s%%)!", r.done, r.Answered(), r.Lost(), loss.c_str()));
}

void LinkHealthDialog::LogEvent(const std::string& english, const std::string& chinese) {
    if (!context_.app) return;
    context_.app->LogEvent(english, chinese);
    context_.app->RefreshEventList();
}

void LinkHealthDialog::SaveBundle() {
    const QString suggested = QDir::homePath() + QStringLiteral("/kelvora-support-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                              QStringLiteral(".zip");
    const QString path =
        QFileDialog::getSaveFileName(this, Text("IDC_LINK_BUNDLE"), suggested, QStringLiteral("Zip (*.zip)"));
    if (path.isEmpty()) return;
    const std::string problem = SaveBundleTo(path.toStdString());
    if (problem.empty())
        QMessageBox::information(this, windowTitle(), Text("MSG_LINK_BUNDLE_SAVED").arg(path));
    else
        QMessageBox::warning(this, windowTitle(), Text("MSG_LINK_BUNDLE_FAILED").arg(QString::fromStdString(problem)));
}

std::string LinkHealthDialog::SaveBundleTo(const std::string& path) {
    health::BundleContents c;
    c.diagLogFiles = health::DiagnosticLogFiles(diaglog::CurrentPath());
    c.programVersion = kVersionTitle;
    c.platform = health::SystemDescription() + ", Qt " + qVersion();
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
    const std::string problem = health::WriteSupportBundle(path, c);
    if (problem.empty())
        LogEvent("Support bundle saved!", "支持信息包已保存!");
    else
        LogEvent("Support bundle unsuccessfully!", "支持信息包保存失败!");
    return problem;
}

}  // namespace kelvora
