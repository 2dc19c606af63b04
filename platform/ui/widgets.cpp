/*
 * Implements the Qt widgets behind the controls and the style that draws them. GroupBoxWidget,
 * LineEditWidget and PictureButtonWidget paint their own text but ask the style for their frames
 * and button faces; ClassicStyle answers those requests with a flat, old 3-D look and passes
 * everything else to Fusion. PlainTextBoxWidget and FrameWidget are steered by their owner through
 * public members (pasteHook, paintOver, menuCommands; closeRequested, closingWithoutAsking,
 * outerSize) that are read on each paste, paint, menu, close or geometry event. FrameWidget refits
 * its geometry only while visible, and only when the frame thickness differs from the last fit.
 */
#include "platform/ui/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <limits>

namespace quenlo::ui::detail {

// Read from the palette on every call, so a palette or style change also changes the group
// caption's backing and the disabled caption's dark shade.
QColor faceColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}

GroupBoxWidget::GroupBoxWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

// A group box is known to screen readers by its caption, so they are told that its name changed
// before it repaints.
void GroupBoxWidget::setCaption(const QString& caption) {
    caption_ = caption;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    update();
}

void GroupBoxWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    // Half the font height puts the frame's top line through the middle of the caption; a 17 px
    // font gives frameTop 8.
    const int frameTop = fm.height() / 2;
    const QColor face = faceColor(this);

    // The frame comes from the style, so a skin can draw it.
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(0, frameTop, width(), height() - frameTop);
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &p, this);

    if (caption_.isEmpty()) return;
    constexpr int kCaptionLeft = 8;
    constexpr int kPad = 2;
    // The caption is cut to leave kCaptionLeft free at both ends; a 100 px box with a 120 px
    // caption draws it 84 px wide.
    const int textWidth = std::min(fm.horizontalAdvance(caption_), width() - 2 * kCaptionLeft);
    const QRect textRect(kCaptionLeft, 0, textWidth, fm.height());
    // Painting the face colour 2 px past each end of the caption erases the frame line behind it,
    // so the caption breaks the frame.
    p.fillRect(textRect.adjusted(-kPad, 0, kPad, 0), face);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
}

LineEditWidget::LineEditWidget(QWidget* parent) : QLineEdit(parent) {
    // The border is drawn by paintEvent through the style, so Qt's own frame is off and the 1 px
    // margins keep the text clear of that border.
    setFrame(false);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setTextMargins(1, 1, 1, 1);
    // A single-line box has no length limit either; Qt's default would cut at 32,767 characters.
    setMaxLength(std::numeric_limits<int>::max());
}

void LineEditWidget::paintEvent(QPaintEvent* event) {
    // The base paint comes first so the text and background never cover the border drawn after it.
    QLineEdit::paintEvent(event);
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &p, this);
}

void PlainTextBoxWidget::insertFromMimeData(const QMimeData* source) {
    // Data without text, or no data, goes to Qt's own handling.
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // When the hook takes the text it is not inserted a second time here.
    if (pasteHook && pasteHook(source->text())) return;
    // Replaces a selection, and is one step for undo.
    QTextCursor cursor = textCursor();
    cursor.insertText(source->text());
    // Moves the box's caret to the end of the pasted text; changes to the copied cursor would not
    // move it otherwise.
    setTextCursor(cursor);
}

void PlainTextBoxWidget::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    // Painted after the text and in viewport coordinates, so the owner's marks lie over the lines.
    if (!paintOver) return;
    QPainter painter(viewport());
    paintOver(painter, event->rect());
}

void PlainTextBoxWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Without owner commands the stock menu is shown unchanged.
    if (menuCommands.isEmpty()) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    QMenu* menu = createStandardContextMenu(event->pos());
    // popup does not block, so the menu lives on the heap and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addActions(menuCommands);
    menu->popup(event->globalPos());
}

