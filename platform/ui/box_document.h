#pragma once

// Long box texts laid out off the window's thread, and the window kept painting meanwhile.
// Internal to platform/ui.

#include <QFont>
#include <QObject>
#include <QTextOption>

#include <cstddef>
#include <memory>
#include <string_view>

class QPlainTextEdit;
class QTextDocument;
class QThread;
class QWidget;

namespace quenlo::ui::detail {

// A box text this long takes Qt a noticeable time to lay into a document (about two seconds for
// 100,000 generated records), so it is built on a worker thread instead of the window's.
inline constexpr std::size_t kBackgroundFillBytes = std::size_t{512} << 10;

// What a box's document carries besides its text, taken on the window's thread.
struct DocumentLook {
    QFont font;
    qreal margin = 0;
    QTextOption option;
    bool undo = true;

    explicit DocumentLook(const QTextDocument& doc);
};

// A document with the box's look holding `gbk`, made on the calling thread and handed to `owner`'s
// thread, every block laid out.
std::unique_ptr<QTextDocument> makeDocument(const DocumentLook& look, std::string_view gbk, QThread* owner);
// The same for a box text already made (text::toBoxText and the like), let go of once it is in.
std::unique_ptr<QTextDocument> makeDocument(const DocumentLook& look, QString text, QThread* owner);
// A document holding `before`, with the step that replaces it by `after` made and ready for undo.
std::unique_ptr<QTextDocument> makeReplacement(const DocumentLook& look, const QString& before,
                                               const QString& after, QThread* owner);

// Puts a document made by makeDocument into the box in place of its own; a long document it
// replaces is deleted on a worker thread while the window keeps painting.
void installDocument(QPlainTextEdit* edit, std::unique_ptr<QTextDocument> doc);

// While work runs on a worker thread the window keeps painting but takes no input: no second command
// can start on a half-done window, and nothing typed lands in a text being replaced. Other windows
// (a progress dialog, a message box the notice raised) stay usable.
class InputBlocker : public QObject {
  public:
    explicit InputBlocker(QWidget* window);
    ~InputBlocker() override;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override;

  private:
    QWidget* window_;
};

// Runs `worker` to its end while the window keeps painting but takes no input.
void waitWithoutInput(QWidget* window, QThread& worker);

}  // namespace quenlo::ui::detail
