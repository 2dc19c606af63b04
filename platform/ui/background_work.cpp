#include "platform/ui/background_work.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

#include "platform/ui/box_document.h"
#include "platform/ui/text.h"

namespace quenlo::ui {
namespace {

std::atomic<bool> holdingWork{false};

int& progressDelay() {
    static int delay = kProgressDelayMilliseconds;
    return delay;
}

// How often the progress box takes the figures the work reports.
constexpr int kProgressRefreshMilliseconds = 100;
constexpr int kProgressSteps = 1000;
// How often the window's thread, no longer running its loop, serves what the work posts to it.
constexpr int kServeMilliseconds = 10;

QString progressText(const ProgressWords& words, const QString& what, const WorkProgress& progress) {
    const QString done = QString::number(progress.done());
    if (progress.total() == 0) return text::fill(words.done, {what, done});
    return text::fill(words.doneOf, {what, done, QString::number(progress.total())});
}

}  // namespace

WorkEnd runInBackground(Window& window, std::string_view gbkWhat,
                        const std::function<void(WorkProgress&)>& work) {
    WorkProgress progress;
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    const QString what = text::toQString(gbkWhat);
    const ProgressWords& words = window.words().progress;
    std::unique_ptr<QProgressDialog> box;
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (!box || progress.cancelled()) return;
        box->setLabelText(progressText(words, what, progress));
        const std::size_t total = progress.total();
        box->setValue(
            total == 0 ? 0 : static_cast<int>(kProgressSteps * std::min(progress.done(), total) / total));
    });
    QTimer showing;
    showing.setSingleShot(true);
    QObject::connect(&showing, &QTimer::timeout, [&] {
        box = std::make_unique<QProgressDialog>(progressText(words, what, progress),
                                                text::toQString(words.cancel), 0, kProgressSteps,
                                                window.widget());
        box->setWindowTitle(text::toQString(words.title));
        box->setWindowModality(Qt::WindowModal);
        box->setAutoClose(false);
        box->setAutoReset(false);
        box->setMinimumDuration(0);
        QObject::connect(box.get(), &QProgressDialog::canceled, [&] {
            progress.cancel();
            box->setLabelText(text::fill(words.cancelling, {what}));
        });
        box->show();
        refresh.start(kProgressRefreshMilliseconds);
    });

    {
        detail::InputBlocker blocker(window.widget());
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
        worker->start();
        showing.start(std::max(progressDelay(), 0));
        loop.exec();
        // The loop also ends when the application quits; the worker is waited for either way, and
        // the box texts it may still be reading (BoxReader) are served meanwhile.
        while (!worker->wait(QDeadlineTimer(kServeMilliseconds)))
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    showing.stop();
    refresh.stop();
    box.reset();
    if (failure) std::rethrow_exception(failure);
    return progress.cancelled() ? WorkEnd::Cancelled : WorkEnd::Done;
}

void WorkProgress::holdForTests() {
    held_ = true;
    if (!holdingWork.load(std::memory_order_relaxed)) return;
    const QDeadlineTimer deadline(1000);
    while (!cancelled() && !deadline.hasExpired())
        QThread::msleep(1);
}

// ---- Prepared texts

PreparedText::PreparedText() = default;
PreparedText::~PreparedText() = default;
PreparedText::PreparedText(PreparedText&&) noexcept = default;
PreparedText& PreparedText::operator=(PreparedText&&) noexcept = default;

struct TextPreparer::Look {
    detail::DocumentLook document;
    QThread* owner;
    std::u16string blockEnd;
    QString current;  // for replacements only
};

TextPreparer::TextPreparer(const EditBox& box, std::string_view blockEnd) {
    auto* edit = qobject_cast<QPlainTextEdit*>(box.widget());
    look_ = std::make_unique<Look>(Look{detail::DocumentLook(*edit->document()),
                                        edit->thread(),
                                        std::u16string(blockEnd.begin(), blockEnd.end()),
                                        {}});
}

TextPreparer TextPreparer::withCurrentText(const EditBox& box) {
    TextPreparer preparer(box);
    preparer.look_->current = qobject_cast<QPlainTextEdit*>(box.widget())->document()->toRawText();
    return preparer;
}

