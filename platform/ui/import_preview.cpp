/*
 * Shows an import preview dialog: a read-only grid of the table's cells with lettered columns and
 * file line numbers, lists for the sheet and for the name and number columns, a header-row check
 * box and a status line. Each change of a column list or the check box asks the caller's
 * PreviewLine for a new status text. A change of sheet asks the PreviewSheet for that sheet's page
 * and rebuilds the grid and the column lists. askImportPreview either runs the dialog modally or,
 * when the test script is on, shows it, lets the next queued test action drive it and records what
 * was shown.
 */
#include "platform/ui/import_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/script.h"
#include "platform/ui/text.h"

namespace quenlo::ui {
namespace {

// Column letters counted from zero: 0 gives A and 25 gives Z; 26 starts with n = 27, so (27-1)%26
// = 0 gives A, then n = 1 prepends another A, giving AA.
QString letterOf(std::size_t column) {
    QString letters;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + static_cast<char16_t>((n - 1) % 26)));
    return letters;
}

// The dialog's controls, by the names tests and screen readers know them by.
class PreviewDialog : public QDialog {
  public:
    // The line and sheet functions are held by reference, so the caller's objects must outlive the
    // dialog; askImportPreview keeps the dialog inside its own call.
    PreviewDialog(QWidget* parent, const ImportPreviewWords& words, std::string_view title,
                  const PreviewTable& table, const PreviewChoice& choice, const PreviewLine& line,
                  const PreviewSheet& sheet)
        : QDialog(parent), line_(line), sheetPage_(sheet) {
        setObjectName(QStringLiteral("对话框_导入预览"));
        setWindowTitle(text::toQString(title));
        setAccessibleName(windowTitle());

        table_ = new QTableWidget(this);
        table_->setObjectName(QStringLiteral("表格_预览"));
        table_->setAccessibleName(text::toQString(words.table));
        table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table_->setSelectionBehavior(QAbstractItemView::SelectColumns);
        table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

        // Made in the order Tab goes through them: the sheet first, since it decides what the
        // others offer.
        sheet_ = comboBox(QStringLiteral("组合框_工作表"), words.sheet, table.sheets, choice.sheet);
        // The column lists start empty and are filled by showPage.
        name_ = comboBox(QStringLiteral("组合框_姓名列"), words.nameColumn, {}, 0);
        number_ = comboBox(QStringLiteral("组合框_手机号列"), words.numberColumn, {}, 0);
        header_ = new QCheckBox(text::toQString(words.headerRow), this);
        header_->setObjectName(QStringLiteral("选择框_第一行是标题"));
        header_->setAccessibleName(header_->text());
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("标签_预览结果"));
        status_->setAccessibleName(text::toQString(words.result));

        auto* buttons = new QDialogButtonBox(this);
        ok_ = buttons->addButton(text::toQString(words.ok), QDialogButtonBox::AcceptRole);
        ok_->setObjectName(QStringLiteral("按钮_确定"));
        ok_->setAccessibleName(ok_->text());
        ok_->setDefault(true);
        cancel_ = buttons->addButton(text::toQString(words.cancel), QDialogButtonBox::RejectRole);
        cancel_->setObjectName(QStringLiteral("按钮_取消"));
        cancel_->setAccessibleName(cancel_->text());
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* choices = new QGridLayout;
        int row = 0;
        for (QComboBox* box : {sheet_, name_, number_}) {
            auto* label = new QLabel(box->accessibleName(), this);
            label->setBuddy(box);
            // With fewer than two sheets there is nothing to pick, so the sheet's label and list
            // are hidden, though they keep their grid row.
            if (box == sheet_ && table.sheets.size() < 2) {
                label->hide();
                box->hide();
            }
            choices->addWidget(label, row, 0);
            choices->addWidget(box, row++, 1);
        }
        choices->addWidget(header_, row, 1);
        choices->setColumnStretch(1, 1);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(table_, 1);
        layout->addLayout(choices);
        layout->addWidget(status_);
        layout->addWidget(buttons);
        resize(720, 480);

