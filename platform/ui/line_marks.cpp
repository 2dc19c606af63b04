// The marks a box puts under doubtful lines, the commands it adds to its context menu, and the
// edits those commands make.
#include <QAction>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

using detail::PlainTextBoxWidget;

// The colour and shape spell checkers use, so the meaning needs no explaining.
const QColor kMarkColor(255, 0, 0);
// The wave's height and the length of one full up-and-down period, in pixels.
constexpr int kWaveHeight = 2;
constexpr int kWaveLength = 4;

PlainTextBoxWidget& plainBox(QWidget* widget) {
    auto* box = dynamic_cast<PlainTextBoxWidget*>(widget);
    // Only the multi-line box widget can paint marks and hold menu commands; any other widget
    // throws.
    if (!box) throw std::logic_error("line marks and menu commands need a multi-line box");
    return *box;
}

std::optional<std::string> markOf(const EditBox::LineCheck& check, const QTextBlock& block) {
    // A line is marked when the check returns a text for it, and that text becomes the line's
    // tooltip.
    return check(text::fromQString(block.text()));
}

void drawWave(QPainter& painter, qreal left, qreal right, qreal top) {
    QPainterPath wave(QPointF(left, top + kWaveHeight));
    bool up = true;
    // Zigzags from the bottom edge in half-period steps, alternating top and bottom; for left 10
    // and right 14 the points are (12, top) and (14, bottom), and the loop stops at 16.
    for (qreal x = left + kWaveLength / 2.0; x < right + kWaveLength / 2.0; x += kWaveLength / 2.0) {
        wave.lineTo(x, up ? top : top + kWaveHeight);
        up = !up;
    }
    painter.drawPath(wave);
}

// Only the lines on screen are checked, at each paint: the marks follow every edit, and a list of
// 100,000 pasted numbers costs no more than the thirty or so in sight.
void paintMarks(PlainTextBoxWidget& box, const EditBox::LineCheck& check, QPainter& painter,
                const QRect& area) {
    painter.setPen(QPen(kMarkColor, 1));
    painter.setBrush(Qt::NoBrush);
    const QPointF offset = box.contentOffset();
    for (QTextBlock block = box.firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = box.blockBoundingGeometry(block).translated(offset);
        // Blocks come in order, so the first one below the repainted area ends the loop.
        if (bounds.top() > area.bottom()) break;
        // Hidden lines, lines above the area and empty lines are skipped without running the
        // check.
        if (!block.isVisible() || bounds.bottom() < area.top() || block.text().isEmpty()) continue;
        if (!markOf(check, block)) continue;
        const QTextLine line = block.layout()->lineAt(0);
        if (!line.isValid()) continue;
        const qreal left = bounds.left() + line.x();
        // Only the first visual line of a wrapped block is underlined, at least one wave period
        // long, so a very short line still shows a mark.
        const qreal width = std::max<qreal>(line.naturalTextWidth(), kWaveLength);
        // The wave sits one pixel below the baseline.
        drawWave(painter, left, left + width, bounds.top() + line.y() + line.ascent() + 1);
    }
}

// The block under a point of the viewport, or an invalid one below the last line.
QTextBlock blockAt(PlainTextBoxWidget& box, const QPoint& point) {
    const QTextBlock block = box.cursorForPosition(point).block();
    const QRectF bounds = box.blockBoundingGeometry(block).translated(box.contentOffset());
    // cursorForPosition gives the nearest block even below the text, so the point's height must
    // fall within that block's bounds.
    return bounds.contains(QPointF(bounds.left(), point.y())) ? block : QTextBlock();
}

// Answers the viewport's tooltip requests with the mark of the line under the pointer.
class MarkToolTips : public QObject {
  public:
    MarkToolTips(PlainTextBoxWidget& box, std::shared_ptr<const EditBox::LineCheck> check)
        : QObject(&box), box_(box), check_(std::move(check)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextBlock block = blockAt(box_, help->pos());
        const std::optional<std::string> mark = block.isValid() ? markOf(*check_, block) : std::nullopt;
        // With no mark the event is still consumed and any tooltip hidden, so no other tooltip
        // shows over unmarked lines.
        if (!mark) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const QRect line = box_.blockBoundingGeometry(block).translated(box_.contentOffset()).toAlignedRect();
        // The line's rectangle is passed so Qt hides the tip once the pointer leaves that line.
        QToolTip::showText(help->globalPos(), text::toQString(*mark), box_.viewport(), line);
        event->accept();
        return true;
    }

  private:
    PlainTextBoxWidget& box_;
    std::shared_ptr<const EditBox::LineCheck> check_;
};

}  // namespace

void EditBox::markLines(LineCheck why) {
    PlainTextBoxWidget& box = plainBox(widget());
    // One shared check serves the painter, the tooltip filter and selectNextMarkedLine.
    auto check = std::make_shared<const LineCheck>(std::move(why));
    box.paintOver = [&box, check](QPainter& painter, const QRect& area) {
        paintMarks(box, *check, painter, area);
    };
    box.viewport()->installEventFilter(new MarkToolTips(box, check));
    lineCheck_ = std::move(check);
    // Repaints at once, so the lines already in the box get their marks before the next edit.
    box.viewport()->update();
}

void EditBox::addMenuCommand(std::string_view caption, std::function<void()> run) {
    PlainTextBoxWidget& box = plainBox(widget());
    auto* action = new QAction(text::toQString(caption), &box);
    // The action is a child of the box, so it is deleted with it.
    QObject::connect(action, &QAction::triggered, &box, [run = std::move(run)] { run(); });
    box.menuCommands.push_back(action);
}

void EditBox::replaceTextAsOneEdit(std::string_view gbk) {
    PlainTextBoxWidget& box = plainBox(widget());
    QTextCursor cursor(box.document());
    // One edit block makes the whole replacement a single undo step.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text::toBoxText(gbk));
    cursor.endEditBlock();
}

bool EditBox::selectNextMarkedLine() {
    if (!lineCheck_) return false;
    PlainTextBoxWidget& box = plainBox(widget());
    const QTextBlock start = box.textCursor().block();
    QTextBlock block = start;
    do {
        // Starts after the cursor's line and wraps from the last line to the first; the loop ends
        // back at the starting line, which is checked last, so a mark only on that line is still
        // found.
        block = block.next().isValid() ? block.next() : box.document()->firstBlock();
        if (!markOf(*lineCheck_, block)) continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        box.setTextCursor(cursor);
        box.ensureCursorVisible();
        return true;
    } while (block != start);
    // False when no line is marked; without a check set, false at once.
    return false;
}

}  // namespace quenlo::ui
