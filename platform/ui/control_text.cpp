// What each kind of control shows as its text, and how its text is coloured and aligned: every
// kind keeps its text in a widget of its own, so each answers for itself.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

Qt::Alignment vCentred(Align horizontal) {
    return (horizontal == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

// ---- Every visible control

void VisibleControl::setTextColor(Rgb color) {
    QPalette pal = widget_->palette();
    colorText(pal, QColor(color.r, color.g, color.b));
    widget_->setPalette(pal);
}

void VisibleControl::colorText(QPalette& palette, const QColor& color) const {
    palette.setColor(QPalette::WindowText, color);
}

void VisibleControl::setAlignment(Align) {}

// ---- Group box: the caption drawn in its frame

std::string GroupBox::text() const {
    return text::fromQString(static_cast<detail::GroupBoxWidget*>(widget())->caption());
}

void GroupBox::setText(std::string_view gbk) {
    static_cast<detail::GroupBoxWidget*>(widget())->setCaption(text::toQString(gbk));
}

// ---- Label

std::string Label::text() const {
    return text::fromQString(static_cast<QLabel*>(widget())->text());
}

void Label::setText(std::string_view gbk) {
    static_cast<QLabel*>(widget())->setText(text::toQString(gbk));
}

void Label::setAlignment(Align horizontal) {
    static_cast<QLabel*>(widget())->setAlignment(vCentred(horizontal));
}

// ---- Edit box, one line or many

std::string EditBox::text() const {
    if (isMultiLine())
        return text::fromBoxText(static_cast<QPlainTextEdit*>(widget())->document()->toRawText());
    return text::fromQString(static_cast<QLineEdit*>(widget())->text());
}

void EditBox::putText(std::string_view gbk) {
    if (isMultiLine())
        static_cast<QPlainTextEdit*>(widget())->setPlainText(text::toBoxText(gbk));
    else
        static_cast<QLineEdit*>(widget())->setText(text::toQString(gbk));
}

void EditBox::setAlignment(Align horizontal) {
    if (!isMultiLine()) static_cast<QLineEdit*>(widget())->setAlignment(vCentred(horizontal));
}

// The selection keeps the text's colour while the box has no focus.
void EditBox::colorText(QPalette& palette, const QColor& color) const {
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, color);
}

// ---- Picture button: the caption beside the picture

std::string PictureButton::text() const {
    return text::fromQString(static_cast<QAbstractButton*>(widget())->text());
}

void PictureButton::setText(std::string_view gbk) {
    static_cast<QAbstractButton*>(widget())->setText(text::toQString(gbk));
}

void PictureButton::colorText(QPalette& palette, const QColor& color) const {
    palette.setColor(QPalette::ButtonText, color);
}

// ---- Drop-down list: the caption names the list for screen readers and as its tooltip

std::string DropDownList::text() const {
    return text::fromQString(static_cast<QComboBox*>(widget())->accessibleName());
}

void DropDownList::setText(std::string_view gbk) {
    auto* list = static_cast<QComboBox*>(widget());
    list->setAccessibleName(text::toQString(gbk));
    list->setToolTip(text::toQString(gbk));
}

// The closed list draws its choice as a button does, the open list as text.
void DropDownList::colorText(QPalette& palette, const QColor& color) const {
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
}

}  // namespace quenlo::ui
