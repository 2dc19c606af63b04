// The drop-down list control: a fixed set of choices, one shown.
#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>

#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

// The cast holds because createDropDownWidget makes this control's widget as a QComboBox.
QComboBox* comboOf(const VisibleControl& control) {
    return static_cast<QComboBox*>(control.widget());
}

// The box is as narrow as the buttons beside it, so its tooltip and its description carry the
// whole text of the choice, where the caption may be a short form of it.
void showChoiceInToolTip(QComboBox* combo, const Words& words) {
    QString tip = combo->accessibleName();
    // With no choice (index -1, as after an empty setItems) the tip is just the box's name;
    // otherwise the choice template gets the name and the item's ToolTipRole text, or its caption
    // when setItems gave it no description.
    if (combo->currentIndex() >= 0) {
        const QVariant whole = combo->currentData(Qt::ToolTipRole);
        tip = text::fill(words.dropDownList.choice,
                         {tip, whole.isValid() ? whole.toString() : combo->currentText()});
    }
    combo->setToolTip(tip);
    combo->setAccessibleDescription(tip);
}

}  // namespace

namespace detail {

QWidget* createDropDownWidget(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    // The box stays as narrow as its minimum content length instead of growing to its longest
    // entry, while the popup list shows its entries unelided.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->view()->setTextElideMode(Qt::ElideNone);
    return combo;
}

}  // namespace detail

void DropDownList::setItems(const std::vector<std::string>& gbkItems,
                            const std::vector<std::string>& gbkDescriptions) {
    QComboBox* combo = comboOf(*this);
    // Blocks currentIndexChanged while clearing and refilling, so the handler set with
    // onSelectionChanged does not run for a list the program set; that is why the tooltip is
    // refreshed by hand at the end.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (std::size_t i = 0; i < gbkItems.size(); ++i) {
        combo->addItem(text::toQString(gbkItems[i]));
        // When there are fewer descriptions than items, the later items get none, and their
        // tooltip shows the caption.
        if (i < gbkDescriptions.size())
            combo->setItemData(static_cast<int>(i), text::toQString(gbkDescriptions[i]), Qt::ToolTipRole);
    }
    // The popup is at least as wide as its widest entry plus both frame edges, so it may be wider
    // than the narrow box.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 2 * combo->view()->frameWidth());
    showChoiceInToolTip(combo, *words_);
}

int DropDownList::selectedIndex() const {
    return comboOf(*this)->currentIndex();
}

void DropDownList::select(int index) {
    QComboBox* combo = comboOf(*this);
    // Out-of-range indexes are ignored; a valid one changes the choice without calling the change
    // handler.
    if (index < 0 || index >= combo->count()) return;
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
    showChoiceInToolTip(combo, *words_);
}

// Replaces the handler held in changed_, which the connection from connectChange shares, so a
// handler set after connecting is still the one called.
void DropDownList::onSelectionChanged(std::function<void()> handler) {
    *changed_ = std::move(handler);
}

void DropDownList::connectChange() {
    QComboBox* combo = comboOf(*this);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [combo, changed = changed_, words = words_](int) {
                         showChoiceInToolTip(combo, *words);
                         // An empty handler is skipped.
                         if (*changed) (*changed)();
                     });
}

}  // namespace quenlo::ui
