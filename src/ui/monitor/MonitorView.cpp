/*
 * Shows the monitor page's recording as a live chart, with a legend of ticked series, period and
 * window choices, a pause button and CSV and PNG export. The constructor builds the widgets and
 * the legend, then wires them: legend ticks go through PlottedChanged into the view model and the
 * sampler's polled sources, and the combo boxes set the sampler's period and window. A timer calls
 * Refresh when the sampler's generation moves past drawn_. Refresh takes a snapshot and passes it
 * to Draw, which lays the chart out from the view model's Layout, and PlaceLabels keeps the marker
 * texts beside their lines as the plot area moves. filling_ keeps signal handlers quiet while the
 * code itself fills widgets, lifetime_ stops work once the page is gone, and showing or hiding the
 * view starts or stops the sampler and the timer.
 */
#include "ui/monitor/MonitorView.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "link/TarnDataLog.h"
#include "pages/monitor/monitor_plot.h"
#include "pages/monitor/monitor_view_model.h"
#include "ui/record/SaveFile.h"

namespace kelvora {

using namespace monitor;

namespace {

// The chart looks for news this often while shown; it redraws only when the
// recording changed.
constexpr int kRedrawCheckMs = 500;
// Channels are copied one to one, and the result is always opaque.
QColor ToQColor(const Colour& c) { return QColor(c.red, c.green, c.blue); }

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A 12 by 12 pixel square of the series colour, used as the legend item's icon.
QIcon Swatch(const QColor& color) {
    QPixmap p(12, 12);
    p.fill(color);
    return QIcon(p);
}

// The sample nearest to x on a drawn series.
QPointF Nearest(const QXYSeries* series, qreal x) {
    // lower_bound needs the points sorted by x. Example: samples at x 10 and 20 and x = 14 give 20
    // first, and since 14 - 10 = 4 < 20 - 14 = 6 the search steps back to 10. An x before the
    // first sample gives the first, one past the last gives the last, and an empty series gives
    // QPointF().
    const QList<QPointF> points = series->points();
    auto it = std::lower_bound(points.begin(), points.end(), x, [](const QPointF& p, qreal v) { return p.x() < v; });
    if (it == points.end()) return points.isEmpty() ? QPointF() : points.back();
    if (it != points.begin() && x - (it - 1)->x() < it->x() - x) --it;
    return *it;
}

}  // namespace

// lifetime_ is the page's token; every later use checks expired() before touching page_ once the
// page may be gone.
MonitorView::MonitorView(MonitorPage& page, QWidget* frame)
    : QWidget(frame), page_(page), lifetime_(page.LifetimeToken()) {
    setObjectName(QStringLiteral("monitorView"));
    // The frame gets a layout holding only this view, so the view fills the frame inside these
    // margins.
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(6, 16, 6, 6);
    frameLayout->addWidget(this);
    // The frame fills its page, however large the page area grows: the chart
    // takes the room the window gives it.
    if (QWidget* root = frame->parentWidget()) {
        // The page keeps its designed size as its least, and may grow.
        root->setMinimumSize(root->size());
        root->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        frame->setMinimumSize(frame->size());
        root->installEventFilter(this);
    }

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
    // Labels and combo boxes sit on the left, the stretch pushes the three buttons to the right
    // edge.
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
    legend_->setIndentation(10);
    // A name too long for the column ends in "..." and shows whole on hover.
    legend_->setTextElideMode(Qt::ElideRight);
    legend_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; the QChartView built next takes ownership of it.
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setMargins(QMargins(2, 2, 2, 2));
    chart_->setBackgroundRoundness(0);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("monitorChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(120, 120);
    chartView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Any change of the plot area (a resize, axes added or removed) moves the marker labels back
    // beside their lines.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { PlaceLabels(chart_, axes_.marker, labels_); });
    middle->addWidget(legend_);
    middle->addWidget(chartView_, 1);
    layout->addLayout(middle, 1);
    readOut_ = new QLabel(this);
    readOut_->setObjectName(QStringLiteral("monitorReadOut"));
    readOut_->setMinimumWidth(10);
    // An Ignored width keeps a long read-out from widening the window; ShowReadOut elides the text
    // to whatever width the label gets.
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
            // The index is the series' position in AllSeries(); items_ is filled in the same
            // order, which Relabel relies on when it walks items_ and AllSeries() in step.
            const size_t index = static_cast<size_t>(&s - all.data());
            item->setIcon(0, Swatch(ToQColor(SeriesColour(index))));
            item->setData(0, Qt::UserRole, QString::fromLatin1(s.id));
            item->setCheckState(0, model_.Ticked(index) ? Qt::Checked : Qt::Unchecked);
            items_.push_back(item);
        }
    }
    // Only the first group (real time) opens expanded.
    legend_->topLevelItem(0)->setExpanded(true);
    filling_ = false;

