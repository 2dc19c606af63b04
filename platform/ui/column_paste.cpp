#include "platform/ui/column_paste.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <array>

#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

// One paste into two boxes, followed so that undo and redo in either box reach the other. Each box
// keeps its own undo history; the link watches both and repeats an undo or redo of the pasted step
// in the other box. Any new edit of either box ends the link, as it ends a redo.
class LinkedPaste : public QObject {
  public:
    LinkedPaste(QPlainTextEdit* first, QPlainTextEdit* second) : QObject(first), boxes_{first, second} {
        for (QPlainTextEdit* box : boxes_)
            connect(box, &QPlainTextEdit::textChanged, this, [this, box] { follow(box); });
    }

    void paste(QPlainTextEdit* into, const QString& intoText, QPlainTextEdit* other,
               const QString& otherText) {
        state_ = State::None;
        editing_ = true;
        QTextCursor cursor = into->textCursor();
        insertOnOwnLine(cursor, intoText);
        into->setTextCursor(cursor);
        QTextCursor end(other->document());
        end.movePosition(QTextCursor::End);
        insertOnOwnLine(end, otherText);
        editing_ = false;
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            QTextDocument* doc = boxes_[i]->document();
            marks_[i] = {doc, stepsOf(boxes_[i]), {}};
            if (!watched_[i] || watched_[i] != doc) {
                watched_[i] = doc;
                connect(doc, &QTextDocument::undoCommandAdded, this, [this] {
                    if (!editing_) state_ = State::None;
                });
            }
        }
        state_ = State::Done;
    }

  private:
    enum class State { None, Done, Undone };
    // How far a box's history reaches back and forth: the document's own counts, compared only
    // with counts taken from the same document.
    struct Steps {
        int undo = 0;
        int redo = 0;
        bool operator==(const Steps&) const = default;
    };
    // A box's document and its history right after the paste, and right after its undo.
    struct Mark {
        QTextDocument* doc = nullptr;
        Steps done;
        Steps undone;
    };
    static Steps stepsOf(const QPlainTextEdit* box) {
        return {box->document()->availableUndoSteps(), box->document()->availableRedoSteps()};
    }

    // One step for undo; on a line of its own when it goes in at the end of a line that holds text.
    static void insertOnOwnLine(QTextCursor& cursor, QString text) {
        if (!cursor.hasSelection() && cursor.atEnd() && !cursor.atBlockStart()) text.prepend(QChar(u'\n'));
        cursor.beginEditBlock();
        cursor.insertText(text);
        cursor.endEditBlock();
    }

    std::size_t indexOf(const QPlainTextEdit* box) const { return box == boxes_[0] ? 0 : 1; }

    // The boxes still hold the documents of the paste, with their histories: a text set from code
    // replaces or clears them.
    bool intact() const {
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i]->document() != marks_[i].doc || !marks_[i].doc->isUndoRedoEnabled()) return false;
        return true;
    }

    void follow(QPlainTextEdit* box) {
        if (editing_ || state_ == State::None) return;
        if (!intact()) {
            state_ = State::None;
            return;
        }
        const std::size_t i = indexOf(box);
        QPlainTextEdit* other = boxes_[1 - i];
        // A text set from code empties a history, an undo moves it back: the redo steps tell them
        // apart.
        Mark& mark = marks_[i];
        Mark& otherMark = marks_[1 - i];
        const Steps steps = stepsOf(box);
        editing_ = true;
        if (state_ == State::Done && steps.undo < mark.done.undo && steps.redo > mark.done.redo &&
            stepsOf(other) == otherMark.done) {
            other->undo();
            mark.undone = steps;
            otherMark.undone = stepsOf(other);
            state_ = State::Undone;
        } else if (state_ == State::Undone && steps == mark.done && stepsOf(other) == otherMark.undone) {
            other->redo();
            state_ = State::Done;
        }
        editing_ = false;
    }

    std::array<QPlainTextEdit*, 2> boxes_;
    std::array<Mark, 2> marks_;
    std::array<QPointer<QTextDocument>, 2> watched_;
    State state_ = State::None;
    bool editing_ = false;
};

}  // namespace

void pasteIntoBoth(EditBox& first, EditBox& second, const PasteSplit& split) {
    auto* firstBox = dynamic_cast<detail::PlainTextBoxWidget*>(first.widget());
    auto* secondBox = dynamic_cast<detail::PlainTextBoxWidget*>(second.widget());
    if (!firstBox || !secondBox) return;  // single-line boxes take no columns
    auto* link = new LinkedPaste(firstBox, secondBox);
    auto bind = [=](detail::PlainTextBoxWidget* into, detail::PlainTextBoxWidget* other, bool intoIsFirst) {
        into->pasteHook = [=](const QString& pasted) {
            // The clipboard's line ends as they came (CR LF from a spreadsheet): the split takes each kind.
            const auto parts = split(text::fromQString(pasted));
            if (!parts) return false;
            const QString firstText = text::toBoxText(parts->first);
            const QString secondText = text::toBoxText(parts->second);
            link->paste(into, intoIsFirst ? firstText : secondText, other,
                        intoIsFirst ? secondText : firstText);
            return true;
        };
    };
    bind(firstBox, secondBox, true);
    bind(secondBox, firstBox, false);
}

}  // namespace quenlo::ui
