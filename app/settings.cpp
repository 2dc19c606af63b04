#include "app/settings.h"

#include <QSettings>
#include <QString>

#include <string>

namespace quenlo::app::settings {
namespace {

// Stored under the target's script name, which never changes, rather than its place in the list.
constexpr char kExportTargetKey[] = "export/target";

QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quenlo"),
                     QStringLiteral("quenlo"));
}

}  // namespace

VcardTarget exportTarget() {
    const std::string name = store().value(kExportTargetKey).toString().toStdString();
    return vcardTargetNamed(name).value_or(VcardTarget::Vcard21);
}

void setExportTarget(VcardTarget target) {
    QSettings s = store();
    s.setValue(kExportTargetKey, QString::fromUtf8(vcardTargetName(target)));
}

}  // namespace quenlo::app::settings