    timer_ = new QTimer(this);
    timer_->setInterval(kRedrawCheckMs);
    // A tick redraws only when not paused, a sampler exists and its generation differs from the
    // one last drawn.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!paused_ && Sampler() && Sampler()->Generation() != drawn_) Refresh();
    });
    connect(legend_, &QTreeWidget::itemChanged, this, [this] {
        if (!filling_) PlottedChanged();
    });
    // Index i is a position in kPeriodChoicesS, in seconds; a choice of s seconds is passed as s *
    // 1000 ms. Index -1 comes from clear() and is ignored.
    connect(period_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0 || !Sampler()) return;
        Sampler()->SetPeriodMs(kPeriodChoicesS[index] * 1000);
    });
    connect(window_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0 || !Sampler()) return;
        // Minutes become milliseconds in 64 bits, e.g. 60 becomes 3,600,000; the chart redraws at
        // once because the visible range changes now, not at the next sample.
        Sampler()->SetWindowMs(int64_t{kWindowChoicesMin[index]} * 60 * 1000);
        Refresh();
    });
    connect(pause_, &QPushButton::clicked, this, [this] { SetPaused(!paused_); });
    connect(csv_, &QPushButton::clicked, this, &MonitorView::ExportCsvAsked);
    connect(png_, &QPushButton::clicked, this, &MonitorView::ExportPngAsked);

    // The page calls back on a language change; the destructor takes the listener off again.
    page_.SetLanguageListener([this] { Relabel(); });
    Relabel();
    PlottedChanged();
}

MonitorView::~MonitorView() {
    // Only a live page is told; an expired token means page_ is no longer there to call.
    if (!lifetime_.expired()) page_.SetLanguageListener(nullptr);
}

// The lists are rebuilt with filling_ held, so the index changes made here never reach the
// sampler.
void MonitorView::FillChoices() {
    filling_ = true;
    Monitor* sampler = Sampler();
    // Without a sampler the defaults select the choices.
    const unsigned periodMs = sampler ? sampler->PeriodMs() : kDefaultPeriodMs;
    const int64_t windowMs = sampler ? sampler->WindowMs() : kDefaultWindowMs;
    const MonitorTexts texts = TextsOf(page_);
    period_->clear();
    for (const std::string& text : PeriodChoiceTexts(texts)) period_->addItem(Q(text));
    // A value that matches no choice leaves the combo box on its first entry, which addItem
    // selected, while the sampler keeps its own value.
    if (PeriodChoiceOf(periodMs) >= 0) period_->setCurrentIndex(PeriodChoiceOf(periodMs));
    window_->clear();
    for (const std::string& text : WindowChoiceTexts(texts)) window_->addItem(Q(text));
    if (WindowChoiceOf(windowMs) >= 0) window_->setCurrentIndex(WindowChoiceOf(windowMs));
    filling_ = false;
}

void MonitorView::Relabel() {
    // A page already gone has no texts to give.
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
        // A non-empty unit is appended, e.g. a name and the unit V read "name (V)"; the tooltip
        // repeats the text because a narrow legend elides it.
        items_[i]->setText(0, *s.unit ? QStringLiteral("%1 (%2)").arg(name, Q(s.unit)) : name);
        items_[i]->setToolTip(0, items_[i]->text(0));
    }
    filling_ = false;
    FitLegend();
    // Marks the chart as stale before Refresh, which records the generation it draws.
    drawn_ = ~uint64_t{0};
    Refresh();
}

