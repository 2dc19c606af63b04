// Names and descriptions for screen readers (and for tests that read the window through the
// accessibility tree).
#include <QAccessible>
#include <QAccessibleWidget>

#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

// Our group box draws its own frame, so Qt knows it only as a plain widget: without this it would
// be an unnamed pane. It is a grouping named by its caption, as the toolkit's own group box is.
class GroupBoxAccessible : public QAccessibleWidget {
  public:
    explicit GroupBoxAccessible(detail::GroupBoxWidget* box)
        : QAccessibleWidget(box, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const detail::GroupBoxWidget*>(widget())->caption();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* groupBoxFactory(const QString&, QObject* object) {
    if (auto* box = dynamic_cast<detail::GroupBoxWidget*>(object)) return new GroupBoxAccessible(box);
    return nullptr;
}

}  // namespace

void detail::installAccessibleFactories() {
    static const bool installed = [] {
        QAccessible::installFactory(groupBoxFactory);
        return true;
    }();
    (void)installed;
}

void VisibleControl::setAccessibleName(std::string_view gbk) {
    widget()->setAccessibleName(text::toQString(gbk));
}

void VisibleControl::setAccessibleDescription(std::string_view gbk) {
    widget()->setAccessibleDescription(text::toQString(gbk));
}

}  // namespace quenlo::ui
