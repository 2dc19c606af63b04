/*
 * Keeps the window's choices between runs in Qt's native per-user store, opening a fresh QSettings
 * for each read or write; every getter falls back to a default when the stored value is missing or
 * unusable.
 */
#include "app/settings.h"

#include <QSettings>
#include <QString>

#include <string>
#include <system_error>

namespace quenlo::app::settings {
namespace {

// Stored under the target's script name, which never changes, rather than its place in the list.
constexpr char kExportTargetKey[] = "export/target";
constexpr char kDialogFolderKey[] = "dialogs/folder";
constexpr char kVcfToCsvKindKey[] = "vcf2csv/kind";
constexpr char kSplitSizeKey[] = "export/split";
constexpr int kDefaultSplitSize = 1000;

QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quenlo"),
                     QStringLiteral("quenlo"));
}

}  // namespace

VcardTarget exportTarget() {
    const std::string name = store().value(kExportTargetKey).toString().toStdString();
    // A missing or unrecognised name gives vCard 2.1.
    return vcardTargetNamed(name).value_or(VcardTarget::Vcard21);
}

void setExportTarget(VcardTarget target) {
    QSettings s = store();
    s.setValue(kExportTargetKey, QString::fromUtf8(vcardTargetName(target)));
}

std::size_t vcfToCsvKind() {
    bool ok = false;
    // A missing or non-numeric value fails toUInt and gives kind 0; no upper bound is checked
    // here.
    const uint kind = store().value(kVcfToCsvKindKey).toUInt(&ok);
    return ok ? kind : 0;
}

void setVcfToCsvKind(std::size_t kind) {
    QSettings s = store();
    s.setValue(kVcfToCsvKindKey, static_cast<uint>(kind));
}

int splitSize() {
    bool ok = false;
    const int size = store().value(kSplitSizeKey).toInt(&ok);
    // Missing, non-numeric, zero or negative sizes all give 1000 contacts.
    return ok && size > 0 ? size : kDefaultSplitSize;
}

void setSplitSize(int contacts) {
    QSettings s = store();
    s.setValue(kSplitSizeKey, contacts);
}

std::filesystem::path dialogFolder() {
    const std::filesystem::path folder = store().value(kDialogFolderKey).toString().toStdString();
    std::error_code ec;
    // A folder that no longer exists, or whose check fails and sets ec, gives an empty path.
    return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

void setDialogFolder(const std::filesystem::path& folder) {
    QSettings s = store();
    s.setValue(kDialogFolderKey, QString::fromStdString(folder.string()));
}

}  // namespace quenlo::app::settings
