// The drop-down list control: a fixed set of choices, one shown.
#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>

#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

QComboBox* comboOf(const VisibleControl& control) {
    return static_cast<QComboBox*>(control.widget());
}

// The box is as narrow as the buttons beside it, so its tooltip carries the whole chosen text.
void showChoiceInToolTip(QComboBox* combo) {
    QString tip = combo->accessibleName();
    if (combo->currentIndex() >= 0) tip += QStringLiteral("\uFF1A") + combo->currentText();
    combo->setToolTip(tip);
}

}  // namespace

namespace detail {

QWidget* createDropDownWidget(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->view()->setTextElideMode(Qt::ElideNone);
    return combo;
}

}  // namespace detail

void DropDownList::setItems(const std::vector<std::string>& gbkItems) {
    QComboBox* combo = comboOf(*this);
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const auto& item : gbkItems)
        combo->addItem(text::toQString(item));
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 2 * combo->view()->frameWidth());
    showChoiceInToolTip(combo);
}

int DropDownList::selectedIndex() const {
    return comboOf(*this)->currentIndex();
}

void DropDownList::select(int index) {
    QComboBox* combo = comboOf(*this);
    if (index < 0 || index >= combo->count()) return;
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
    showChoiceInToolTip(combo);
}

void DropDownList::onSelectionChanged(std::function<void()> handler) {
    *changed_ = std::move(handler);
}

void DropDownList::connectChange() {
    QComboBox* combo = comboOf(*this);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, changed = changed_](int) {
        showChoiceInToolTip(combo);
        if (*changed) (*changed)();
    });
}

}  // namespace quenlo::ui
