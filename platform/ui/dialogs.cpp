/*
 * Shows the file and message dialogs, or, while scripting is on, stands in for them. Each call
 * then records what would have been shown and takes its answer from queues that tests fill through
 * the testing functions. Filter strings in the "description|patterns|…" form are parsed once per
 * call, and the same list of filters drives the Qt name filters, the selected filter index and the
 * extension added to a saved name. A folder, start filter, suggested name and split set on a
 * FileDialog are used up by the next dialog that reads them.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpinBox>

#include <deque>
#include <utility>

#include "platform/ui/script.h"
#include "platform/ui/testing.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"

namespace quenlo::ui {

// One script shared by every dialog and by the testing functions, made on first use.
Script& script() {
    static Script s;
    return s;
}

namespace {

struct Filter {
    QString description;
    QStringList patterns;
};

// "VCF files(*.vcf)|*.vcf|All(*.*)|*.*": pairs of a description and its patterns.
std::vector<Filter> parseFilter(std::string_view filter) {
    // Parts come in pairs, so an odd last part with no patterns is dropped, and a pair whose
    // patterns are all empty is skipped. Filter indices therefore count only the filters that are
    // kept.
    const QStringList parts = text::toQString(filter).split(QLatin1Char('|'));
    std::vector<Filter> filters;
    // Example: "VCF files(*.vcf)|*.vcf|All(*.*)|*.*" splits into four parts and gives two filters;
    // a fifth part "Extra" would be ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        Filter f{parts[i].trimmed(), parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)};
        for (QString& p : f.patterns)
            p = p.trimmed();
        if (!f.patterns.isEmpty()) filters.push_back(f);
    }
    return filters;
}

// Qt reads the patterns from the parentheses at the end of a filter's text, so the description is
// used as it is when it already ends with them and gets them added otherwise.
QStringList qtFilters(const std::vector<Filter>& filters) {
    QStringList list;
    for (const Filter& f : filters) {
        const QString patterns = f.patterns.join(QLatin1Char(' '));
        // Example: "VCF files(*.vcf)" with patterns "*.vcf" stays as it is, while "Text" with
        // "*.txt;*.log" becomes "Text (*.txt *.log)".
        if (f.description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            list << f.description;
        else
            list << f.description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return list;
}

// The extension of a pattern such as "*.vcf", or empty for "*.*" and the like.
QString extensionOf(const QString& pattern) {
    // Only one dot and a plain word match: "*.vcf" gives "vcf", while "*.*" and "*.tar.gz" give an
    // empty string.
    static const QRegularExpression simple(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const auto match = simple.match(pattern);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString defaultSuffix(const std::vector<Filter>& filters, std::size_t index = 0) {
    if (filters.empty()) return QString();
    // An index past the end falls back to the first filter. Only the filter's first pattern
    // decides the suffix.
    return extensionOf(filters[index < filters.size() ? index : 0].patterns.front());
}

std::filesystem::path withSuffix(std::filesystem::path file, const QString& suffix) {
    // Example: "out" with "vcf" becomes "out.vcf"; "out.txt" and a path ending in a separator (no
    // filename) are returned unchanged.
    if (!suffix.isEmpty() && !file.has_extension() && file.has_filename()) file += "." + suffix.toStdString();
    return file;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    // MessageIcon::None and any value not listed get no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

FileDialog::FileDialog(std::string name, Window& owner)
    : Control(std::move(name), Kind::FileDialog), owner_(owner) {}

std::optional<std::filesystem::path> FileDialog::ask(FileDialogMode mode, std::string_view filter,
                                                     std::string_view title,
                                                     const std::filesystem::path& start) {
    const std::vector<Filter> filters = parseFilter(filter);
    // The start filter and the suggested name are each used by one dialog only and reset here; a
    // start index past the last filter selects the first one.
    const std::size_t startFilter = std::exchange(startFilter_, 0);
    selectedFilter_ = startFilter < filters.size() ? startFilter : 0;
    const std::filesystem::path suggested = std::exchange(suggestedName_, {});
    // Whatever the user chose, the next dialog opens where this one ended.
    const auto chosen = [this](std::optional<std::filesystem::path> file) {
        if (file && file->has_parent_path()) setFolder(file->parent_path());
        return file;
    };

    // Only a save dialog takes the offered split, so an open dialog leaves it waiting for the next
    // save.
    Split* const split = mode == FileDialogMode::Save ? std::exchange(split_, nullptr) : nullptr;

    Script& s = script();
    if (s.on) {
        // The record holds the filter index before any scripted pick changes it.
        s.shown.push_back(
            {mode == FileDialogMode::Open ? testing::DialogKind::OpenFile : testing::DialogKind::SaveFile,
             std::string(title), std::string(filter), MessageIcon::None, MessageButtons::Ok, start, folder_,
             suggested, selectedFilter_, split != nullptr, split ? *split : Split{}});
        // A scripted filter index is used once, and only when it names one of the parsed filters.
        if (const auto picked = std::exchange(s.filter, std::nullopt); picked && *picked < filters.size())
            selectedFilter_ = *picked;
        // With no scripted file left the call behaves like a cancel: the split and the folder stay
        // as they were.
        if (s.files.empty()) return std::nullopt;
        // A scripted split is used only when the scripted file is not a cancel, so a cancelled
        // save leaves the queued split for the next dialog.
        if (split && !s.splits.empty() && s.files.front()) {
            *split = s.splits.front();
            s.splits.pop_front();
        }
        std::optional<std::filesystem::path> file = std::move(s.files.front());
        s.files.pop_front();
        // A scripted save gets the same extension the real dialog would add, taken from the filter
        // picked above.
        if (file && mode == FileDialogMode::Save)
            *file = withSuffix(*file, defaultSuffix(filters, selectedFilter_));
        return chosen(std::move(file));
    }

    const QString suffix = mode == FileDialogMode::Save ? defaultSuffix(filters, selectedFilter_) : QString();
    QFileDialog dialog(owner_.widget(), text::toQString(title));
    if (!folder_.empty()) dialog.setDirectory(QString::fromStdString(folder_.string()));

    dialog.setAcceptMode(mode == FileDialogMode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(mode == FileDialogMode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList names = qtFilters(filters);
    dialog.setNameFilters(names);
    if (selectedFilter_ < static_cast<std::size_t>(names.size()))
        dialog.selectNameFilter(names[static_cast<qsizetype>(selectedFilter_)]);
    dialog.setDefaultSuffix(suffix);
    // The extension added to a typed name follows the filter the user picks.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& name) {
        const qsizetype index = names.indexOf(name);
        if (index < 0) return;
        selectedFilter_ = static_cast<std::size_t>(index);
        if (mode == FileDialogMode::Save) dialog.setDefaultSuffix(defaultSuffix(filters, selectedFilter_));
    });
    // A start path is selected in preference to a suggested name.
    if (!start.empty())
        dialog.selectFile(QString::fromStdString(start.string()));
    else if (!suggested.empty())
        dialog.selectFile(QString::fromStdString(suggested.string()));
    // Desktop dialogs reached through the platform theme may ignore the default suffix; our own
    // dialog adds it, and asks before a typed name replaces a file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::WindowModal);
    QCheckBox* splitOn = nullptr;
    QSpinBox* perFile = nullptr;
    // The split row needs a grid layout, which only Qt's own dialog has; without one the split is
    // left untouched.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()); grid && split) {
        // One row under the file type: "<before> [N] <after>".
        const SplitWords& words = owner_.words().split;
        auto* row = new QHBoxLayout;
        splitOn = new QCheckBox(text::toQString(words.before), &dialog);
        splitOn->setObjectName(QStringLiteral("splitOn"));
        splitOn->setChecked(split->on);
        perFile = new QSpinBox(&dialog);
        perFile->setObjectName(QStringLiteral("perFile"));
        // The spin box keeps files-per-split between 1 and 1,000,000, and it is usable only while
        // the check box is on.
        perFile->setRange(1, 1'000'000);
        perFile->setValue(split->perFile);
        perFile->setEnabled(split->on);
        QObject::connect(splitOn, &QCheckBox::toggled, perFile, &QWidget::setEnabled);
        row->addWidget(splitOn);
        row->addWidget(perFile);
        row->addWidget(new QLabel(text::toQString(words.after), &dialog));
        row->addStretch();
        // Added as a new last row spanning every column.
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Cancel leaves the filter, the split and the folder as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The filter shown when the dialog closed is read again, in case the user picked another one.
    if (const qsizetype index = names.indexOf(dialog.selectedNameFilter()); index >= 0)
        selectedFilter_ = static_cast<std::size_t>(index);
    if (split && splitOn) *split = {splitOn->isChecked(), perFile->value()};
    return chosen(std::filesystem::path(dialog.selectedFiles().front().toStdString()));
}

std::vector<std::filesystem::path> FileDialog::askFiles(std::string_view filter, std::string_view title) {
    const std::vector<Filter> filters = parseFilter(filter);
    // A filter chosen with selectFilter is dropped here; this dialog always starts on the first
    // filter.
    startFilter_ = 0;
    selectedFilter_ = 0;
    const auto chosen = [this](std::vector<std::filesystem::path> files) {
        // The folder follows the first chosen file only.
        if (!files.empty() && files.front().has_parent_path()) setFolder(files.front().parent_path());
        return files;
    };
    Script& s = script();
    if (s.on) {
        s.shown.push_back({testing::DialogKind::OpenFile,
                           std::string(title),
                           std::string(filter),
                           MessageIcon::None,
                           MessageButtons::Ok,
                           {},
                           folder_,
                           {},
                           0,
                           false,
                           {}});
        // A whole queued list is preferred; otherwise one queued file gives a one-item list, and a
        // queued cancel gives an empty list.
        if (!s.fileLists.empty()) {
            std::vector<std::filesystem::path> files = std::move(s.fileLists.front());
            s.fileLists.pop_front();
            return chosen(std::move(files));
        }
        if (s.files.empty()) return {};
        std::optional<std::filesystem::path> file = std::move(s.files.front());
        s.files.pop_front();
        return file ? chosen({*file}) : std::vector<std::filesystem::path>();
    }

    QFileDialog dialog(owner_.widget(), text::toQString(title));
    if (!folder_.empty()) dialog.setDirectory(QString::fromStdString(folder_.string()));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(qtFilters(filters));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> files;
    for (const QString& file : dialog.selectedFiles())
        files.emplace_back(file.toStdString());
    return chosen(std::move(files));
}

void FileDialog::selectFilter(std::size_t index) {
    startFilter_ = index;
}

// Only the pointer is kept, so the Split must live until the next save dialog writes into it.
void FileDialog::offerSplit(Split& split) {
    split_ = &split;
}

void FileDialog::suggestName(const std::filesystem::path& name) {
    // Only the last component is kept; the folder comes from the dialog's own folder or the start
    // path.
    suggestedName_ = name.filename();
}

void FileDialog::setFolder(std::filesystem::path folder) {
    // Listeners hear of a folder only when it differs from the current one.
    if (folder == folder_) return;
    folder_ = std::move(folder);
    if (folderChanged_) folderChanged_(folder_);
}

void FileDialog::onFolderChanged(std::function<void(const std::filesystem::path&)> handler) {
    // One handler at a time; a new one replaces the old.
    folderChanged_ = std::move(handler);
}

MessageAnswer Window::showMessage(std::string_view title, std::string_view text, MessageIcon icon,
                                  MessageButtons buttons) {
    // Used when the box closes without a known button, and when scripting has no queued answer: Ok
    // for an Ok box, No for a Yes/No box.
    const MessageAnswer fallback = buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    Script& s = script();
    if (s.on) {
        s.shown.push_back({testing::DialogKind::Message,
                           std::string(title),
                           std::string(text),
                           icon,
                           buttons,
                           {},
                           {},
                           {},
                           0,
                           false,
                           {}});
        if (s.answers.empty()) return fallback;
        const MessageAnswer answer = s.answers.front();
        s.answers.pop_front();
        return answer;
    }

    QMessageBox box(qtIcon(icon), text::toQString(title), text::toBoxText(text),
                    buttons == MessageButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No,
                    widget());
    // Some texts come from outside (the notice's details): shown as markup they could carry links
    // that open any kind of address.
    box.setTextFormat(Qt::PlainText);
    // The buttons' words, whatever translations the machine has.
    const MessageBoxWords& said = words().messageBox;
    const struct {
        QMessageBox::StandardButton button;
        const std::string& word;
    } buttonWords[] = {{QMessageBox::Ok, said.ok}, {QMessageBox::Yes, said.yes}, {QMessageBox::No, said.no}};
    for (const auto& w : buttonWords)
        if (QAbstractButton* button = box.button(w.button)) button->setText(text::toQString(w.word));
    box.setWindowModality(Qt::WindowModal);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        default:
            return fallback;
    }
}

namespace testing {

void scriptDialogs() {
    // Clears every queue and record before turning scripting on, so nothing left from an earlier
    // test is used.
    script() = Script{};
    script().on = true;
}
void stopScriptingDialogs() {
    script() = Script{};
}
void setNextAnswer(MessageAnswer answer) {
    script().answers.push_back(answer);
}
void setNextSplit(FileDialog::Split split) {
    script().splits.push_back(split);
}
void setNextFile(std::optional<std::filesystem::path> file) {
    script().files.push_back(std::move(file));
}
void setNextFiles(std::vector<std::filesystem::path> files) {
    script().fileLists.push_back(std::move(files));
}
// A single value, not a queue: a second call replaces the first before any dialog takes it.
void setNextFilter(std::size_t index) {
    script().filter = index;
}
void setNextPreviewAction(PreviewAction action) {
    script().previews.push_back(std::move(action));
}
const std::vector<ShownDialog>& shownDialogs() {
    return script().shown;
}
void clearShownDialogs() {
    script().shown.clear();
}
int unusedAnswers() {
    // Queued splits and a pending filter pick are not counted.
    return static_cast<int>(script().answers.size() + script().files.size() + script().fileLists.size() +
                            script().previews.size());
}

// Gives tests the exact filter strings the real dialog receives.
std::vector<std::string> platformFilters(std::string_view filter) {
    std::vector<std::string> out;
    for (const QString& f : qtFilters(parseFilter(filter)))
        out.push_back(f.toStdString());
    return out;
}

}  // namespace testing
}  // namespace quenlo::ui
