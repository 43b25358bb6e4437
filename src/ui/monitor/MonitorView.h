#pragma once
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pages/monitor/MonitorPage.h"
#include "pages/monitor/monitor_view_model.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QDateTimeAxis;
class QValueAxis;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvora {

// The live monitor on screen, inside the monitor page's frame: the period and
// window choices, pause, CSV and PNG export above; the series to plot (the
// legend, ticked by the user) beside the chart; a read-out of the point under
// the mouse below. The page's sampler records; this view only draws what it
// recorded, while it is shown.
class MonitorView : public QWidget {
    Q_OBJECT
public:
    MonitorView(MonitorPage& page, QWidget* frame);
    ~MonitorView() override;

    // Draws the recording now (the view's timer does it when something changed).
    void Refresh();
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // Exports; false when the file could not be written. The picture is
    // drawn afresh at `size` with a title (the logger and the time range) and
    // the legend of the plotted series.
    bool ExportCsv(const QString& path);
    static constexpr int kPngWidth = 1600, kPngHeight = 900;
    bool ExportPng(const QString& path, QSize size = QSize(kPngWidth, kPngHeight));
    // The chart of an exported picture, laid out at `size` but not yet
    // rendered (ExportPng renders it); the caller owns it.
    std::unique_ptr<QChartView> ExportView(QSize size);
    // Ticks or unticks a series of the legend by its id ("rt.meter").
    void SetPlotted(const char* seriesId, bool plotted);

    QChartView* ChartView() const { return chartView_; }
    QTreeWidget* Legend() const { return legend_; }
    QLabel* ReadOut() const { return readOut_; }
    QComboBox* PeriodBox() const { return period_; }
    QComboBox* WindowBox() const { return window_; }

    // The Set markers' labels on screen (each with the event's whole text as its tooltip).
    const std::vector<QGraphicsSimpleTextItem*>& MarkerLabels() const { return markerLabels_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The axes one chart keeps from one drawing to the next.
    struct Axes {
        QDateTimeAxis* time = nullptr;
        QValueAxis* marker = nullptr;
        std::map<std::string, QValueAxis*> units;
    };
    struct Label {
        QGraphicsSimpleTextItem* item;
        qreal x;
        QString text;
    };
    // Draws the recording into `chart` between start and end; `labels` gets
    // the markers' labels (placed by PlaceLabels once the plot area is known).
    void Draw(QChart* chart, Axes& axes, const monitor::Recording& rec, int64_t start, int64_t end, bool interactive,
              std::vector<Label>& labels);
    static void PlaceLabels(QChart* chart, QAbstractAxis* markerAxis, std::vector<Label>& labels);
    void FitLegend();
    void Relabel();
    void FillChoices();
    void PlottedChanged();
    std::vector<const monitor::SeriesDef*> Plotted() const;
    void ExportCsvAsked();
    void ExportPngAsked();
    void ShowReadOut(const QString& text);
    // The page's sampler; null once the page is gone (the window's
    // destruction ends the pages before their widgets).
    monitor::Monitor* Sampler() const { return lifetime_.expired() ? nullptr : page_.Sampler(); }

    MonitorPage& page_;
    std::weak_ptr<const int> lifetime_;
    QComboBox* period_ = nullptr;
    QComboBox* window_ = nullptr;
    QLabel* periodLabel_ = nullptr;
    QLabel* windowLabel_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* csv_ = nullptr;
    QPushButton* png_ = nullptr;
    QTreeWidget* legend_ = nullptr;
    QChart* chart_ = nullptr;
    // Kept from one drawing to the next: the time axis, the hidden axis of
    // the markers, and one value axis per unit plotted.
    Axes axes_;
    std::vector<Label> labels_;
    std::vector<QGraphicsSimpleTextItem*> markerLabels_;
    QChartView* chartView_ = nullptr;
    QLabel* readOut_ = nullptr;
    QTimer* timer_ = nullptr;
    std::vector<QTreeWidgetItem*> items_;  // AllSeries() order
    monitor::MonitorViewModel model_;      // the ticks as the legend shows them
    uint64_t drawn_ = ~uint64_t{0};        // the sampler's generation last drawn
    QSize pngSize_{kPngWidth, kPngHeight};
    bool paused_ = false;
    bool filling_ = false;
};

}  // namespace kelvora
