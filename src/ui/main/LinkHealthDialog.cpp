/*
 * Builds the link-health dialog's widgets and drives them from a LinkHealthPresenter that it owns.
 * There are three parts: a form of counter labels, one per presenter row; a test group with count
 * and spacing boxes, start and cancel buttons, a progress bar and a result label; and a button box
 * with the support bundle and Close. A timer re-reads the counters every kRefreshMs. The
 * presenter's change callback redraws the test part and the counters. Button clicks go through
 * StartTest, CancelTest and SaveBundle, which forward to the presenter and show any refusal or
 * outcome in a message box.
 */
#include "ui/main/LinkHealthDialog.h"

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
#include <chrono>

#include "app/AppContext.h"

namespace kelvora {

// The presenter is made in the initializer because every Text() call below reads it; it is given
// "Qt " followed by the run-time qVersion() string.
LinkHealthDialog::LinkHealthDialog(PageContext& context, SnapshotProvider snapshot, QWidget* parent)
    : QDialog(parent),
      presenter_(std::make_unique<LinkHealthPresenter>(context, std::move(snapshot),
                                                       QStringLiteral("Qt %1").arg(qVersion()).toStdString())) {
    setObjectName(QStringLiteral("linkHealth"));
    setWindowTitle(Text("IDC_LINK_HEALTH_TITLE"));

    auto* layout = new QVBoxLayout(this);

    auto* counters = new QGroupBox(Text("IDC_LINK_COUNTERS"), this);
    auto* form = new QFormLayout(counters);
    // Labels are indexed by row number, the same index RefreshCounters uses into the presenter's
    // CounterValues vector.
    for (int row = 0; row < kCounterRows; ++row) {
        counterValues_[row] = new QLabel(counters);
        counterValues_[row]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(Text(LinkHealthPresenter::CounterKey(row)), counterValues_[row]);
    }
    layout->addWidget(counters);

    auto* testBox = new QGroupBox(Text("IDC_LINK_TEST"), this);
    auto* testLayout = new QVBoxLayout(testBox);
    auto* options = new QHBoxLayout;
    count_ = new QSpinBox(testBox);
    count_->setObjectName(QStringLiteral("testCount"));
    // The lower bound of 1 means the box can never offer a test of zero exchanges.
    count_->setRange(1, CommTestOptions::kMaxCount);
    count_->setValue(LinkHealthPresenter::DefaultCount());
    spacing_ = new QSpinBox(testBox);
    spacing_->setObjectName(QStringLiteral("testSpacing"));
    // A spacing of 0 is allowed; each arrow step moves it by 100.
    spacing_->setRange(0, static_cast<int>(CommTestOptions::kMaxSpacingMs));
    spacing_->setSingleStep(100);
    spacing_->setValue(LinkHealthPresenter::DefaultSpacingMs());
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
    // RejectRole makes Close emit rejected, which is connected below to reject().
    buttons->addButton(Text("IDC_CLOSE"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(start_, &QPushButton::clicked, this, &LinkHealthDialog::StartTest);
    connect(cancel_, &QPushButton::clicked, this, &LinkHealthDialog::CancelTest);
    connect(bundle, &QPushButton::clicked, this, &LinkHealthDialog::SaveBundle);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, &LinkHealthDialog::RefreshCounters);
    // The timer polls the counters on its own, so they keep moving even while no test runs and the
    // presenter reports no change.
    refresh_->start(static_cast<int>(LinkHealthPresenter::kRefreshMs));
    // The presenter tells from the UI thread (its worker posts); the dialog outlives its calls.
    presenter_->SetChanged([this] {
        DrawTest();
        RefreshCounters();
    });
    // Draw once now, so the buttons and labels match the presenter before the first tick or
    // change.
    DrawTest();
    RefreshCounters();
}

LinkHealthDialog::~LinkHealthDialog() {
    // The worker ends before the widgets it reports to.
    presenter_.reset();
}

QString LinkHealthDialog::Text(const char* key) const { return QString::fromStdString(presenter_->Text(key)); }

void LinkHealthDialog::RefreshCounters() {
    const std::vector<std::string> values = presenter_->CounterValues();
    // A vector of any other length leaves every label at its previous text instead of indexing
    // past the array or the vector.
    if (values.size() != static_cast<size_t>(kCounterRows)) return;
    for (int row = 0; row < kCounterRows; ++row)
        counterValues_[row]->setText(QString::fromStdString(values[static_cast<size_t>(row)]));
}

void LinkHealthDialog::DrawTest() {
    const bool running = presenter_->TestRunning();
    // Start needs both no running test and CanTest(); the boxes are locked while a test runs, so
    // they keep showing the options in use.
    start_->setEnabled(!running && presenter_->CanTest());
    cancel_->setEnabled(running);
    count_->setEnabled(!running);
    spacing_->setEnabled(!running);
    // A total of 0 gives the range 0..0, which QProgressBar shows as a busy indicator.
    progress_->setRange(0, presenter_->ProgressTotal());
    progress_->setValue(presenter_->ProgressDone());
    testResult_->setText(QString::fromStdString(presenter_->ResultText()));
}

void LinkHealthDialog::StartTest() {
    // The boxes keep to the ranges; the presenter reads them as any typed number.
    const std::string refusal =
        presenter_->StartTest(std::to_string(count_->value()), std::to_string(spacing_->value()));
    // An empty string means the test was accepted; no redraw happens here.
    if (!refusal.empty()) QMessageBox::warning(this, windowTitle(), QString::fromStdString(refusal));
}

// The cancel button is enabled only while TestRunning() is true (see DrawTest).
void LinkHealthDialog::CancelTest() { presenter_->CancelTest(); }

void LinkHealthDialog::SaveBundle() {
    // The suggestion is the home directory plus the presenter's name for the current time, for
    // example homePath "/home/u" gives "/home/u/" followed by that name.
    const QString suggested =
        QDir::homePath() + QStringLiteral("/") +
        QString::fromStdString(LinkHealthPresenter::DefaultBundleName(std::chrono::system_clock::now()));
    const QString path =
        QFileDialog::getSaveFileName(this, Text("IDC_LINK_BUNDLE"), suggested, QStringLiteral("Zip (*.zip)"));
    // An empty path means the file dialog was cancelled, so nothing is written.
    if (path.isEmpty()) return;
    const LinkHealthPresenter::BundleOutcome outcome = presenter_->SaveBundle(path.toStdString());
    // The presenter's message is shown in both cases; only the box type tells success from
    // failure.
    if (outcome.saved)
        QMessageBox::information(this, windowTitle(), QString::fromStdString(outcome.message));
    else
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(outcome.message));
}

}  // namespace kelvora
