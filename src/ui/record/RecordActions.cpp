#include "ui/record/RecordActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPageSize>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/contract/PageContext.h"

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
    QTableWidget* table = nullptr;
    QDialog* dialog = TableDialog(window_, T("Compare", "比较"), table);
    auto* all = new QCheckBox(T("Show equal fields too", "同时显示相同的字段"), dialog);
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(0, all);
    const QStringList heads{T("Group", "组"), T("Field", "字段"), T("Snapshot", "快照"), bName};
    auto fill = [=](bool showAll) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& d : record::Compare(a, b, showAll)) rows.push_back({d.group, d.field, d.a, d.b});
        FillTable(table, heads, rows);
    };
    connect(all, &QCheckBox::toggled, dialog, fill);
    fill(false);
    dialog->show();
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

std::string RecordActions::ReportHtml(const record::Json& snapshot) const {
    static const std::vector<EventEntry> none;
    return record::ReportHtml(snapshot, context_.app ? context_.app->CurrentEvents() : none,
                              Chinese() ? record::ReportLanguage::kChinese : record::ReportLanguage::kEnglish);
}

bool RecordActions::WritePdf(const QString& html, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Commissioning report"));
        writer.setCreator(QStringLiteral("Kelvora"));
        QTextDocument document;
        document.setHtml(html);
        document.print(&writer);
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

void RecordActions::OnReport() {
    auto snapshot = OpenSnapshot(T("Report of Snapshot", "快照报告"));
    if (!snapshot) return;
    const QString pdf = QFileDialog::getSaveFileName(
        window_, T("Save Report", "保存报告"),
        QStringLiteral("report-%1.pdf").arg(Q(snapshot->at("logger").value("serial_number", ""))),
        QStringLiteral("PDF (*.pdf)"));
    if (pdf.isEmpty()) return;
    const QString html = Q(ReportHtml(*snapshot));
    // The same content as HTML beside the PDF.
    QString htmlPath = pdf;
    if (htmlPath.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) htmlPath.chop(4);
    htmlPath += QStringLiteral(".html");
    QFile htmlFile(htmlPath);
    const bool htmlOk = htmlFile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                        htmlFile.write(html.toUtf8()) == html.toUtf8().size();
    htmlFile.close();
    if (!WritePdf(html, pdf) || !htmlOk) {
        QMessageBox::warning(window_, QString(), T("Cannot write %1", "无法写入 %1").arg(htmlOk ? pdf : htmlPath));
        return;
    }
    const std::string name = QFileInfo(pdf).fileName().toStdString();
    LogEvent("Commissioning report saved: " + name, "调试报告已保存: " + name);
}

}  // namespace kelvora
