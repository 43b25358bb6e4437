#include "ui/record/RecordActions.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/contract/PageContext.h"
#include "record/plain_words.h"
#include "ui/record/SaveFile.h"

namespace kelvora {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void FillTable(QTableWidget* table, const QStringList& heads, const std::vector<std::vector<std::string>>& rows) {
    table->clear();
    table->setColumnCount(static_cast<int>(heads.size()));
    table->setHorizontalHeaderLabels(heads);
    table->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            table->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Q(rows[r][c])));
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QDialog* TableDialog(QWidget* parent, const QString& title, QTableWidget*& table) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->resize(720, 420);
    auto* layout = new QVBoxLayout(dialog);
    table = new QTableWidget(dialog);
    table->setObjectName(QStringLiteral("recordTable"));
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace

RecordActions::RecordActions(QWidget* window, PageContext& context)
    : QObject(window), window_(window), context_(context) {}

bool RecordActions::Chinese() const { return context_.app && context_.app->currentLanguage() == "Chinese"; }

QString RecordActions::T(const char* english, const char* chinese) const {
    return QString::fromUtf8(Chinese() ? chinese : english);
}

void RecordActions::AddTo(QMenu* menu) {
    if (!menu) return;
    menu->addSeparator();
    struct Entry {
        const char* name;
        const char* en;
        const char* zh;
        void (RecordActions::*slot)();
    };
    const Entry entries[] = {
        {"recordSnapshot", "Snapshot...", "快照...", &RecordActions::OnSnapshot},
        {"recordCompare", "Compare...", "比较...", &RecordActions::OnCompare},
        {"recordRestore", "Restore...", "恢复...", &RecordActions::OnRestore},
        {"recordReport", "Commissioning Report...", "调试报告...", &RecordActions::OnReport},
    };
    for (const Entry& e : entries) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(e.name));
        connect(action, &QAction::triggered, this, e.slot);
        // The language can change while the window is open.
        connect(menu, &QMenu::aboutToShow, action, [this, action, e] { action->setText(T(e.en, e.zh)); });
        action->setText(T(e.en, e.zh));
    }
}

void RecordActions::LogEvent(const std::string& english, const std::string& chinese) {
    if (!context_.app) return;
    context_.app->LogEvent(english, chinese);
    if (context_.mainWindow) context_.mainWindow->RefreshEventList();
}

