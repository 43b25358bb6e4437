#include "ui/monitor/MonitorView.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kelvora {

using namespace monitor;

namespace {

constexpr unsigned kPeriodsS[] = {1, 2, 3, 5, 10, 15, 30, 60};
constexpr int kWindowsMin[] = {5, 15, 30, 60, 120, 360, 720, 1440};
// The chart looks for news this often while shown; it redraws only when the
// recording changed.
constexpr int kRedrawCheckMs = 500;
// Series drawn at first: the powers an export limit acts on.
const char* const kFirstPlotted[] = {"rt.meter", "rt.inverters", "rt.load"};

// Forty series, forty hues apart enough to tell neighbours (and a phase
// from its total) by colour.
QColor SeriesColor(size_t index) {
    return QColor::fromHsv(static_cast<int>((index * 137) % 360), 220, index % 2 ? 150 : 200);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

QIcon Swatch(const QColor& color) {
    QPixmap p(12, 12);
    p.fill(color);
    return QIcon(p);
}

// The sample nearest to x on a drawn series.
QPointF Nearest(const QXYSeries* series, qreal x) {
    const QList<QPointF> points = series->points();
    auto it = std::lower_bound(points.begin(), points.end(), x, [](const QPointF& p, qreal v) { return p.x() < v; });
    if (it == points.end()) return points.isEmpty() ? QPointF() : points.back();
    if (it != points.begin() && x - (it - 1)->x() < it->x() - x) --it;
    return *it;
}

}  // namespace

MonitorView::MonitorView(MonitorPage& page, QWidget* frame)
    : QWidget(frame), page_(page), lifetime_(page.LifetimeToken()) {
    setObjectName(QStringLiteral("monitorView"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(6, 16, 6, 6);
    frameLayout->addWidget(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    periodLabel_ = new QLabel(this);
    period_ = new QComboBox(this);
    period_->setObjectName(QStringLiteral("monitorPeriod"));
    windowLabel_ = new QLabel(this);
    window_ = new QComboBox(this);
    window_->setObjectName(QStringLiteral("monitorWindow"));
    // Each language's texts keep their whole width.
    period_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    window_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pause_ = new QPushButton(this);
    pause_->setObjectName(QStringLiteral("monitorPause"));
    csv_ = new QPushButton(this);
    csv_->setObjectName(QStringLiteral("monitorCsv"));
    png_ = new QPushButton(this);
    png_->setObjectName(QStringLiteral("monitorPng"));
    for (QWidget* w : std::initializer_list<QWidget*>{periodLabel_, period_, windowLabel_, window_}) bar->addWidget(w);
    bar->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{pause_, csv_, png_}) bar->addWidget(w);
    layout->addLayout(bar);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(4);
    legend_ = new QTreeWidget(this);
    legend_->setObjectName(QStringLiteral("monitorLegend"));
    legend_->setHeaderHidden(true);
    legend_->setColumnCount(1);
    legend_->setFixedWidth(150);
    legend_->setIndentation(10);
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chart_->setBackgroundRoundness(0);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("monitorChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(120, 120);
    middle->addWidget(legend_);
    middle->addWidget(chartView_, 1);
    layout->addLayout(middle, 1);
    readOut_ = new QLabel(this);
    readOut_->setObjectName(QStringLiteral("monitorReadOut"));
    readOut_->setMinimumWidth(10);
    readOut_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(readOut_);

    // The legend: one group per source, one ticked box per series.
    filling_ = true;
    const auto all = AllSeries();
    for (Source source : {Source::kRealTime, Source::kMeter, Source::kEnvironment}) {
        auto* group = new QTreeWidgetItem(legend_);
        group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        group->setData(0, Qt::UserRole, static_cast<int>(source));
        for (const SeriesDef& s : SeriesOf(source)) {
            auto* item = new QTreeWidgetItem(group);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            const size_t index = static_cast<size_t>(&s - all.data());
            item->setIcon(0, Swatch(SeriesColor(index)));
            item->setData(0, Qt::UserRole, QString::fromLatin1(s.id));
            const bool first = std::any_of(std::begin(kFirstPlotted), std::end(kFirstPlotted),
                                           [&](const char* id) { return std::string(id) == s.id; });
            item->setCheckState(0, first ? Qt::Checked : Qt::Unchecked);
            items_.push_back(item);
        }
    }
    legend_->topLevelItem(0)->setExpanded(true);
    filling_ = false;

    timer_ = new QTimer(this);
    timer_->setInterval(kRedrawCheckMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!paused_ && Sampler() && Sampler()->Generation() != drawn_) Refresh();
    });
    connect(legend_, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_) PlottedChanged();
    });
    connect(period_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0 || !Sampler()) return;
        Sampler()->SetPeriodMs(kPeriodsS[index] * 1000);
    });
    connect(window_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0 || !Sampler()) return;
        Sampler()->SetWindowMs(int64_t{kWindowsMin[index]} * 60 * 1000);
        Refresh();
    });
    connect(pause_, &QPushButton::clicked, this, [this] { SetPaused(!paused_); });
    connect(csv_, &QPushButton::clicked, this, &MonitorView::ExportCsvAsked);
    connect(png_, &QPushButton::clicked, this, &MonitorView::ExportPngAsked);

    page_.SetLanguageListener([this] { Relabel(); });
    Relabel();
    PlottedChanged();
}