std::vector<const SeriesDef*> MonitorView::Plotted() const { return model_.Plotted(); }

// Only the sources of ticked series are asked for.
void MonitorView::PlottedChanged() {
    // Each item's tick is copied to the model by index; only the sources the model reports as
    // polled are asked of the sampler.
    for (size_t i = 0; i < items_.size(); ++i) model_.SetTicked(i, items_[i]->checkState(0) == Qt::Checked);
    if (Monitor* sampler = Sampler()) sampler->SetSources(model_.Polled());
    drawn_ = ~uint64_t{0};
    Refresh();
}

// Every item whose stored id matches is set; with filling_ false each change fires itemChanged, so
// PlottedChanged and a redraw follow, and the auto-tristate group box follows its children.
void MonitorView::SetPlotted(const char* seriesId, bool plotted) {
    for (QTreeWidgetItem* item : items_)
        if (item->data(0, Qt::UserRole).toString() == QLatin1String(seriesId))
            item->setCheckState(0, plotted ? Qt::Checked : Qt::Unchecked);
}

// Pausing only stops the timer's redraws; the sampler keeps its own state. Resuming redraws at
// once so the chart catches up.
void MonitorView::SetPaused(bool paused) {
    paused_ = paused;
    pause_->setText(Q(page_.Label(paused_ ? "IDC_MONITOR_RESUME" : "IDC_MONITOR_PAUSE")));
    if (!paused_) Refresh();
}

// As wide as the longest name (a checkbox, a swatch and the indentation
// beside it), up to a third of the view; longer names are elided with the
// whole name as the tooltip.
void MonitorView::FitLegend() {
    // Example: a widest name of 200 px with indentation 10, frame width 1 and a 16 px scroll bar
    // gives chrome 10 + 18 + 16 + 8 + 2 + 16 = 70, and 270 is clamped to 240.
    const QFontMetrics metrics(legend_->font());
    int widest = 0;
    for (int g = 0; g < legend_->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = legend_->topLevelItem(g);
        widest = std::max(widest, metrics.horizontalAdvance(group->text(0)));
        for (int c = 0; c < group->childCount(); ++c)
            widest = std::max(widest, metrics.horizontalAdvance(group->child(c)->text(0)) + legend_->indentation());
    }
    const int chrome = legend_->indentation() + 18 /* check box */ + 16 /* swatch */ + 8 /* spacing */ +
                       legend_->frameWidth() * 2 + legend_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    legend_->setFixedWidth(std::clamp(widest + chrome, 150, 240));
}

// The generation is read before drawing, so data recorded while drawing is picked up at the next
// timer tick.
void MonitorView::Refresh() {
    if (lifetime_.expired()) return;
    Monitor* sampler = Sampler();
    const Recording rec = sampler ? sampler->Snapshot() : Recording{};
    drawn_ = sampler ? sampler->Generation() : 0;
    const TimeRange range = VisibleRange(rec, sampler ? sampler->WindowMs() : kDefaultWindowMs, SystemClockMs());
    Draw(chart_, axes_, rec, range.startMs, range.endMs, true, labels_);
    markerLabels_.clear();
    // Keeps plain pointers to the marker label items drawn now, rebuilt on each refresh.
    for (const Label& l : labels_) markerLabels_.push_back(l.item);
}

