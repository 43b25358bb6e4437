/*
 * Shows the record flow in Qt. RecordActions is the RecordView that RecordFlow calls for file
 * choices, questions, progress, tables and PDFs, and its menu actions hand their choice to
 * flow_.Run. Ask, ChooseGroups and AskCover run modal through exec and return the user's answer.
 * The compare and result tables are shown without blocking and delete themselves when closed.
 * progress_ lives from BeginProgress to EndProgress. WritePdf lays the HTML out on A4 pages in
 * memory and only then passes the bytes to SaveFileBeside.
 */
#include "ui/record/RecordActions.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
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

#include "ui/record/SaveFile.h"

namespace kelvora {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so every text from the flow must be UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// clear() drops the old items and headers first, so a second fill does not keep stale cells; a row
// shorter than the headings leaves its last cells empty.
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

// The table is handed back through the reference, and the dialog is the return value. The layout
// is a QVBoxLayout holding the table and then the buttons, and OpenCompare inserts its widgets
// above them by index. With WA_DeleteOnClose the caller only shows the dialog and keeps no
// pointer, because closing it deletes it and the table with it.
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
    // The Close button has the reject role; reject() ends the dialog, and with WA_DeleteOnClose
    // that deletes it.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace

// Parented to the window, so the window's destruction deletes this object; flow_ gets this object
// as its RecordView.
RecordActions::RecordActions(QWidget* window, PageContext& context)
    : QObject(window), window_(window), flow_(context, *this) {}

RecordActions::~RecordActions() = default;

void RecordActions::AddTo(QMenu* menu) {
    if (!menu) return;
    menu->addSeparator();
    for (const RecordMenuEntry& e : RecordMenu()) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(e.name));
        const RecordAction which = e.action;
        // which is copied into the lambda, so each action runs its own entry whatever the loop
        // does later.
        connect(action, &QAction::triggered, this, [this, which] { flow_.Run(which); });
        // The language can change while the window is open.
        connect(menu, &QMenu::aboutToShow, action,
                [this, action, e] { action->setText(QString::fromUtf8(e.In(flow_.Chinese()))); });
        // Sets the first text now, so the action has a label before the menu is ever opened.
        action->setText(QString::fromUtf8(e.In(flow_.Chinese())));
    }
}

// Qt returns an empty name on cancel, so the flow receives an empty string. The filter is
// filterName followed by the pattern in parentheses, the form Qt's file dialogs read.
std::string RecordActions::ChooseFileToOpen(const FileChoice& choice) {
    return QFileDialog::getOpenFileName(window_, Q(choice.title), Q(choice.suggestedName),
                                        Q(choice.filterName + " (" + choice.pattern + ")"))
        .toStdString();
}

std::string RecordActions::ChooseFileToSave(const FileChoice& choice) {
    return QFileDialog::getSaveFileName(window_, Q(choice.title), Q(choice.suggestedName),
                                        Q(choice.filterName + " (" + choice.pattern + ")"))
        .toStdString();
}

void RecordActions::Warn(const std::string& text) { QMessageBox::warning(window_, QString(), Q(text)); }

void RecordActions::Inform(const std::string& text) { QMessageBox::information(window_, QString(), Q(text)); }

