#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"

class QString;
class QTextDocument;

// Long work of a command off the window's thread: the window keeps painting and running its timers,
// takes no input (one command at a time), and past a moment shows how far the work has come with a
// button to cancel it.
namespace quenlo::ui {

// What the work and the window share while it runs. The work calls report() and asks cancelled()
// from its own thread.
class WorkProgress {
  public:
    // `done` of `total` records or rows so far; a total of 0 means not known.
    void report(std::size_t done, std::size_t total) {
        done_.store(done, std::memory_order_relaxed);
        total_.store(total, std::memory_order_relaxed);
        if (done > 0 && !held_) holdForTests();
    }
    // True once the user pressed 取消: the work should end soon, and its result is thrown away.
    bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    std::size_t done() const { return done_.load(std::memory_order_relaxed); }
    std::size_t total() const { return total_.load(std::memory_order_relaxed); }
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }

  private:
    // See testing::holdWorkAtFirstCount.
    void holdForTests();

    bool held_ = false;  // the work's own thread alone reads and writes it
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancelled_{false};
};

enum class WorkEnd { Done, Cancelled };

// How long work runs before its progress is shown.
inline constexpr int kProgressDelayMilliseconds = 300;

// Runs `work` on a worker thread and returns once it has ended. Until then the window paints and
// runs timers and posted work but takes no input; past kProgressDelayMilliseconds a progress box
// over the window shows `gbkWhat` (such as "正在生成VCF代码") and what is done, with a button to
// cancel, in the window's words (ProgressWords). Cancelled when the user pressed it (the work has
// ended then too); an exception thrown by the work is thrown here.
WorkEnd runInBackground(Window& window, std::string_view gbkWhat,
                        const std::function<void(WorkProgress&)>& work);

// A box's new text, laid out off the window's thread, waiting to be put into the box with
// EditBox::setPreparedText. One that is dropped instead is freed on the thread that drops it.
class PreparedText {
  public:
    PreparedText();
    ~PreparedText();
    PreparedText(PreparedText&&) noexcept;
    PreparedText& operator=(PreparedText&&) noexcept;
    bool empty() const { return !document_; }

  private:
    friend class TextPreparer;
    friend class EditBox;
    std::unique_ptr<QTextDocument> document_;
};

// Lays out texts for one multi-line box from any thread. Made on the window's thread, where the box's
// look is read.
class TextPreparer {
  public:
    // With `blockEnd`, the lines of a text are kept together up to a line that reads `blockEnd`
    // (ASCII, any case), such as the records of VCF code: one paragraph of the box per record, not
    // per line, spares the box most of the memory and time a long text costs it; past 100,000
    // records, a few records share a paragraph, so that the box takes the text without a stall. The
    // text, its line breaks and what the box gives back are the same either way.
    explicit TextPreparer(const EditBox& box, std::string_view blockEnd = {});
    // Also keeps the box's text as it is now, for prepareReplacement.
    static TextPreparer withCurrentText(const EditBox& box);
    ~TextPreparer();
    TextPreparer(TextPreparer&&) noexcept;
    TextPreparer& operator=(TextPreparer&&) noexcept;

    // The texts are taken by value and let go of as soon as they are in the document: a long text
    // is not held twice over.
    PreparedText prepare(std::string gbk) const;
    // A text that is UTF-8 already (the code of a UTF-8 target), without a detour through the code
    // page.
    PreparedText prepareUtf8(std::string utf8) const;
    // The box's text as withCurrentText kept it, replaced by `gbk` as one step that Ctrl+Z undoes,
    // so that putting it into the box costs no more than any prepared text (see
    // putReplacementsInPlace). Empty when the box holds `gbk` already.
    PreparedText prepareReplacement(std::string gbk) const;

  private:
    TextPreparer() = default;
    // The text, already converted and let go of by the caller, laid out as a document.
    PreparedText prepareBoxText(QString text) const;
    struct Look;
    std::unique_ptr<Look> look_;
};

namespace testing {
// Shows the progress box at once (0) or after `milliseconds`; below 0 restores the usual delay.
void setProgressDelay(int milliseconds);
// While on, work that reports its first count waits there until it is cancelled, or for a second at
// most, so that a test can press 取消 part-way however fast the machine does the work.
void holdWorkAtFirstCount(bool on);
}  // namespace testing

}  // namespace quenlo::ui
