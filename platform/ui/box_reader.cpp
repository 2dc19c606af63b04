#include "platform/ui/box_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/ui/text.h"

namespace quenlo::ui {
namespace {

// Qt copies a range of a document paragraph by paragraph, at about half a microsecond each; the
// window's thread copies for a few milliseconds a turn, a bounded piece at a time.
constexpr int kSliceMilliseconds = 5;
constexpr int kPieceParagraphs = 1024;
constexpr int kPieceCharacters = 1 << 18;
// A text up to this size Qt copies whole in about as long as one slice takes, several times faster
// than range by range.
constexpr int kWholeParagraphs = 100'000;
constexpr int kWholeCharacters = 1 << 22;
// Slices copied ahead of the work, so that neither thread waits long for the other.
constexpr int kSlicesAhead = 2;

// Where a piece of `doc` starting at `from` (a paragraph's start) ends: the start of a later
// paragraph, or `last`.
int pieceEnd(const QTextDocument& doc, int from, int last) {
    const QTextBlock first = doc.findBlock(from);
    const QTextBlock after = doc.findBlockByNumber(first.blockNumber() + kPieceParagraphs);
    int end = after.isValid() ? std::min(after.position(), last) : last;
    if (end - from > kPieceCharacters) {
        const QTextBlock block = doc.findBlock(from + kPieceCharacters);
        end = block.position() > from ? block.position() : std::min(block.position() + block.length(), last);
    }
    return end;
}

struct Slice {
    QString text;
    bool restart = false;  // the box changed: what came before is void
    bool last = false;
    int total = 0;  // the whole text's length, for the first slice
};

// Shared by the work, which asks for slices and takes them, and the window's thread, which copies
// them in posted calls. Each side keeps it alive while it may still touch it.
class Feed {
  public:
    explicit Feed(QPointer<QPlainTextEdit> edit) : edit_(std::move(edit)) {}

    // From the work: one more slice, copied at the window thread's next turn.
    static void ask(const std::shared_ptr<Feed>& feed) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [feed] { feed->serve(); }, Qt::QueuedConnection);
    }

    Slice take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !slices_.empty(); });
        Slice slice = std::move(slices_.front());
        slices_.pop_front();
        return slice;
    }

  private:
    // On the window's thread. Pieces end where a paragraph starts, so no character is cut in two.
    // Input is blocked while work runs, yet a box changed meanwhile (or replaced) is read again from
    // its start rather than pieced together from two texts.
    void serve() {
        if (finished_) return;
        Slice slice;
        QTextDocument* doc = edit_ ? edit_->document() : nullptr;
        if (!doc) {
            slice.restart = slice.last = true;
            finished_ = true;
            put(std::move(slice));
            return;
        }
        const Stamp now{doc, doc->revision(), doc->characterCount()};
        if (!started_ || now.doc != stamp_.doc || now.revision != stamp_.revision ||
            now.characters != stamp_.characters) {
            slice.restart = started_;
            started_ = true;
            stamp_ = now;
            position_ = 0;
            slice.total = now.characters - 1;
        }
        const int last = now.characters - 1;  // the document's own last paragraph separator is no text
        if (position_ == 0 && last <= kWholeCharacters && doc->blockCount() <= kWholeParagraphs) {
            slice.text = doc->toRawText();
            position_ = last;
        }
        QElapsedTimer clock;
        clock.start();
        while (position_ < last && clock.elapsed() < kSliceMilliseconds) {
            const int end = pieceEnd(*doc, position_, last);
            QTextCursor cursor(doc);
            cursor.setPosition(position_);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            slice.text += cursor.selectedText();
            position_ = end;
        }
        slice.last = finished_ = position_ >= last;
        put(std::move(slice));
    }

    void put(Slice slice) {
        {
            const std::lock_guard lock(mutex_);
            slices_.push_back(std::move(slice));
        }
        ready_.notify_one();
    }

    struct Stamp {
        const QTextDocument* doc = nullptr;
        int revision = 0;
        int characters = 0;
    };

    // The window thread's own.
    QPointer<QPlainTextEdit> edit_;
    Stamp stamp_;
    int position_ = 0;
    bool started_ = false;
    bool finished_ = false;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Slice> slices_;
};

}  // namespace

struct BoxReader::Box {
    QPointer<QPlainTextEdit> edit;
};

BoxReader::BoxReader(const EditBox& box)
    : box_(std::make_unique<Box>(Box{qobject_cast<QPlainTextEdit*>(box.widget())})) {}

BoxReader::~BoxReader() = default;
BoxReader::BoxReader(BoxReader&&) noexcept = default;
BoxReader& BoxReader::operator=(BoxReader&&) noexcept = default;

std::string BoxReader::gbk() const {
    return read(text::fromBoxText);
}

std::string BoxReader::utf8() const {
    return read(text::utf8FromBoxText);
}

// The conversion is character by character, so converting the slices one by one gives the bytes
// converting the whole text would.
std::string BoxReader::read(std::string (*convert)(const QString&)) const {
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        return box_->edit ? convert(box_->edit->document()->toRawText()) : std::string();

    auto feed = std::make_shared<Feed>(box_->edit);
    for (int i = 0; i < kSlicesAhead; ++i)
        Feed::ask(feed);
    std::string bytes;
    for (;;) {
        Slice slice = feed->take();
        if (!slice.last) Feed::ask(feed);
        if (slice.restart) bytes.clear();
        if (slice.total > 0) bytes.reserve(static_cast<std::size_t>(slice.total) * 9 / 8);
        bytes += convert(slice.text);
        if (slice.last) return bytes;
    }
}

}  // namespace quenlo::ui