void MonitorView::Draw(QChart* chart, Axes& axesKept, const Recording& rec, int64_t start, int64_t end,
                       bool interactive, std::vector<Label>& labels) {
    // Old labels are deleted by hand; removeAllSeries deletes the old series and with them their
    // hover connections.
    for (const Label& l : labels) delete l.item;
    labels.clear();
    chart->removeAllSeries();
    Monitor* sampler = Sampler();
    const int64_t windowMs = end - start;

    // The time and marker axes are made once per Axes and then reused; the hidden marker axis
    // spans 0 to 1 so marker lines reach the full plot height.
    if (!axesKept.time) {
        axesKept.time = new QDateTimeAxis;
        axesKept.time->setTickCount(5);
        chart->addAxis(axesKept.time, Qt::AlignBottom);
        axesKept.marker = new QValueAxis;
        axesKept.marker->setRange(0, 1);
        axesKept.marker->setVisible(false);
        chart->addAxis(axesKept.marker, Qt::AlignRight);
    }
    QDateTimeAxis* timeAxis = axesKept.time;
    // A window of up to an hour shows seconds: a 30 minute window reads HH:mm:ss, a 2 hour one
    // HH:mm.
    timeAxis->setFormat(windowMs <= 60 * 60 * 1000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(start), QDateTime::fromMSecsSinceEpoch(end));

    // One value axis per unit plotted, left and right in turn; what they
    // show, the lines and the markers come from the shared view model.
    const Chart plot =
        model_.Layout(rec, windowMs, sampler ? sampler->PeriodMs() : kDefaultPeriodMs, end, TextsOf(page_));
    // Axes of units no longer plotted are detached and deleted later; the others stay, keeping
    // their place and title.
    for (auto it = axesKept.units.begin(); it != axesKept.units.end();) {
        if (std::any_of(plot.axes.begin(), plot.axes.end(), [&](const ValueAxis& a) { return a.unit == it->first; })) {
            ++it;
            continue;
        }
        chart->removeAxis(it->second);
        it->second->deleteLater();
        it = axesKept.units.erase(it);
    }
    std::vector<QValueAxis*> axes;
    for (const ValueAxis& a : plot.axes) {
        // operator[] makes a null entry for a new unit; only then is an axis built, titled and
        // placed on its side.
        QValueAxis*& axis = axesKept.units[a.unit];
        if (!axis) {
            axis = new QValueAxis;
            axis->setTitleText(Q(a.title));
            chart->addAxis(axis, a.left ? Qt::AlignLeft : Qt::AlignRight);
        }
        axis->setRange(a.low, a.high);
        axis->setTickCount(static_cast<int>(a.ticks.size()));
        // A decimals of 2 gives the format "%.2f".
        axis->setLabelFormat(QStringLiteral("%.%1f").arg(a.decimals));
        axes.push_back(axis);
    }

    for (const SeriesPlot& series : plot.series) {
        const QColor color = ToQColor(series.colour);
        const QString name = Q(series.label);
        bool first = true;
        for (const PlotLine& points : series.lines) {
            QList<QPointF> segment;
            // x is the sample time in milliseconds since the epoch, the scale QDateTimeAxis reads.
            for (const PlotPoint& p : points) segment.append(QPointF(static_cast<qreal>(p.timeMs), p.value));
            auto* line = new QLineSeries;
            line->setName(name);
            line->setColor(color);
            // A stretch of one sample draws no line, so its point is shown instead.
            line->setPointsVisible(segment.size() == 1);
            line->replace(segment);
            chart->addSeries(line);
            line->attachAxis(timeAxis);
            // series.axis is a position in plot.axes, the order the axes vector was filled in.
            line->attachAxis(axes[series.axis]);
            // One legend entry per series, not per stretch.
            for (QLegendMarker* m : chart->legend()->markers(line)) m->setVisible(first);
            first = false;
            if (!interactive) continue;
            // The series is captured by value so the read-out can still format values after this
            // loop's data is gone.
            connect(line, &QLineSeries::hovered, this, [this, line, series](const QPointF& p, bool on) {
                if (!on) return;
                const QPointF n = Nearest(line, p.x());
                ShowReadOut(Q(PointText(series, PlotPoint{static_cast<int64_t>(n.x()), n.y()})));
            });
        }
    }

    // Sets made elsewhere: a dashed line across the plot at their time, with
    // the event's text along it (whole on hover).
    for (const PlotMarker& m : plot.markers) {
        auto* line = new QLineSeries;
        QPen pen(ToQColor(MarkerColour(m.success)));
        pen.setStyle(Qt::DashLine);
        pen.setWidth(2);
        line->setPen(pen);
        line->setName(Q(m.label));
        // From 0 to 1 on the marker axis: a vertical line across the whole plot at the set's time.
        line->append(static_cast<qreal>(m.timeMs), 0);
        line->append(static_cast<qreal>(m.timeMs), 1);
        chart->addSeries(line);
        line->attachAxis(timeAxis);
        line->attachAxis(axesKept.marker);
        for (QLegendMarker* lm : chart->legend()->markers(line)) lm->setVisible(false);
        // A child of the chart, turned -90 degrees so its text reads upwards.
        auto* label = new QGraphicsSimpleTextItem(chart);
        label->setBrush(pen.color().darker(120));
        label->setRotation(-90);
        label->setToolTip(Q(m.tip));
        label->setZValue(20);
        // The label keeps its time and full text; PlaceLabels positions and elides it.
        labels.push_back(Label{label, static_cast<qreal>(m.timeMs), Q(m.label)});
        if (interactive) {
            const QString tip = Q(m.tip);
            connect(line, &QLineSeries::hovered, this, [this, tip](const QPointF&, bool on) {
                if (on) ShowReadOut(tip);
            });
        }
    }
    PlaceLabels(chart, axesKept.marker, labels);
}