        // The first page is shown before the signals are connected, so building the dialog calls
        // the line function only once, through showPage, and never asks for a sheet page.
        showPage(table, choice);
        for (QComboBox* box : {name_, number_})
            connect(box, &QComboBox::currentIndexChanged, this, [this] { updateLine(); });
        connect(header_, &QCheckBox::toggled, this, [this] { updateLine(); });
        connect(sheet_, &QComboBox::currentIndexChanged, this, [this](int index) { showSheet(index); });
    }

    PreviewChoice choice() const {
        // An empty list reports index -1; max maps it to 0, so no -1 wraps to a huge size_t.
        return {static_cast<std::size_t>(std::max(name_->currentIndex(), 0)),
                static_cast<std::size_t>(std::max(number_->currentIndex(), 0)), header_->isChecked(),
                static_cast<std::size_t>(std::max(sheet_->currentIndex(), 0))};
    }

    std::string statusText() const { return text::fromQString(status_->text()); }

  private:
    QComboBox* comboBox(const QString& name, const std::string& caption,
                        const std::vector<std::string>& entries, std::size_t selected) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setAccessibleName(text::toQString(caption));
        fill(box, entries, selected);
        return box;
    }

    static void fill(QComboBox* box, const std::vector<std::string>& entries, std::size_t selected) {
        box->clear();
        for (const std::string& entry : entries)
            box->addItem(text::toQString(entry));
        // An out-of-range preselection falls back to the first entry.
        box->setCurrentIndex(selected < entries.size() ? static_cast<int>(selected) : 0);
    }

    // The rows, the columns and the choice of one sheet; the line follows once, not per control.
    void showPage(const PreviewTable& table, const PreviewChoice& choice) {
        // Rows can differ in length; the grid is as wide as the longest, and cells past a shorter
        // row's end stay empty.
        std::size_t width = 0;
        for (const auto& row : table.rows)
            width = std::max(width, row.size());
        table_->clear();
        table_->setRowCount(static_cast<int>(table.rows.size()));
        table_->setColumnCount(static_cast<int>(width));
        QStringList letters, lines;
        for (std::size_t c = 0; c < width; ++c)
            letters << letterOf(c);
        // Row headers are the rows' line numbers in the file, not their positions in the grid.
        for (const std::size_t l : table.lines)
            lines << QString::number(l);
        table_->setHorizontalHeaderLabels(letters);
        table_->setVerticalHeaderLabels(lines);
        for (std::size_t r = 0; r < table.rows.size(); ++r)
            for (std::size_t c = 0; c < table.rows[r].size(); ++c)
                table_->setItem(static_cast<int>(r), static_cast<int>(c),
                                new QTableWidgetItem(text::toQString(table.rows[r][c])));
        table_->resizeColumnsToContents();
        {
            // Signals are blocked while the lists and check box are refilled, so updateLine runs
            // once after all of them instead of once for each.
            const QSignalBlocker names(name_), numbers(number_), header(header_);
            fill(name_, table.nameChoices, choice.name);
            fill(number_, table.numberChoices, choice.number);
            header_->setChecked(choice.header);
        }
        updateLine();
    }

    void updateLine() {
        status_->setText(text::toQString(line_(choice())));
        // The header row is greyed out when it is no contact.
        const QColor header = palette().color(QPalette::Disabled, QPalette::Text);
        const QColor plain = palette().color(QPalette::Text);
        for (int c = 0; c < table_->columnCount(); ++c)
            if (QTableWidgetItem* item = table_->item(0, c))
                item->setForeground(header_->isChecked() ? header : plain);
    }

    void showSheet(int index) {
        // Nothing happens without a sheet function (the default argument is empty), or for index
        // -1, which the list reports while it is empty.
        if (!sheetPage_ || index < 0) return;
        const PreviewPage page = sheetPage_(static_cast<std::size_t>(index));
        showPage(page.table, page.choice);
    }

    const PreviewLine& line_;
    const PreviewSheet& sheetPage_;
    QTableWidget* table_ = nullptr;
    QComboBox* name_ = nullptr;
    QComboBox* number_ = nullptr;
    QComboBox* sheet_ = nullptr;
    QCheckBox* header_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace

std::optional<PreviewChoice> askImportPreview(Window& owner, std::string_view title,
                                              const PreviewTable& table, PreviewChoice choice,
                                              const PreviewLine& line, const PreviewSheet& sheet) {
    // The dialog is a local, which keeps the references it holds to line and sheet valid for its
    // whole life.
    PreviewDialog dialog(owner.widget(), owner.words().importPreview, title, table, choice, line, sheet);
    Script& s = script();
    // In script mode nothing waits for a person: the dialog is shown without exec, the next queued
    // action, if there is one, works the controls, and the result is read at once.
    if (s.on) {
        // The real dialog, driven by the test's action instead of a person.
        dialog.show();
        if (!s.previews.empty()) {
            const testing::PreviewAction action = std::move(s.previews.front());
            s.previews.pop_front();
            if (action) action(&dialog);
        }
        // With no action, or one that never accepts, the result stays at QDialog's default,
        // rejected, and the call returns nothing.
        const bool accepted = dialog.result() == QDialog::Accepted;
        testing::ShownDialog shown;
        shown.kind = testing::DialogKind::ImportPreview;
        shown.title = std::string(title);
        shown.text = dialog.statusText();
        // Records the dialog with its current status text so a test can check what was shown.
        s.shown.push_back(std::move(shown));
        if (!accepted) return std::nullopt;
        return dialog.choice();
    }
    // Window modality blocks only the owner window, not other top-level windows.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

}  // namespace quenlo::ui