MonitorView::~MonitorView() {
    if (!lifetime_.expired()) page_.SetLanguageListener(nullptr);
}

void MonitorView::FillChoices() {
    filling_ = true;
    Monitor* sampler = Sampler();
    const unsigned periodMs = sampler ? sampler->PeriodMs() : kDefaultPeriodMs;
    const int64_t windowMs = sampler ? sampler->WindowMs() : kDefaultWindowMs;
    period_->clear();
    for (unsigned s : kPeriodsS) {
        period_->addItem(Q(page_.Label("IDC_MONITOR_SECONDS")).arg(s));
        if (s * 1000 == periodMs) period_->setCurrentIndex(period_->count() - 1);
    }
    window_->clear();
    for (int m : kWindowsMin) {
        window_->addItem(m < 60 ? Q(page_.Label("IDC_MONITOR_MINUTES")).arg(m)
                                : Q(page_.Label("IDC_MONITOR_HOURS")).arg(m / 60));
        if (int64_t{m} * 60 * 1000 == windowMs) window_->setCurrentIndex(window_->count() - 1);
    }
    filling_ = false;
}

void MonitorView::Relabel() {
    if (lifetime_.expired()) return;
    FillChoices();
    periodLabel_->setText(Q(page_.Label("IDC_MONITOR_PERIOD")));
    windowLabel_->setText(Q(page_.Label("IDC_MONITOR_WINDOW")));
    pause_->setText(Q(page_.Label(paused_ ? "IDC_MONITOR_RESUME" : "IDC_MONITOR_PAUSE")));
    csv_->setText(Q(page_.Label("IDC_MONITOR_EXPORT_CSV")));
    png_->setText(Q(page_.Label("IDC_MONITOR_EXPORT_PNG")));
    filling_ = true;
    for (int g = 0; g < legend_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = legend_->topLevelItem(g);
        group->setText(0, Q(page_.SourceName(static_cast<Source>(group->data(0, Qt::UserRole).toInt()))));
    }
    const auto all = AllSeries();
    for (size_t i = 0; i < items_.size(); ++i) {
        const SeriesDef& s = all[i];
        const QString name = Q(page_.SeriesName(s));
        items_[i]->setText(0, *s.unit ? QStringLiteral("%1 (%2)").arg(name, Q(s.unit)) : name);
        items_[i]->setToolTip(0, items_[i]->text(0));
    }
    filling_ = false;
    drawn_ = ~uint64_t{0};
    Refresh();
}

std::vector<const SeriesDef*> MonitorView::Plotted() const {
    std::vector<const SeriesDef*> out;
    const auto all = AllSeries();
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->checkState(0) == Qt::Checked) out.push_back(&all[i]);
    return out;
}

// Only the sources of ticked series are asked for.
void MonitorView::PlottedChanged() {
    std::array<bool, kSourceCount> polled{};
    for (const SeriesDef* s : Plotted()) polled[static_cast<int>(s->source)] = true;
    if (Monitor* sampler = Sampler()) sampler->SetSources(polled);
    drawn_ = ~uint64_t{0};
    Refresh();
}