PictureButtonWidget::PictureButtonWidget(QWidget* parent) : QAbstractButton(parent) {
    // Hover events are needed for event() to repaint the lit face; StrongFocus lets both Tab and a
    // click focus the button.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureButtonWidget::setPicture(const QPixmap& picture, const QPixmap& sharp) {
    QStyleOption option;
    option.initFrom(this);
    const auto greyed = [&](const QPixmap& pixmap) {
        if (pixmap.isNull()) return QPixmap();
        QPixmap grey = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
        // Keeps the grey copy at the same device pixel ratio as its source, so both are drawn at
        // the same size.
        grey.setDevicePixelRatio(pixmap.devicePixelRatio());
        return grey;
    };
    picture_ = picture;
    disabledPicture_ = greyed(picture);
    sharpPicture_ = sharp;
    sharpDisabledPicture_ = greyed(sharp);
    update();
}

const QPixmap& PictureButtonWidget::pictureToDraw() const {
    // The sharp picture is used only on a screen scaled above 1 and only when one was given;
    // otherwise the plain picture is drawn even on a scaled screen.
    const bool scaled = devicePixelRatioF() > 1.0 && !sharpPicture_.isNull();
    if (scaled) return isEnabled() ? sharpPicture_ : sharpDisabledPicture_;
    return isEnabled() ? picture_ : disabledPicture_;
}

QRect PictureButtonWidget::pictureRect() const {
    if (picture_.isNull()) return {};
    // The size comes from the plain picture in device-independent pixels, so a sharp picture at
    // ratio 2 fills the same place. A 16 px picture in a 24 px button sits at y 4.
    const QSize size = picture_.deviceIndependentSize().toSize();
    return {kPictureLeft, (height() - size.height()) / 2, size.width(), size.height()};
}

QRect PictureButtonWidget::captionRect() const {
    // With a 16 px picture, pictureRect().right() is 18, so the caption starts at x 19 before the
    // 2 px inset on every side.
    const int left = picture_.isNull() ? 0 : pictureRect().right() + 1;
    return QRect(left, 0, width() - left, height()).adjusted(2, 2, -2, -2);
}

bool PictureButtonWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            // Repaints so that ClassicStyle can light or unlight the face as the pointer enters or
            // leaves.
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void PictureButtonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool pressed = isDown();
    const QRect r = rect();
    const QColor light(255, 255, 255);
    const QColor dark = faceColor(this).darker(150);

    // The face and edges come from the style, so a skin can draw them.
    QStyleOptionButton face;
    face.initFrom(this);
    // The state tells the style which way round to draw the 3-D edge.
    face.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &face, &p, this);

    // The picture and caption move one pixel right and down while pressed, so the button looks
    // pushed in.
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);
    if (!picture_.isNull()) p.drawPixmap(pictureRect().translated(shift), pictureToDraw());

    const QRect textRect = captionRect().translated(shift);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(textRect, flags, text());
    } else {
        // A white copy one pixel lower-right under the dark caption gives the engraved look of a
        // disabled caption.
        p.setPen(light);
        p.drawText(textRect.translated(1, 1), flags, text());
        p.setPen(dark);
        p.drawText(textRect, flags, text());
    }

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

void ClassicStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                 const QWidget* widget) const {
    const QColor face = option->palette.color(QPalette::Window);
    const QColor light(255, 255, 255);
    const QColor dark = face.darker(150);
    const QRect r = option->rect;
    switch (element) {
        case PE_PanelButtonCommand: {
            const bool pressed = option->state & State_Sunken;
            const bool lit = pressed || (option->state & State_MouseOver);
            // The face is lightened only when enabled and either hovered or pressed.
            p->fillRect(r, lit && (option->state & State_Enabled) ? face.lighter(106) : face);
            // The 3-D edge: two lines on each side, light above and left, dark below and right;
            // the other way round while pressed.
            const QColor midlight = face.lighter(104);
            const QColor shadow(105, 105, 105);
            auto edge = [p](const QRect& rc, const QColor& topLeft, const QColor& bottomRight) {
                p->setPen(topLeft);
                p->drawLine(rc.topLeft(), rc.topRight());
                p->drawLine(rc.topLeft(), rc.bottomLeft());
                p->setPen(bottomRight);
                p->drawLine(rc.bottomLeft(), rc.bottomRight());
                p->drawLine(rc.topRight(), rc.bottomRight());
            };
            if (pressed) {
                edge(r, shadow, light);
                edge(r.adjusted(1, 1, -1, -1), dark, midlight);
            } else {
                edge(r, light, shadow);
                edge(r.adjusted(1, 1, -1, -1), midlight, dark);
            }
            return;
        }
        case PE_FrameGroupBox: {
            // An etched frame: a dark line with a light one just inside it.
            const QRect box = r.adjusted(0, 0, -1, -1);
            p->setPen(dark);
            p->drawRect(box.adjusted(0, 0, -1, -1));
            p->setPen(light);
            p->drawRect(box.adjusted(1, 1, 0, 0));
            return;
        }
        case PE_FrameLineEdit:
            p->setPen(QColor(100, 100, 100));
            // Shrunk by 1 because a 1 px outline of a QRect reaches one pixel past its right and
            // bottom edges.
            p->drawRect(r.adjusted(0, 0, -1, -1));
            return;
        case PE_FrameFocusRect:
            p->setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
            p->drawRect(r.adjusted(0, 0, -1, -1));
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, p, widget);
    }
}

FrameWidget::FrameWidget() {
    // A fixed frame: title, system menu, minimize and close, no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

void FrameWidget::fitToFrame() {
    // Nothing is fitted until an outer size has been set.
    if (outerSize.isEmpty()) return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // The frame's thickness is the outer size less the client size; a 1000 px frame around a 984
    // px client gives 16.
    const int frameWidth = frame.width() - client.width();
    const int frameHeight = frame.height() - client.height();
    // Only a change of frame calls for a new fit: the user may move the window where they like.
    if (QSize(frameWidth, frameHeight) == fittedFrame_) return;
    fittedFrame_ = QSize(frameWidth, frameHeight);

    // A window manager with a tall title bar could leave too little room; the controls win, as
    // every one of them has to stay fully visible.
    constexpr int kSpare = 2;
    const QRect used = childrenRect();
    // With an 800 x 600 outer size and a 16 x 39 frame the client is 784 x 561, unless a control
    // reaches y 570, which makes it 573 high.
    const QSize wanted(std::max(outerSize.width() - frameWidth, used.right() + 1 + kSpare),
                       std::max(outerSize.height() - frameHeight, used.bottom() + 1 + kSpare));

    // Centred on the whole screen, task bar and panels included. Place and size go in one step
    // before the size is fixed: a separate resize and move can reach the platform in the wrong order.
    QRect placed(pos(), wanted);
    if (QScreen* s = screen()) {
        const QRect whole = s->geometry();
        // The corner is worked out from outerSize, not from the possibly larger wanted size, then
        // moved by the frame's left and top thickness, because setGeometry places the client area.
        const QPoint corner(whole.x() + (whole.width() - outerSize.width()) / 2,
                            whole.y() + (whole.height() - outerSize.height()) / 2);
        placed.moveTopLeft(corner + (client.topLeft() - frame.topLeft()));
    }
    // A fixed size left by an earlier fit would clamp setGeometry, so the limits are lifted before
    // the new geometry and fixed size go in.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(placed);
    setFixedSize(wanted);
}

void FrameWidget::closeEvent(QCloseEvent* event) {
    // The handler is skipped when closing without asking; with no handler the close is accepted.
    if (!closingWithoutAsking && closeRequested && !closeRequested()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool FrameWidget::event(QEvent* event) {
    // The base handler runs first so the geometry read by fitToFrame is already current.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            // The frame's size is known only once the window manager has framed the window.
            if (isVisible()) fitToFrame();
            break;
        default:
            break;
    }
    return handled;
}

}  // namespace quenlo::ui::detail
