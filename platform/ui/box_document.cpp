#include "platform/ui/box_document.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include "platform/ui/text.h"

namespace quenlo::ui::detail {
namespace {

bool isInput(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        case QEvent::Close:
            // The close box; a close from code still goes through.
            return event->spontaneous();
        default:
            return false;
    }
}

}  // namespace

DocumentLook::DocumentLook(const QTextDocument& doc)
    : font(doc.defaultFont()),
      margin(doc.documentMargin()),
      option(doc.defaultTextOption()),
      undo(doc.isUndoRedoEnabled()) {}

namespace {

std::unique_ptr<QTextDocument> emptyDocument(const DocumentLook& look) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);  // setting a text is not a step to undo
    doc->setDefaultFont(look.font);
    doc->setDocumentMargin(look.margin);
    doc->setDefaultTextOption(look.option);
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
    return doc;
}

// Every block's layout is made here too: the box would otherwise create 600,000 of them on the
// window's thread as it takes the document.
std::unique_ptr<QTextDocument> finished(std::unique_ptr<QTextDocument> doc, const DocumentLook& look,
                                        QThread* owner) {
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        block.layout();
    doc->setUndoRedoEnabled(look.undo);
    doc->moveToThread(owner);
    return doc;
}

}  // namespace

std::unique_ptr<QTextDocument> makeDocument(const DocumentLook& look, std::string_view gbk, QThread* owner) {
    return makeDocument(look, text::toBoxText(gbk), owner);
}

std::unique_ptr<QTextDocument> makeDocument(const DocumentLook& look, QString text, QThread* owner) {
    auto doc = emptyDocument(look);
    doc->setPlainText(text);
    text = QString();
    return finished(std::move(doc), look, owner);
}

std::unique_ptr<QTextDocument> makeReplacement(const DocumentLook& look, const QString& before,
                                               const QString& after, QThread* owner) {
    auto doc = emptyDocument(look);
    doc->setPlainText(before);
    doc->setUndoRedoEnabled(true);
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    if (after.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(after);
    cursor.endEditBlock();
    return finished(std::move(doc), look, owner);
}

// The box's first document belongs to its text control, which deletes the document it replaces
// when it owns it; the new one goes to the same owner. A long text being replaced is taken out of
// its hands and deleted on a worker thread instead.
void installDocument(QPlainTextEdit* edit, std::unique_ptr<QTextDocument> built) {
    QTextDocument* previous = edit->document();
    QObject* owner = previous->parent();
    const bool previousIsLong = previous->characterCount() >= static_cast<int>(kBackgroundFillBytes);
    if (previousIsLong) previous->setParent(nullptr);
    QTextDocument* doc = built.release();
    edit->setDocument(doc);
    doc->setParent(owner);
    if (!previousIsLong) return;
    std::unique_ptr<QThread> disposer(QThread::create([previous] { delete previous; }));
    previous->moveToThread(disposer.get());
    waitWithoutInput(edit->window(), *disposer);
}

InputBlocker::InputBlocker(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

InputBlocker::~InputBlocker() {
    QGuiApplication::restoreOverrideCursor();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlocker::eventFilter(QObject* target, QEvent* event) {
    if (!isInput(event)) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    return widget && widget->window() == window_;
}

void waitWithoutInput(QWidget* window, QThread& worker) {
    InputBlocker blocker(window);
    QEventLoop loop;
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker.start();
    loop.exec();
    // The loop also ends when the application quits; the worker is waited for either way.
    worker.wait();
}

}  // namespace quenlo::ui::detail