void MonitorView::SetPlotted(const char* seriesId, bool plotted) {
    for (QTreeWidgetItem* item : items_)
        if (item->data(0, Qt::UserRole).toString() == QLatin1String(seriesId))
            item->setCheckState(0, plotted ? Qt::Checked : Qt::Unchecked);
}

void MonitorView::SetPaused(bool paused) {
    paused_ = paused;
    pause_->setText(Q(page_.Label(paused_ ? "IDC_MONITOR_RESUME" : "IDC_MONITOR_PAUSE")));
    if (!paused_) Refresh();
}

void MonitorView::Refresh() {
    if (lifetime_.expired()) return;
    Monitor* sampler = Sampler();
    const Recording rec = sampler ? sampler->Snapshot() : Recording{};
    drawn_ = sampler ? sampler->Generation() : 0;

    chart_->removeAllSeries();
    const int64_t windowMs = sampler ? sampler->WindowMs() : kDefaultWindowMs;
    int64_t end = SystemClockMs();
    if (!rec.records.empty()) end = std::max(end, rec.records.back().timeMs);
    const int64_t start = end - windowMs;

    if (!timeAxis_) {
        timeAxis_ = new QDateTimeAxis;
        timeAxis_->setTickCount(5);
        chart_->addAxis(timeAxis_, Qt::AlignBottom);
        markerAxis_ = new QValueAxis;
        markerAxis_->setRange(0, 1);
        markerAxis_->setVisible(false);
        chart_->addAxis(markerAxis_, Qt::AlignRight);
    }
    QDateTimeAxis* timeAxis = timeAxis_;
    timeAxis->setFormat(windowMs <= 60 * 60 * 1000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(start), QDateTime::fromMSecsSinceEpoch(end));

    // One value axis per unit plotted, left and right in turn.
    const std::vector<const SeriesDef*> plotted = Plotted();
    std::vector<std::string> units;
    for (const SeriesDef* s : plotted)
        if (std::find(units.begin(), units.end(), s->unit) == units.end()) units.push_back(s->unit);
    for (auto it = unitAxes_.begin(); it != unitAxes_.end();) {
        if (std::find(units.begin(), units.end(), it->first) != units.end()) {
            ++it;
            continue;
        }
        chart_->removeAxis(it->second);
        it->second->deleteLater();
        it = unitAxes_.erase(it);
    }
    struct UnitAxis {
        QValueAxis* axis;
        double low, high;
    };
    std::map<std::string, UnitAxis> axes;
    for (const std::string& unit : units) {
        QValueAxis*& axis = unitAxes_[unit];
        if (!axis) {
            axis = new QValueAxis;
            axis->setTitleText(unit.empty() ? QStringLiteral("cos \u03c6") : Q(unit));
            chart_->addAxis(axis, unitAxes_.size() % 2 ? Qt::AlignLeft : Qt::AlignRight);
        }
        axes[unit] = UnitAxis{axis, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    }

    const auto all = AllSeries();
    for (const SeriesDef* s : plotted) {
        UnitAxis& unitAxis = axes.at(s->unit);
        const QColor color = SeriesColor(static_cast<size_t>(s - all.data()));
        const QString name = Q(page_.SeriesName(*s));
        // A gap, or a value the logger did not have, ends a line.
        QList<QPointF> segment;
        auto flush = [&] {
            if (segment.isEmpty()) return;
            auto* line = new QLineSeries;
            line->setName(name);
            line->setColor(color);
            line->setPointsVisible(segment.size() == 1);
            line->replace(segment);
            chart_->addSeries(line);
            line->attachAxis(timeAxis);
            line->attachAxis(unitAxis.axis);
            const int decimals = s->decimals;
            const QString unit = Q(s->unit);
            connect(line, &QLineSeries::hovered, this, [this, line, name, unit, decimals](const QPointF& p, bool on) {
                if (!on) return;
                const QPointF n = Nearest(line, p.x());
                ShowReadOut(QStringLiteral("%1  %2: %3 %4")
                                .arg(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(n.x())).toString("HH:mm:ss"),
                                     name, QString::number(n.y(), 'f', decimals), unit)
                                .trimmed());
            });
            segment.clear();
        };
        for (const Record& r : rec.records) {
            if (r.kind == Record::Kind::kGap) {
                flush();
                continue;
            }
            if (r.source != s->source) continue;
            const double v = static_cast<size_t>(s->index) < r.values.size() ? r.values[s->index] : NAN;
            if (std::isnan(v)) {
                flush();
                continue;
            }
            segment.append(QPointF(static_cast<qreal>(r.timeMs), v));
            unitAxis.low = std::min(unitAxis.low, v);
            unitAxis.high = std::max(unitAxis.high, v);
        }
        flush();
    }
    for (auto& [unit, a] : axes) {
        double low = a.low, high = a.high;
        if (!std::isfinite(low)) low = 0, high = 1;
        const double pad = high > low ? (high - low) * 0.08 : std::max(1.0, std::abs(high) * 0.05);
        a.axis->setRange(low - pad, high + pad);
        a.axis->applyNiceNumbers();
    }

    // Sets made elsewhere: a dashed line across the plot at their time.
    {
        QValueAxis* markerAxis = markerAxis_;
        for (const Marker& m : rec.markers) {
            if (m.timeMs < start || m.timeMs > end) continue;
            auto* line = new QLineSeries;
            QPen pen(m.success ? QColor(230, 120, 0) : QColor(200, 0, 0));
            pen.setStyle(Qt::DashLine);
            pen.setWidth(2);
            line->setPen(pen);
            line->append(static_cast<qreal>(m.timeMs), 0);
            line->append(static_cast<qreal>(m.timeMs), 1);
            chart_->addSeries(line);
            line->attachAxis(timeAxis);
            line->attachAxis(markerAxis);
            const QString text = Q(page_.Chinese() ? m.chinese : m.english);
            const QString time = QDateTime::fromMSecsSinceEpoch(m.timeMs).toString("HH:mm:ss");
            connect(line, &QLineSeries::hovered, this, [this, text, time](const QPointF&, bool on) {
                if (on) ShowReadOut(time + QStringLiteral("  ") + text);
            });
        }
    }
}

