#include "platform/ui/drops.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QUrl>

#include <map>
#include <optional>

#include "platform/ui/text.h"

namespace quenlo::ui {
namespace {

// The local files of a drag, or nothing when it carries an address that is not a local file.
std::optional<DroppedFiles> localFiles(const QMimeData& mime) {
    DroppedFiles files;
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile()) return std::nullopt;
        files.emplace_back(url.toLocalFile().toStdString());
    }
    if (files.empty()) return std::nullopt;
    return files;
}

// The widget that receives the drags meant for a control: a box's viewport, else the control itself.
QWidget* dropReceiver(QWidget* widget) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) return area->viewport();
    return widget;
}

// Watches the window and every widget in it that takes drops of its own, and sends each drag of
// local files to the target of the control under the pointer, else to the window's.
class DropRouter : public QObject {
  public:
    explicit DropRouter(QWidget* frame) : QObject(frame) {
        setObjectName(kName);
        frame->setAcceptDrops(true);
        watch(frame);
        // The boxes take drops themselves (a dragged file would go in as its address); they are
        // routed here first.
        for (QWidget* child : frame->findChildren<QWidget*>())
            if (child->acceptDrops()) watch(child);
    }

    static DropRouter& of(QWidget* frame) {
        // Found by name: without a meta-object of its own the router is any QObject to findChild.
        QObject* found = frame->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        if (auto* router = dynamic_cast<DropRouter*>(found)) return *router;
        return *new DropRouter(frame);
    }

    void setWindowTarget(FileDropTarget target) { window_ = std::move(target); }
    void setControlTarget(QWidget* receiver, FileDropTarget target) {
        receiver->setAcceptDrops(true);
        watch(receiver);
        controls_[receiver] = std::move(target);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
        auto* drag = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drag->mimeData();
        if (!mime || !mime->hasUrls()) return false;  // text: the box's own business

        const std::optional<DroppedFiles> files = localFiles(*mime);
        const FileDropTarget* target = files ? targetFor(watched, *files) : nullptr;
        if (!target) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        if (type == QEvent::Drop) {
            // After the drop has ended: the drag's source waits until the drop event returns.
            QMetaObject::invokeMethod(
                this, [work = target->dropped, dropped = *files] { work(dropped); }, Qt::QueuedConnection);
        }
        return true;
    }

  private:
    static constexpr const char* kName = "quenlo_drop_router";

    void watch(QWidget* widget) {
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }

    const FileDropTarget* targetFor(QObject* watched, const DroppedFiles& files) const {
        const auto control = controls_.find(static_cast<QWidget*>(watched));
        if (control != controls_.end() && control->second.accepts(files)) return &control->second;
        if (window_.accepts && window_.accepts(files)) return &window_;
        return nullptr;
    }

    FileDropTarget window_;
    std::map<QWidget*, FileDropTarget> controls_;
};

}  // namespace

void onFileDrop(Window& window, FileDropTarget target) {
    DropRouter::of(window.widget()).setWindowTarget(std::move(target));
}

void onFileDrop(VisibleControl& control, FileDropTarget target) {
    DropRouter::of(control.widget()->window())
        .setControlTarget(dropReceiver(control.widget()), std::move(target));
}

void replaceTextUndoably(EditBox& box, std::string_view gbk) {
    const QString text = text::toBoxText(gbk);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box.widget())) {
        QTextCursor cursor(plain->document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
        plain->setTextCursor(cursor);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(box.widget())) {
        line->selectAll();
        line->insert(text);
    }
}

}  // namespace quenlo::ui