// Each marker's label reads upwards beside its line, elided to the plot's height.
void MonitorView::PlaceLabels(QChart* chart, QAbstractAxis* markerAxis, std::vector<Label>& labels) {
    // Nothing is placed before the chart has a plot area.
    const QRectF plot = chart->plotArea();
    if (plot.isEmpty()) return;
    QLineSeries* anchor = nullptr;
    // Any series on the marker axis serves as the anchor: all share the time axis, so each maps a
    // time to the same x.
    for (QAbstractSeries* s : chart->series())
        if (s->attachedAxes().contains(markerAxis)) anchor = qobject_cast<QLineSeries*>(s);
    if (!anchor) return;
    for (Label& l : labels) {
        const QPointF at = chart->mapToPosition(QPointF(l.x, 0), anchor);
        const QFontMetrics metrics(l.item->font());
        // Elided to the plot's height less 8 px, then hidden when its line falls outside the
        // plot's left and right edges.
        l.item->setText(metrics.elidedText(l.text, Qt::ElideRight, static_cast<int>(plot.height()) - 8));
        l.item->setPos(at.x() + 2, plot.bottom() - 4);
        l.item->setVisible(at.x() >= plot.left() && at.x() <= plot.right());
    }
}

void MonitorView::ShowReadOut(const QString& text) {
    // The full text stays in the tooltip; the label shows what fits its width.
    readOut_->setToolTip(text);
    readOut_->setText(readOut_->fontMetrics().elidedText(text, Qt::ElideRight, readOut_->width()));
}

// The columns come from the current snapshot and the ticked series; no sampler gives an empty
// recording.
bool MonitorView::ExportCsv(const QString& path) {
    if (lifetime_.expired()) return false;
    Monitor* sampler = Sampler();
    const std::vector<const monitor::SeriesDef*> columns =
        monitor::CsvColumns(sampler ? sampler->Snapshot() : monitor::Recording{}, Plotted());
    const std::string csv = page_.Csv(columns);
    return SaveFileBeside(path, QByteArray(csv.data(), static_cast<qsizetype>(csv.size())));
}

// A separate, off-screen chart with its own Axes, so the on-screen chart's kept axes and labels
// stay untouched.
std::unique_ptr<QChartView> MonitorView::ExportView(QSize size) {
    Monitor* sampler = Sampler();
    const Recording rec = sampler ? sampler->Snapshot() : Recording{};
    const TimeRange range = VisibleRange(rec, sampler ? sampler->WindowMs() : kDefaultWindowMs, SystemClockMs());
    const int64_t start = range.startMs, end = range.endMs;

    auto* chart = new QChart;
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(12, 8, 12, 8));
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(13);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const std::string serial = page_.Context().session ? page_.Context().session->SerialNumber() : std::string();
    chart->setTitle(Q(
        ExportTitle(page_.Label("IDC_MONITOR_PNG_TITLE"),
                    serial.empty() ? std::string() : Q(page_.Label("IDC_MONITOR_LOGGER")).arg(Q(serial)).toStdString(),
                    QDateTime::fromMSecsSinceEpoch(start).toString(format).toStdString(),
                    QDateTime::fromMSecsSinceEpoch(end).toString(format).toStdString())));
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QFont legendFont = chart->legend()->font();
    legendFont.setPointSizeF(10);
    chart->legend()->setFont(legendFont);
    auto view = std::make_unique<QChartView>(chart);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resize(size);
    Axes axes;
    // Shared because the plotAreaChanged handler outlives this call and must keep the labels
    // alive.
    auto labels = std::make_shared<std::vector<Label>>();
    Draw(chart, axes, rec, start, end, false, *labels);
    QAbstractAxis* markerAxis = axes.marker;
    connect(chart, &QChart::plotAreaChanged, chart,
            [chart, markerAxis, labels] { PlaceLabels(chart, markerAxis, *labels); });
    // Lays the chart out at its size, so the plot area and the labels are placed.
    view->grab();
    return view;
}