TextPreparer::~TextPreparer() = default;
TextPreparer::TextPreparer(TextPreparer&&) noexcept = default;
TextPreparer& TextPreparer::operator=(TextPreparer&&) noexcept = default;

namespace {

// Taking a document, the box walks all its paragraphs on the window's thread (Qt's plain text
// layout measures each afresh), so a million one-record paragraphs would stall it for a fifth of a
// second; past this many records, several share a paragraph.
constexpr std::size_t kMostParagraphs = 100'000;

bool endsBlock(std::u16string_view line, std::u16string_view blockEnd) {
    const auto upper = [](char16_t c) {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    };
    return line.size() == blockEnd.size() &&
           std::equal(line.begin(), line.end(), blockEnd.begin(),
                      [&](char16_t a, char16_t b) { return upper(a) == upper(b); });
}

// Calls `onBreak(i, ends)` for each line break of `chars`, saying whether the line before it reads
// `blockEnd`.
template <class OnBreak>
void forEachLineBreak(const char16_t* chars, std::size_t size, std::u16string_view blockEnd,
                      OnBreak onBreak) {
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (chars[i] != u'\n') continue;
        onBreak(i, endsBlock(std::u16string_view(chars + lineStart, i - lineStart), blockEnd));
        lineStart = i + 1;
    }
}

// Turns `text`'s line breaks into line separators within a paragraph, except after a line that
// reads `blockEnd`: a paragraph per block instead of one per line, or per few blocks in a very long
// text. The last block ends its paragraph either way.
void keepBlocksTogether(QString& text, std::u16string_view blockEnd) {
    if (blockEnd.empty()) return;
    char16_t* chars = reinterpret_cast<char16_t*>(text.data());
    const auto size = static_cast<std::size_t>(text.size());
    std::size_t blocks = 0;
    forEachLineBreak(chars, size, blockEnd, [&](std::size_t, bool ends) { blocks += ends ? 1 : 0; });
    const std::size_t perParagraph =
        std::max<std::size_t>(1, (blocks + kMostParagraphs - 1) / kMostParagraphs);
    std::size_t ended = 0;
    forEachLineBreak(chars, size, blockEnd, [&](std::size_t i, bool ends) {
        if (ends) ++ended;
        if (!ends || (ended % perParagraph != 0 && ended != blocks)) chars[i] = u'\u2028';
    });
}

}  // namespace

PreparedText TextPreparer::prepare(std::string gbk) const {
    QString text = text::toBoxText(gbk);
    gbk = std::string();
    return prepareBoxText(std::move(text));
}

PreparedText TextPreparer::prepareUtf8(std::string utf8) const {
    QString text = text::utf8ToBoxText(utf8);
    utf8 = std::string();
    return prepareBoxText(std::move(text));
}

PreparedText TextPreparer::prepareBoxText(QString text) const {
    keepBlocksTogether(text, look_->blockEnd);
    PreparedText prepared;
    prepared.document_ = detail::makeDocument(look_->document, std::move(text), look_->owner);
    return prepared;
}

PreparedText TextPreparer::prepareReplacement(std::string gbk) const {
    PreparedText prepared;
    if (text::fromBoxText(look_->current) == gbk) return prepared;
    QString text = text::toBoxText(gbk);
    gbk = std::string();
    prepared.document_ = detail::makeReplacement(look_->document, look_->current, text, look_->owner);
    return prepared;
}

void EditBox::setPreparedText(PreparedText text) {
    auto* edit = qobject_cast<QPlainTextEdit*>(widget());
    if (!edit || text.empty()) return;
    settingText_ = true;
    detail::installDocument(edit, std::move(text.document_));
    settingText_ = false;
    textChanged();
}

namespace testing {
void setProgressDelay(int milliseconds) {
    progressDelay() = milliseconds < 0 ? kProgressDelayMilliseconds : milliseconds;
}

void holdWorkAtFirstCount(bool on) {
    holdingWork.store(on, std::memory_order_relaxed);
}
}  // namespace testing

}  // namespace quenlo::ui
