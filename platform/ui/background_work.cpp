#include "platform/ui/background_work.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <exception>

#include "platform/codepage.h"
#include "platform/ui/box_document.h"
#include "platform/ui/text.h"

namespace quenlo::ui {
namespace {

int& progressDelay() {
    static int delay = kProgressDelayMilliseconds;
    return delay;
}

// How often the progress box takes the figures the work reports.
constexpr int kProgressRefreshMilliseconds = 100;
constexpr int kProgressSteps = 1000;

QString progressText(const QString& what, const WorkProgress& progress) {
    const QString done = QString::number(progress.done());
    if (progress.total() == 0) return what + QStringLiteral("……\n") + QString::fromUtf8("已完成 ") + done;
    return what + QStringLiteral("……\n") + QString::fromUtf8("已完成 ") + done + QStringLiteral(" / ") +
           QString::number(progress.total());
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
    std::unique_ptr<QProgressDialog> box;
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (!box || progress.cancelled()) return;
        box->setLabelText(progressText(what, progress));
        const std::size_t total = progress.total();
        box->setValue(
            total == 0 ? 0 : static_cast<int>(kProgressSteps * std::min(progress.done(), total) / total));
    });
    QTimer showing;
    showing.setSingleShot(true);
    QObject::connect(&showing, &QTimer::timeout, [&] {
        box = std::make_unique<QProgressDialog>(progressText(what, progress), QString::fromUtf8("取消"), 0,
                                                kProgressSteps, window.widget());
        box->setWindowTitle(QString::fromUtf8("提示"));
        box->setWindowModality(Qt::WindowModal);
        box->setAutoClose(false);
        box->setAutoReset(false);
        box->setMinimumDuration(0);
        QObject::connect(box.get(), &QProgressDialog::canceled, [&] {
            progress.cancel();
            box->setLabelText(what + QString::fromUtf8("……\n正在取消"));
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
        // The loop also ends when the application quits; the worker is waited for either way.
        worker->wait();
    }
    showing.stop();
    refresh.stop();
    box.reset();
    if (failure) std::rethrow_exception(failure);
    return progress.cancelled() ? WorkEnd::Cancelled : WorkEnd::Done;
}

// ---- Prepared texts

PreparedText::PreparedText() = default;
PreparedText::~PreparedText() = default;
PreparedText::PreparedText(PreparedText&&) noexcept = default;
PreparedText& PreparedText::operator=(PreparedText&&) noexcept = default;

struct TextPreparer::Look {
    detail::DocumentLook document;
    QThread* owner;
};

TextPreparer::TextPreparer(const EditBox& box) {
    auto* edit = qobject_cast<QPlainTextEdit*>(box.widget());
    look_ = std::make_unique<Look>(Look{detail::DocumentLook(*edit->document()), edit->thread()});
}

TextPreparer::~TextPreparer() = default;

PreparedText TextPreparer::prepare(std::string_view gbk) const {
    PreparedText prepared;
    prepared.document_ = detail::makeDocument(look_->document, gbk, look_->owner);
    return prepared;
}

PreparedText TextPreparer::prepareUtf8(std::string_view utf8) const {
    PreparedText prepared;
    prepared.document_ = detail::makeDocument(look_->document, text::utf8ToBoxText(utf8), look_->owner);
    return prepared;
}

std::string EditBox::textUtf8() const {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget()))
        return text::utf8FromBoxText(edit->document()->toRawText());
    return codepage::gbkToUtf8(text());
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
}  // namespace testing

}  // namespace quenlo::ui