void MonitorView::ShowReadOut(const QString& text) {
    readOut_->setToolTip(text);
    readOut_->setText(readOut_->fontMetrics().elidedText(text, Qt::ElideRight, readOut_->width()));
}

bool MonitorView::ExportCsv(const QString& path) {
    if (lifetime_.expired()) return false;
    // Every series of the sources recorded, plotted or not.
    std::array<bool, kSourceCount> recorded{};
    if (Monitor* sampler = Sampler())
        for (const Record& r : sampler->Snapshot().records)
            if (r.kind == Record::Kind::kSample) recorded[static_cast<int>(r.source)] = true;
    std::vector<const SeriesDef*> columns;
    for (const SeriesDef& s : AllSeries())
        if (recorded[static_cast<int>(s.source)]) columns.push_back(&s);
    if (columns.empty()) columns = Plotted();
    const std::string csv = page_.Csv(columns);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size());
    return file.flush() && written;
}

bool MonitorView::ExportPng(const QString& path) { return chartView_->grab().save(path, "PNG"); }

void MonitorView::ExportCsvAsked() {
    const QString name = QStringLiteral("kelvora-monitor-%1.csv")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(this, csv_->text(), name, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (!ExportCsv(path))
        QMessageBox::warning(this, QString::fromUtf8(kApplicationTitle),
                             Q(page_.Label("MSG_MONITOR_SAVE_FAILED")).arg(path));
}

void MonitorView::ExportPngAsked() {
    const QString name = QStringLiteral("kelvora-monitor-%1.png")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path = QFileDialog::getSaveFileName(this, png_->text(), name, QStringLiteral("PNG (*.png)"));
    if (path.isEmpty()) return;
    if (!ExportPng(path))
        QMessageBox::warning(this, QString::fromUtf8(kApplicationTitle),
                             Q(page_.Label("MSG_MONITOR_SAVE_FAILED")).arg(path));
}

// Shown, the sampler polls and the chart follows; hidden (another page, the
// window minimised or closed), neither.
void MonitorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Monitor* sampler = Sampler()) sampler->Start();
    timer_->start();
    Refresh();
}

void MonitorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
    if (Monitor* sampler = Sampler()) sampler->Stop();
}

}  // namespace kelvora
