/*
 * Keeps one non-modal help dialog per owner window, finds it again by its object name among the
 * window's direct children, and fills it with the given title and text each time it is asked for.
 * The dialog is built once, with a read-only wrapping text view and a close button; closing only
 * hides it, so a later call reuses it. A separate F1 shortcut runs the caller's handler.
 */
#include "platform/ui/help_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/ui/text.h"

namespace quenlo::ui {
namespace {

constexpr char kHelpWindowName[] = "帮助窗口";

}  // namespace

void showHelpWindow(Window& owner, std::string_view gbkTitle, std::string_view gbkText) {
    QWidget* frame = owner.widget();
    // Only direct children are searched, so a dialog with this name deeper in the window is not
    // reused.
    auto* help = frame->findChild<QDialog*>(QString::fromUtf8(kHelpWindowName), Qt::FindDirectChildrenOnly);
    if (!help) {
        help = new QDialog(frame);
        help->setObjectName(QString::fromUtf8(kHelpWindowName));
        help->setModal(false);
        help->resize(520, 460);
        auto* layout = new QVBoxLayout(help);
        auto* view = new QPlainTextEdit(help);
        view->setObjectName(QStringLiteral("helpText"));
        view->setReadOnly(true);
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(view);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, help);
        buttons->button(QDialogButtonBox::Close)->setText(text::toQString(owner.words().helpWindow.close));
        QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
        layout->addWidget(buttons);
    }
    help->setWindowTitle(text::toQString(gbkTitle));
    help->findChild<QPlainTextEdit*>(QStringLiteral("helpText"))->setPlainText(text::toBoxText(gbkText));
    // Show, raise and activate together bring an already open help window to the front instead of
    // leaving it behind the owner.
    help->show();
    help->raise();
    help->activateWindow();
}

void onHelpKey(Window& window, std::function<void()> handler) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window.widget());
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window.widget(), [h = std::move(handler)] { h(); });
}

}  // namespace quenlo::ui