bool MonitorView::ExportPng(const QString& path, QSize size) {
    // An empty size gives false without drawing.
    if (lifetime_.expired() || size.isEmpty()) return false;
    const std::unique_ptr<QChartView> view = ExportView(size);
    // Filled white first, so the exported image has no transparent background.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), view->rect());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded in memory and written only once encoding succeeded.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return SaveFileBeside(path, bytes);
}

void MonitorView::ExportCsvAsked() {
    // The suggested name carries the local time, e.g. kelvora-monitor-20240101-120000.csv.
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
    // The picture's size: a slide or a report page wants more than the screen shows.
    QDialog ask(this);
    ask.setWindowTitle(Q(page_.Label("IDC_MONITOR_PNG_SIZE")));
    auto* form = new QFormLayout(&ask);
    auto* width = new QSpinBox(&ask);
    auto* height = new QSpinBox(&ask);
    width->setObjectName(QStringLiteral("monitorPngWidth"));
    height->setObjectName(QStringLiteral("monitorPngHeight"));
    width->setRange(320, 8000);
    height->setRange(200, 8000);
    width->setValue(pngSize_.width());
    height->setValue(pngSize_.height());
    width->setSuffix(QStringLiteral(" px"));
    height->setSuffix(QStringLiteral(" px"));
    auto* both = new QHBoxLayout;
    both->addWidget(width);
    both->addWidget(new QLabel(QStringLiteral("\u00d7"), &ask));
    both->addWidget(height);
    form->addRow(Q(page_.Label("IDC_MONITOR_PNG_SIZE")), both);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(buttons);
    if (ask.exec() != QDialog::Accepted) return;
    // The size is remembered only when accepted, even if the file dialog is then cancelled.
    pngSize_ = QSize(width->value(), height->value());
    const QString path = QFileDialog::getSaveFileName(this, png_->text(), name, QStringLiteral("PNG (*.png)"));
    if (path.isEmpty()) return;
    if (!ExportPng(path, pngSize_))
        QMessageBox::warning(this, QString::fromUtf8(kApplicationTitle),
                             Q(page_.Label("MSG_MONITOR_SAVE_FAILED")).arg(path));
}

// Shown, the sampler polls and the chart follows; hidden (another page, the
// window minimised or closed), neither.
void MonitorView::showEvent(QShowEvent* event) {
    // Draws at once rather than waiting half a second for the first tick.
    QWidget::showEvent(event);
    if (Monitor* sampler = Sampler()) sampler->Start();
    timer_->start();
    Refresh();
}

bool MonitorView::eventFilter(QObject* watched, QEvent* event) {
    // The page grew or shrank: the frame, and the chart in it, with it.
    if (event->type() == QEvent::Resize && watched == parentWidget()->parentWidget()) {
        QWidget* frame = parentWidget();
        const QSize room = static_cast<QWidget*>(watched)->size() - QSize(frame->x(), frame->y());
        frame->resize(room.expandedTo(frame->minimumSize()));
    }
    return QWidget::eventFilter(watched, event);
}

void MonitorView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The timer stops before the sampler, so no tick redraws from a stopped sampler.
    timer_->stop();
    if (Monitor* sampler = Sampler()) sampler->Stop();
}

}  // namespace kelvora