record::Json RecordActions::TakeSnapshotWithProgress() {
    QProgressDialog progress(T("Reading the logger's settings...", "正在读取数据采集器的设置..."), T("Cancel", "取消"),
                             0, 1, window_);
    progress.setObjectName(QStringLiteral("recordProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    record::Json snapshot =
        record::TakeSnapshot(*context_.session, {}, [&](size_t done, size_t total, const std::string& group) {
            progress.setMaximum(static_cast<int>(total));
            progress.setValue(static_cast<int>(done));
            if (!group.empty()) progress.setLabelText(Q(group));
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    return snapshot;
}

void RecordActions::OnSnapshot() {
    if (!context_.session || context_.session->SerialNumber().empty()) {
        QMessageBox::warning(window_, QString(), T("No logger is connected.", "未连接数据采集器。"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        window_, T("Save Snapshot", "保存快照"),
        QStringLiteral("snapshot-%1.json").arg(Q(context_.session->SerialNumber())), QStringLiteral("JSON (*.json)"));
    if (path.isEmpty()) return;
    std::string error;
    // Nothing is read from the logger for a file that cannot be written.
    if (!record::CanSaveSnapshot(path.toStdString(), error)) {
        QMessageBox::warning(window_, QString(), Q(error));
        return;
    }
    const record::Json snapshot = TakeSnapshotWithProgress();
    if (!record::SaveSnapshot(snapshot, path.toStdString(), error)) {
        QMessageBox::warning(window_, QString(), Q(error));
        return;
    }
    lastSnapshot_ = snapshot.dump(2);
    int failed = 0;
    for (const auto& [name, g] : snapshot["groups"].items()) failed += g["ok"].get<bool>() ? 0 : 1;
    const std::string file = QFileInfo(path).fileName().toStdString();
    LogEvent("Snapshot saved: " + file, "快照已保存: " + file);
    QString summary =
        T("%1 groups read, %2 failed.", "已读取 %1 组, %2 组失败。").arg(snapshot["groups"].size()).arg(failed);
    if (!snapshot["complete"].get<bool>()) summary += T(" Stopped early.", " 已提前停止。");
    QMessageBox::information(window_, QString(), summary);
}

std::optional<record::Json> RecordActions::OpenSnapshot(const QString& title) {
    const QString path = QFileDialog::getOpenFileName(window_, title, QString(), QStringLiteral("JSON (*.json)"));
    if (path.isEmpty()) return std::nullopt;
    std::string error;
    auto s = record::LoadSnapshot(path.toStdString(), error);
    if (!s) QMessageBox::warning(window_, QString(), Q(error));
    return s;
}

void RecordActions::ShowCompare(const record::Json& a, const record::Json& b, const QString& bName) {
    OpenCompare(a, b, bName)->show();
}

QDialog* RecordActions::OpenCompare(const record::Json& a, const record::Json& b, const QString& bName) {
    QTableWidget* table = nullptr;
    QDialog* dialog = TableDialog(window_, T("Compare", "比较"), table);
    dialog->resize(900, 520);
    auto* all = new QCheckBox(T("Show equal fields too", "同时显示相同的字段"), dialog);
    all->setObjectName(QStringLiteral("compareAll"));
    auto* summary = new QLabel(dialog);
    summary->setObjectName(QStringLiteral("compareSummary"));
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(0, summary);
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(1, all);
    const QStringList heads{T("Difference", "差异"), T("Group", "组"), T("Setting", "设置"), T("Snapshot", "快照"),
                            bName};
    const bool zh = Chinese();
    auto fill = [this, a, b, dialog, table, summary, heads, zh](bool showAll) {
        const auto rows = record::CompareRows(a, b, showAll, zh);
        table->clear();
        table->setColumnCount(static_cast<int>(heads.size()));
        table->setHorizontalHeaderLabels(heads);
        table->setRowCount(static_cast<int>(rows.size()));
        int differing = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            const record::CompareRow& row = rows[r];
            differing += row.differs ? 1 : 0;
            const QString cells[] = {QString::fromUtf8(record::DiffersMark(row.differs, zh)), Q(row.groupTitle),
                                     Q(row.title), Q(row.a), Q(row.b)};
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                item->setToolTip(cells[c]);
                if (row.differs) {
                    // Colour for the eye; the mark column says it in words for
                    // a screen reader and a black-and-white printout.
                    item->setBackground(QColor(255, 226, 196));
                    item->setForeground(QColor(0, 0, 0));
                    if (c == 0 || c >= 3) {
                        QFont bold = item->font();
                        bold.setBold(true);
                        item->setFont(bold);
                    }
                }
                item->setData(Qt::AccessibleTextRole,
                              (c == 0 ? QString() : cells[0] + QStringLiteral(": ")) + cells[c]);
                table->setItem(static_cast<int>(r), c, item);
            }
        }
        summary->setText(differing == 0 ? T("No differences.", "没有差异。")
                                        : T("%1 settings differ; they are listed first and marked \u2260.",
                                            "%1 项设置不同; 它们列在最前面并标有 \u2260。")
                                              .arg(differing));
        // Columns as wide as their texts, each resizable by the user; the
        // two values share what is left.
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(true);
        table->resizeColumnsToContents();
        // Long values (a meter table's 22 registers) do not push the other
        // side off the page: the two values share the room left, elided in
        // the middle, whole in their tooltips.
        const int room = std::max(table->viewport()->width(), dialog->width() - 60) - table->verticalHeader()->width() -
                         table->columnWidth(0) - table->columnWidth(1) - table->columnWidth(2);
        if (table->columnWidth(3) + table->columnWidth(4) > room)
            table->setColumnWidth(3, std::clamp(table->columnWidth(3), 80, std::max(80, room / 2)));
        table->setTextElideMode(Qt::ElideMiddle);
        table->setWordWrap(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
    };
    connect(all, &QCheckBox::toggled, dialog, fill);
    fill(false);
    return dialog;
}

void RecordActions::OnCompare() {
    auto a = OpenSnapshot(T("Compare Snapshot", "比较快照"));
    if (!a) return;
    QMessageBox ask(
        QMessageBox::Question, T("Compare", "比较"),
        T("Compare with the connected logger or with another snapshot?", "与已连接的数据采集器还是另一个快照比较?"),
        QMessageBox::NoButton, window_);
    QPushButton* live = ask.addButton(T("Logger", "数据采集器"), QMessageBox::AcceptRole);
    QPushButton* file = ask.addButton(T("Snapshot...", "快照..."), QMessageBox::AcceptRole);
    ask.addButton(QMessageBox::Cancel);
    ask.exec();
    if (ask.clickedButton() == file) {
        if (auto b = OpenSnapshot(T("Compare With", "比较对象")))
            ShowCompare(*a, *b, T("Other snapshot", "另一个快照"));
    } else if (ask.clickedButton() == live) {
        if (!context_.session || context_.session->SerialNumber().empty()) {
            QMessageBox::warning(window_, QString(), T("No logger is connected.", "未连接数据采集器。"));
            return;
        }
        ShowCompare(*a, TakeSnapshotWithProgress(), T("Logger", "数据采集器"));
    }
}

void RecordActions::OnRestore() {
    if (!context_.session || context_.session->SerialNumber().empty()) {
        QMessageBox::warning(window_, QString(), T("No logger is connected.", "未连接数据采集器。"));
        return;
    }
    auto snapshot = OpenSnapshot(T("Restore Snapshot", "恢复快照"));
    if (!snapshot) return;

    // The groups to write: none ticked at first.
    QDialog choose(window_);
    choose.setWindowTitle(T("Restore", "恢复"));
    auto* layout = new QVBoxLayout(&choose);
    layout->addWidget(new QLabel(
        T("Write these groups to logger %1:", "将以下组写入数据采集器 %1:").arg(Q(context_.session->SerialNumber())),
        &choose));
    std::vector<std::pair<QCheckBox*, std::string>> boxes;
    for (const record::GroupSpec& g : record::Groups()) {
        if (!g.write || !snapshot->at("groups").contains(g.name)) continue;
        const bool ok = snapshot->at("groups")[g.name].value("ok", false);
        QString text = Q(Chinese() ? g.titleZh : g.title);
        if (g.identityBound) text += T("  (this logger and plant only)", "  (仅限此数据采集器和电站)");
        if (!ok) text += T("  (read failed in the snapshot)", "  (快照中读取失败)");
        auto* box = new QCheckBox(text, &choose);
        box->setObjectName(Q("restore_" + g.name));
        box->setEnabled(ok);
        layout->addWidget(box);
        boxes.emplace_back(box, g.name);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &choose);
    connect(buttons, &QDialogButtonBox::accepted, &choose, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &choose, &QDialog::reject);
    layout->addWidget(buttons);
    if (choose.exec() != QDialog::Accepted) return;

    record::RestoreOptions options;
    for (const auto& [box, name] : boxes)
        if (box->isChecked()) options.groups.push_back(name);
    if (options.groups.empty()) return;
    const std::string target = context_.session->SerialNumber();
    const std::string why = record::ConfirmationNeeded(*context_.session, *snapshot, options.groups);
    if (!why.empty()) {
        const auto answer =
            QMessageBox::question(window_, T("Restore", "恢复"),
                                  T("Write to logger %1?\n\n%2", "写入数据采集器 %1?\n\n%2").arg(Q(target), Q(why)),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes) options.confirmedSerial = target;
    }
    QProgressDialog progress(T("Writing...", "正在写入..."), T("Cancel", "取消"), 0,
                             static_cast<int>(options.groups.size()), window_);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const auto outcomes = record::Restore(
        *context_.session, *snapshot, options,
        [this](const std::string& en, const std::string& zh) { LogEvent(en, zh); },
        [&](size_t done, size_t, const std::string& group) {
            progress.setValue(static_cast<int>(done));
            progress.setLabelText(Q(group));
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    // The pages that show a group written (or tried) read it again: what they
    // show is then what the logger has, not what was typed before.
    std::vector<std::string> written;
    for (const auto& o : outcomes) written.push_back(o.group);
    context_.windows.TellGroupsRestored(written);
    QTableWidget* table = nullptr;
    QDialog* dialog = TableDialog(window_, T("Restore Result", "恢复结果"), table);
    std::vector<std::vector<std::string>> rows;
    for (const auto& o : outcomes) rows.push_back({o.group, record::StatusText(o.status), o.detail});
    FillTable(table, {T("Group", "组"), T("Result", "结果"), T("Detail", "详情")}, rows);
    dialog->show();
}

std::string RecordActions::ReportHtml(const record::Json& snapshot, const record::ReportCover& cover) const {
    static const std::vector<JournalEntry> none;
    return record::ReportHtml(snapshot, cover, context_.app ? context_.app->Journal() : none,
                              Chinese() ? record::ReportLanguage::kChinese : record::ReportLanguage::kEnglish);
}

bool RecordActions::WritePdf(const QString& html, const QString& path, const Footer& footer, const QString& title) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(16, 14, 16, 12), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(title.isEmpty() ? QStringLiteral("Commissioning report") : title);
        writer.setCreator(QStringLiteral("Kelvora"));
        // Laid out for the writer itself: points in the HTML are points on paper.
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&writer);
        QFont font = document.defaultFont();
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(html);
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        QFont footerFont = font;
        footerFont.setPointSizeF(9);
        const int footerHeight = QFontMetrics(footerFont, &writer).height() * 2;
        const QSizeF body(page.width(), page.height() - footerHeight);
        document.setPageSize(body);
        const int pages = document.pageCount();
        QPainter painter(&writer);
        if (!painter.isActive()) return false;
        for (int i = 0; i < pages; ++i) {
            if (i > 0) writer.newPage();
            painter.save();
            painter.translate(0, -i * body.height());
            const QRectF visible(0, i * body.height(), body.width(), body.height());
            painter.setClipRect(visible);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = visible;
            document.documentLayout()->draw(&painter, context);
            painter.restore();
            if (footer) {
                painter.setFont(footerFont);
                painter.setPen(QColor(60, 60, 60));
                const QRectF foot(0, body.height(), body.width(), footerHeight);
                painter.drawLine(QPointF(0, foot.top() + footerHeight / 4.0),
                                 QPointF(body.width(), foot.top() + footerHeight / 4.0));
                painter.drawText(foot.adjusted(0, footerHeight / 3.0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 footer(i + 1, pages));
            }
        }
        painter.end();
    }
    return !bytes.isEmpty() && SaveFileBeside(path, bytes);
}

std::string RecordActions::CoverFile() const {
    if (!context_.app || context_.app->settingsFilePath().empty()) return {};
    const std::string& settings = context_.app->settingsFilePath();
    const size_t slash = settings.rfind('/');
    return (slash == std::string::npos ? std::string(".") : settings.substr(0, slash)) + "/report.ini";
}

std::optional<record::ReportCover> RecordActions::AskCover() {
    const std::string file = CoverFile();
    record::ReportCover cover = file.empty() ? record::ReportCover{} : record::LoadReportCover(file);
    QDialog dialog(window_);
    dialog.setObjectName(QStringLiteral("reportDialog"));
    dialog.setWindowTitle(T("Commissioning Report", "调试报告"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(T("These names go on the report's cover and are remembered for the next report.",
                                   "这些名称印在报告封面上, 并为下一份报告保留。"),
                                 &dialog));
    auto* form = new QFormLayout;
    struct Field {
        const char* name;
        const char* en;
        const char* zh;
        std::string* value;
    };
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    std::string date = today.toStdString();
    const Field fields[] = {
        {"reportPlant", "Plant name:", "电站名称:", &cover.plant},
        {"reportSite", "Site:", "地点:", &cover.site},
        {"reportOwner", "Owner:", "业主:", &cover.owner},
        {"reportInstaller", "Installer:", "安装人员:", &cover.installer},
        {"reportCompany", "Company:", "公司:", &cover.company},
        {"reportDate", "Date:", "日期:", &date},
    };
    std::vector<QLineEdit*> edits;
    for (const Field& f : fields) {
        auto* edit = new QLineEdit(Q(*f.value), &dialog);
        edit->setObjectName(QString::fromLatin1(f.name));
        edit->setMinimumWidth(320);
        form->addRow(T(f.en, f.zh), edit);
        edits.push_back(edit);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    for (size_t i = 0; i < edits.size(); ++i) *fields[i].value = edits[i]->text().trimmed().toStdString();
    cover.date = date;
    if (!file.empty()) record::SaveReportCover(file, cover);
    return cover;
}

void RecordActions::OnReport() {
    auto snapshot = OpenSnapshot(T("Report of Snapshot", "快照报告"));
    if (!snapshot) return;
    const auto cover = AskCover();
    if (!cover) return;
    const QString pdf = QFileDialog::getSaveFileName(
        window_, T("Save Report", "保存报告"),
        QStringLiteral("report-%1.pdf").arg(Q(snapshot->at("logger").value("serial_number", ""))),
        QStringLiteral("PDF (*.pdf)"));
    if (pdf.isEmpty()) return;
    const QString html = Q(ReportHtml(*snapshot, *cover));
    // The same content as HTML beside the PDF.
    QString htmlPath = pdf;
    if (htmlPath.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) htmlPath.chop(4);
    htmlPath += QStringLiteral(".html");
    const bool htmlOk = SaveFileBeside(htmlPath, html.toUtf8());
    const auto language = Chinese() ? record::ReportLanguage::kChinese : record::ReportLanguage::kEnglish;
    const record::Json s = *snapshot;
    const bool pdfOk = WritePdf(
        html, pdf, [s, language](int page, int pages) { return Q(record::ReportFooter(s, language, page, pages)); },
        Q(record::ReportTitle(s, language)));
    if (!pdfOk || !htmlOk) {
        QMessageBox::warning(window_, QString(), T("Cannot write %1", "无法写入 %1").arg(pdfOk ? htmlPath : pdf));
        return;
    }
    const std::string name = QFileInfo(pdf).fileName().toStdString();
    LogEvent("Commissioning report saved: " + name, "调试报告已保存: " + name);
}

}  // namespace kelvora
