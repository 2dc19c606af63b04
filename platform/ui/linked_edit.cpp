#include "platform/ui/linked_edit.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

// A box's history as the document counts it; only compared with counts of the same document.
struct History {
    int undo = 0;
    int redo = 0;
    bool operator==(const History&) const = default;
};

History historyOf(const QPlainTextEdit& box) {
    return {box.document()->availableUndoSteps(), box.document()->availableRedoSteps()};
}

int textsSetOf(const QPlainTextEdit& box) {
    return box.property(detail::kTextsSetProperty).toInt();
}

// Edits made together in several boxes. Each box keeps its own history; the link watches them all
// and repeats an undo or redo of its step in the others, as long as each of them stands where the
// step left it. A new edit anywhere, or a box given a new document by a text set from code, ends
// the link, as a new edit ends a redo.
class LinkedStep : public QObject {
  public:
    explicit LinkedStep(std::vector<QPlainTextEdit*> boxes) : QObject(boxes.front()) {
        for (QPlainTextEdit* box : boxes)
            members_.push_back({box, box->document(), 0, {}, {}});
    }

    void apply(const std::vector<QString>& texts) {
        applying_ = true;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            QTextCursor cursor(members_[i].doc);
            cursor.beginEditBlock();
            cursor.select(QTextCursor::Document);
            if (texts[i].isEmpty())
                cursor.removeSelectedText();
            else
                cursor.insertText(texts[i]);
            cursor.endEditBlock();
            members_[i].box->setTextCursor(cursor);
        }
        applying_ = false;
        watch();
    }

    // Watches the boxes from the step their documents hold last.
    void watch() {
        for (Member& m : members_) {
            m.doc = m.box->document();
            m.done = historyOf(*m.box);
            m.textsSet = textsSetOf(*m.box);
            // A box raises the change before its history has moved when an undo puts removed text
            // back, so the history is looked at once the undo is over.
            connect(m.box.data(), &QPlainTextEdit::textChanged, this, [this, box = m.box.data()] {
                QMetaObject::invokeMethod(
                    this, [this, box] { follow(box); }, Qt::QueuedConnection);
            });
            connect(m.doc.data(), &QTextDocument::undoCommandAdded, this, [this] {
                if (!applying_) end();
            });
        }
    }

  private:
    struct Member {
        QPointer<QPlainTextEdit> box;
        QPointer<QTextDocument> doc;
        int textsSet = 0;
        History done;    // right after the step
        History undone;  // right after its undo
    };

    // No box was given a text from code since: that empties its history, which would otherwise look
    // like an undo.
    bool intact() const {
        for (const Member& m : members_)
            if (!m.box || !m.doc || m.box->document() != m.doc || !m.doc->isUndoRedoEnabled() ||
                textsSetOf(*m.box) != m.textsSet)
                return false;
        return true;
    }

    void end() {
        if (ended_) return;
        ended_ = true;
        disconnect();
        for (Member& m : members_) {
            if (m.box) disconnect(m.box.data(), nullptr, this, nullptr);
            if (m.doc) disconnect(m.doc.data(), nullptr, this, nullptr);
        }
        deleteLater();
    }

    void follow(QPlainTextEdit* moved) {
        if (applying_ || ended_) return;
        if (!intact()) {
            end();
            return;
        }
        Member* self = nullptr;
        for (Member& m : members_)
            if (m.box == moved) self = &m;
        const History now = historyOf(*moved);
        applying_ = true;
        if (!undone_ && now.undo < self->done.undo) {
            for (Member& m : members_) {
                if (&m != self && historyOf(*m.box) == m.done) m.box->undo();
                m.undone = historyOf(*m.box);
            }
            undone_ = true;
        } else if (undone_ && now == self->done) {
            for (Member& m : members_)
                if (&m != self && historyOf(*m.box) == m.undone) m.box->redo();
            undone_ = false;
        }
        applying_ = false;
    }

    std::vector<Member> members_;
    bool applying_ = false;
    bool undone_ = false;
    bool ended_ = false;
};

}  // namespace

void putReplacementsInPlace(std::span<PreparedBoxText> changes) {
    std::vector<QPlainTextEdit*> boxes;
    for (PreparedBoxText& change : changes) {
        if (change.text.empty()) continue;
        auto* box = qobject_cast<QPlainTextEdit*>(change.box->widget());
        if (!box) continue;
        change.box->setPreparedText(std::move(change.text));
        box->moveCursor(QTextCursor::End);
        boxes.push_back(box);
    }
    if (boxes.empty()) return;
    (new LinkedStep(std::move(boxes)))->watch();
}

void replaceTextsAsOneEdit(std::span<const BoxText> changes) {
    std::vector<QPlainTextEdit*> boxes;
    std::vector<QString> texts;
    for (const BoxText& change : changes) {
        auto* box = qobject_cast<QPlainTextEdit*>(change.box->widget());
        if (!box) continue;
        if (change.box->text() == change.gbk) continue;
        boxes.push_back(box);
        texts.push_back(text::toBoxText(change.gbk));
    }
    if (boxes.empty()) return;
    (new LinkedStep(std::move(boxes)))->apply(texts);
}

}  // namespace quenlo::ui