// A yes/no question returns kAnswerYes or kAnswerNo. Any other question returns the index of the
// clicked button. Example: with three buttons and cancelButton -1, cancel is 2, the third button
// gets the reject role, and closing the box returns 2.
int RecordActions::Ask(const RecordQuestion& question) {
    if (question.yesNo) {
        const auto answer =
            QMessageBox::question(window_, Q(question.title), Q(question.text), QMessageBox::Yes | QMessageBox::No,
                                  question.defaultButton == kAnswerYes ? QMessageBox::Yes : QMessageBox::No);
        return answer == QMessageBox::Yes ? kAnswerYes : kAnswerNo;
    }
    QMessageBox ask(QMessageBox::Question, Q(question.title), Q(question.text), QMessageBox::NoButton, window_);
    const int cancel =
        question.cancelButton >= 0 ? question.cancelButton : static_cast<int>(question.buttons.size()) - 1;
    std::vector<QPushButton*> buttons;
    for (size_t i = 0; i < question.buttons.size(); ++i)
        buttons.push_back(ask.addButton(
            Q(question.buttons[i]), static_cast<int>(i) == cancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    // A default index outside the buttons is ignored and Qt picks the default.
    if (question.defaultButton >= 0 && question.defaultButton < static_cast<int>(buttons.size()))
        ask.setDefaultButton(buttons[static_cast<size_t>(question.defaultButton)]);
    ask.exec();
    // If no listed button was clicked, cancel is returned.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (ask.clickedButton() == buttons[i]) return static_cast<int>(i);
    return cancel;
}

void RecordActions::BeginProgress(const std::string& label, const std::string& cancel, size_t total) {
    // Assigning over progress_ destroys any dialog left from an earlier run. total is cast to int
    // for the dialog's range.
    progress_ = std::make_unique<QProgressDialog>(Q(label), Q(cancel), 0, static_cast<int>(total), window_);
    progress_->setObjectName(QStringLiteral("recordProgress"));
    progress_->setWindowModality(Qt::WindowModal);
    // A minimum duration of 0 shows the dialog at once instead of after Qt's delay.
    progress_->setMinimumDuration(0);
}

bool RecordActions::StepProgress(size_t done, size_t total, const std::string& label) {
    // Without BeginProgress there is nothing to cancel, so the work goes on.
    if (!progress_) return true;
    // The maximum is set on every step because the flow may pass a total different from the one at
    // the start.
    progress_->setMaximum(static_cast<int>(total));
    progress_->setValue(static_cast<int>(done));
    if (!label.empty()) progress_->setLabelText(Q(label));
    // Pumping events repaints the bar and lets a click on cancel register; without it wasCanceled
    // would stay false until the work ended.
    QApplication::processEvents();
    return !progress_->wasCanceled();
}

void RecordActions::EndProgress() {
    // Calling this with no dialog open does nothing.
    if (progress_) progress_->close();
    progress_.reset();
}

// Shown without blocking; the dialog deletes itself when closed.
void RecordActions::ShowCompare(const CompareContent& compare) { OpenCompare(compare)->show(); }

// The two snapshots are turned into table content by the flow; bName names the second side.
QDialog* RecordActions::OpenCompare(const record::Json& a, const record::Json& b, const QString& bName) {
    return OpenCompare(flow_.CompareOf(a, b, bName.toStdString()));
}

QDialog* RecordActions::OpenCompare(const CompareContent& compare) {
    QTableWidget* table = nullptr;
    QDialog* dialog = TableDialog(window_, Q(compare.title), table);
    dialog->resize(900, 520);
    auto* all = new QCheckBox(Q(compare.showAllText), dialog);
    all->setObjectName(QStringLiteral("compareAll"));
    auto* summary = new QLabel(dialog);
    summary->setObjectName(QStringLiteral("compareSummary"));
    // Summary first, then the check box, both above the table.
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(0, summary);
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(1, all);
    // fill rebuilds the whole table for the state of the check box. The table and summary it
    // captures are children of the dialog, and the dialog is the connection's context, so fill
    // never runs after they are gone.
    auto fill = [make = compare.table, dialog, table, summary](bool showAll) {
        const RecordTable content = make(showAll);
        QStringList heads;
        for (const std::string& h : content.headings) heads << Q(h);
        table->clear();
        table->setColumnCount(static_cast<int>(heads.size()));
        table->setHorizontalHeaderLabels(heads);
        table->setRowCount(static_cast<int>(content.rows.size()));
        for (size_t r = 0; r < content.rows.size(); ++r) {
            // marked may be shorter than rows; a row with no entry counts as not differing.
            const bool differs = r < content.marked.size() && content.marked[r];
            const auto& row = content.rows[r];
            for (size_t c = 0; c < row.size(); ++c) {
                const QString text = Q(row[c]);
                auto* item = new QTableWidgetItem(text);
                item->setToolTip(text);
                if (differs) {
                    // Colour for the eye; the mark column says it in words for
                    // a screen reader and a black-and-white printout.
                    item->setBackground(QColor(255, 226, 196));
                    item->setForeground(QColor(0, 0, 0));
                    // Only column 0 and columns 3 and up are bold.
                    if (c == 0 || c >= 3) {
                        QFont bold = item->font();
                        bold.setBold(true);
                        item->setFont(bold);
                    }
                }
                // Each cell after the first is read out with its row's first cell in front: column
                // 2 of a row starting with A reads as "A: " followed by the cell's text.
                item->setData(Qt::AccessibleTextRole, (c == 0 ? QString() : Q(row[0]) + QStringLiteral(": ")) + text);
                table->setItem(static_cast<int>(r), static_cast<int>(c), item);
            }
        }
        summary->setText(Q(content.summary));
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

// Returns nullopt on Cancel and an empty list when OK is pressed with nothing ticked; names keep
// the order of choice.items.
std::optional<std::vector<std::string>> RecordActions::ChooseGroups(const GroupChoice& choice) {
    QDialog choose(window_);
    choose.setWindowTitle(Q(choice.title));
    auto* layout = new QVBoxLayout(&choose);
    layout->addWidget(new QLabel(Q(choice.prompt), &choose));
    std::vector<std::pair<QCheckBox*, std::string>> boxes;
    for (const GroupChoiceItem& item : choice.items) {
        auto* box = new QCheckBox(Q(item.text), &choose);
        box->setObjectName(Q("restore_" + item.name));
        box->setEnabled(item.enabled);
        layout->addWidget(box);
        boxes.emplace_back(box, item.name);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &choose);
    connect(buttons, &QDialogButtonBox::accepted, &choose, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &choose, &QDialog::reject);
    layout->addWidget(buttons);
    if (choose.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> chosen;
    for (const auto& [box, name] : boxes)
        if (box->isChecked()) chosen.push_back(name);
    return chosen;
}

void RecordActions::ShowResults(const RecordTable& results) {
    QTableWidget* table = nullptr;
    QDialog* dialog = TableDialog(window_, Q(results.title), table);
    QStringList heads;
    for (const std::string& h : results.headings) heads << Q(h);
    FillTable(table, heads, results.rows);
    dialog->show();
}

// Returns one answer per field in the form's order, or nullopt on Cancel.
std::optional<std::vector<std::string>> RecordActions::AskCover(const CoverForm& form) {
    QDialog dialog(window_);
    dialog.setObjectName(QStringLiteral("reportDialog"));
    dialog.setWindowTitle(Q(form.title));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(Q(form.prompt), &dialog));
    auto* formLayout = new QFormLayout;
    std::vector<QLineEdit*> edits;
    for (const CoverFormField& f : form.fields) {
        auto* edit = new QLineEdit(Q(f.value), &dialog);
        edit->setObjectName(QString::fromLatin1(f.name));
        edit->setMinimumWidth(320);
        formLayout->addRow(Q(f.label), edit);
        edits.push_back(edit);
    }
    layout->addLayout(formLayout);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> answers;
    for (QLineEdit* edit : edits) answers.push_back(edit->text().toStdString());
    return answers;
}

bool RecordActions::WritePdf(const std::string& html, const std::string& path, const RecordView::Footer& footer,
                             const std::string& title) {
    // The std::string footer is copied into the lambda and its text converted on each page.
    return WritePdf(
        Q(html), Q(path), [footer](int page, int pages) { return Q(footer(page, pages)); }, Q(title));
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
        // Laying out against the writer makes the document use its resolution of 300 dpi, so point
        // sizes in the HTML come out as points on paper.
        document.documentLayout()->setPaintDevice(&writer);
        QFont font = document.defaultFont();
        font.setPointSizeF(10);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(html);
        // The printable area in device pixels: A4's 210 mm minus 32 mm of side margins is 178 mm,
        // about 2102 pixels at 300 dpi.
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        QFont footerFont = font;
        footerFont.setPointSizeF(9);
        // The footer band is two lines of 9-point text, taken from the body's height.
        const int footerHeight = QFontMetrics(footerFont, &writer).height() * 2;
        const QSizeF body(page.width(), page.height() - footerHeight);
        document.setPageSize(body);
        // The page count is read only after the page size is set, because it depends on it.
        const int pages = document.pageCount();
        QPainter painter(&writer);
        if (!painter.isActive()) return false;
        for (int i = 0; i < pages; ++i) {
            if (i > 0) writer.newPage();
            painter.save();
            // Page i shows the slice from i·h to (i+1)·h of the document, moved to the top; the
            // clip keeps the next slice off this page.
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
                // The rule sits a quarter of the way into the footer band, and the text starts a
                // third of the way in.
                painter.drawLine(QPointF(0, foot.top() + footerHeight / 4.0),
                                 QPointF(body.width(), foot.top() + footerHeight / 4.0));
                painter.drawText(foot.adjusted(0, footerHeight / 3.0, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 footer(i + 1, pages));
            }
        }
        painter.end();
    }
    // An empty buffer means nothing was written, so the file is not saved.
    return !bytes.isEmpty() && SaveFileBeside(path, bytes);
}

}  // namespace kelvora
