/*
 * Wraps Qt widgets behind the program's own window and control handles. Application sets up the
 * QApplication with the Chinese toolkit translation (when it loads), the classic style and the
 * accessibility factories. Window owns a frame widget and one handle per row of a control table:
 * build creates every widget first, then parents, stacks and tab-orders them in a second pass. Two
 * event filters on those widgets pass left presses to a stored handler and turn Esc into a queued
 * close of the window. build must run before control() can find anything, and show() then focuses
 * the first widget in the tab chain.
 */
#include "platform/ui/ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/codepage.h"
#include "platform/ui/box_document.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace quenlo::ui {
namespace {

using detail::FrameWidget;
using detail::GroupBoxWidget;
using detail::PictureButtonWidget;

// Notice gives a 19-pixel bold face; every other Font value falls to the 12-pixel normal face.
QFont fontFor(Font font) {
    QFont f;
    // The face the window was drawn for first; where it is missing, a CJK sans-serif face of the
    // same kind that Debian installs.
    f.setFamilies({QString::fromUtf8("微软雅黑"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(font == Font::Notice ? 19 : 12);
    f.setWeight(font == Font::Notice ? QFont::Bold : QFont::Normal);
    return f;
}

// Presses on a control go to its handler first; a handler that answers false swallows them.
class PressFilter : public QObject {
  public:
    // The handler is shared with the VisibleControl that installed this filter, so replacing the
    // function there takes effect without installing the filter again.
    PressFilter(QObject* parent, std::shared_ptr<PressHandler> handler)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // An empty handler lets every event through, and only left-button presses are ever offered
        // to it.
        if (event->type() != QEvent::MouseButtonPress || !*handler_) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const Qt::KeyboardModifiers mods = mouse->modifiers();
        // Modifiers are mapped to the program's key bits, e.g. Ctrl+Shift gives kKeyCtrl |
        // kKeyShift; any other modifier is dropped.
        const int keys = (mods & Qt::ControlModifier ? kKeyCtrl : 0) |
                         (mods & Qt::ShiftModifier ? kKeyShift : 0) | (mods & Qt::AltModifier ? kKeyAlt : 0);
        // Position is in the pressed widget's own coordinates, rounded to whole pixels.
        const QPoint at = mouse->position().toPoint();
        // A handler that returns true lets the press reach the widget; returning false marks it
        // handled here.
        return !(*handler_)(at.x(), at.y(), keys);
    }

  private:
    std::shared_ptr<PressHandler> handler_;
};

// Esc anywhere in the window asks it to close; no control keeps Esc for itself.
class EscapeFilter : public QObject {
  public:
    // The filter is a child of the window, so it never outlives window_.
    explicit EscapeFilter(QWidget* window) : QObject(window), window_(window) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape) return false;
        if (type == QEvent::ShortcutOverride) {
            // Claim the key so that no shortcut takes it before the key press arrives.
            event->accept();
            return true;
        }
        // Posted rather than called: the handler may show a dialog, and the control that got the key
        // should be left alone before that.
        QMetaObject::invokeMethod(
            window_, [w = window_] { w->close(); }, Qt::QueuedConnection);
        // The key press is consumed either way, so the focused control never sees Esc.
        return true;
    }

  private:
    QWidget* window_;
};

// Timer and FileDialog have no widget and get null; build makes their handles without calling
// here.
QWidget* createWidget(Kind kind, QWidget* parent) {
    switch (kind) {
        case Kind::GroupBox:
            return new GroupBoxWidget(parent);
        case Kind::EditBox:
            return new detail::LineEditWidget(parent);
        // No wrapping, both scroll bars always shown, and Tab moves focus instead of inserting a
        // tab. Undo is switched on because the linked edits of linked_edit.cpp follow each
        // document's undo history.
        case Kind::MultiLineEditBox: {
            auto* edit = new detail::PlainTextBoxWidget(parent);
            edit->setFrameStyle(QFrame::Box | QFrame::Plain);
            edit->setLineWidth(1);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->setWordWrapMode(QTextOption::NoWrap);
            edit->setTabChangesFocus(true);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setUndoRedoEnabled(true);
            edit->document()->setDocumentMargin(2);
            QPalette pal = edit->palette();
            pal.setColor(QPalette::WindowText, QColor(100, 100, 100));  // the border line
            edit->setPalette(pal);
            return edit;
        }
        case Kind::Label:
        case Kind::TransparentLabel: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(false);
            // Label is centred on a filled window-coloured background; TransparentLabel is
            // left-aligned and lets its parent show through.
            if (kind == Kind::Label) {
                label->setAlignment(Qt::AlignCenter);
                label->setAutoFillBackground(true);
                label->setBackgroundRole(QPalette::Window);
            } else {
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                label->setAutoFillBackground(false);
                label->setAttribute(Qt::WA_TranslucentBackground);
            }
            return label;
        }
        case Kind::PictureButton:
            return new PictureButtonWidget(parent);
        case Kind::DropDownList:
            return detail::createDropDownWidget(parent);
        case Kind::Timer:
        case Kind::FileDialog:
            break;
    }
    return nullptr;
}

// Replaces the box's text as setPlainText would, with the slow parts on worker threads while the
// window keeps painting. Returns once the new text is in the box.
void fillInBackground(QPlainTextEdit* edit, std::string_view gbk) {
    // built and failure are written by the builder thread and captured by reference, so they are
    // read only after waitWithoutInput has returned.
    std::unique_ptr<QTextDocument> built;
    std::exception_ptr failure;
    QThread* const windowThread = edit->thread();
    // The current document's look is read on the window thread before the builder starts, so the
    // builder gets a copy rather than reading the live widget.
    const detail::DocumentLook look(*edit->document());
    std::unique_ptr<QThread> builder(QThread::create([&] {
        try {
            // An exception cannot cross threads by itself; it is kept as an exception_ptr and
            // rethrown on the window thread below.
            built = detail::makeDocument(look, gbk, windowThread);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    const QPointer<QPlainTextEdit> box(edit);
    detail::waitWithoutInput(edit->window(), *builder);
    // The window keeps processing events while waiting, so the box may be gone; then the built
    // document and any failure are dropped without a word.
    if (!box) return;
    if (failure) std::rethrow_exception(failure);
    detail::installDocument(edit, std::move(built));
}

// Black on white, with the selection shown only while the box has the focus.
void paintAsEditBox(QWidget* edit) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    // White highlight with black text in the inactive group makes a selection look like plain text
    // once the box loses focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    edit->setPalette(pal);
}

}  // namespace

// ---- Application

Application::Application(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {
    // The window speaks Chinese, and so do the toolkit's own texts (the file dialog, the boxes'
    // menus) when their translation is installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // If no translation file loads, nothing is installed and the toolkit keeps its built-in
    // English texts.
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // QApplication takes ownership of the style object.
    QApplication::setStyle(new detail::ClassicStyle);
    detail::installAccessibleFactories();
    QApplication::setQuitOnLastWindowClosed(true);
}

Application::~Application() = default;

void Application::setDesktopId(std::string_view id) {
    QGuiApplication::setDesktopFileName(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
}

int Application::run() {
    return QApplication::exec();
}

// Queues work on the application object's thread, so it runs later from the event loop even when
// called from a worker. With no application or an empty function, nothing is queued.
void runOnUiThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !work) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// ---- Controls

Control::~Control() = default;

VisibleControl::VisibleControl(std::string name, Kind kind, QWidget* widget)
    : Control(std::move(name), kind), widget_(widget) {
    // The control's name becomes the widget's objectName, so the widget can be found by name with
    // findChild.
    widget_->setObjectName(QString::fromStdString(this->name()));
}

VisibleControl::~VisibleControl() = default;

bool VisibleControl::isEnabled() const {
    return widget_->isEnabled();
}
void VisibleControl::setEnabled(bool enabled) {
    widget_->setEnabled(enabled);
}
bool VisibleControl::isVisible() const {
    // isHidden rather than isVisible: a control counts as shown even while its window or group box
    // is hidden.
    return !widget_->isHidden();
}
void VisibleControl::setVisible(bool visible) {
    widget_->setVisible(visible);
}
bool VisibleControl::hasFocus() const {
    return widget_->hasFocus();
}
void VisibleControl::setFocus() {
    widget_->setFocus(Qt::OtherFocusReason);
}

Rect VisibleControl::geometry() const {
    const QRect g = widget_->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

void VisibleControl::setFont(Font font) {
    widget_->setFont(fontFor(font));
}

void VisibleControl::setHandCursor() {
    widget_->setCursor(Qt::PointingHandCursor);
}

void VisibleControl::onLeftButtonPress(PressHandler handler) {
    // The filter is installed on the first call only; later calls just replace the function it
    // calls.
    if (!press_) {
        press_ = std::make_shared<PressHandler>();
        widget_->installEventFilter(new PressFilter(widget_, press_));
    }
    *press_ = std::move(handler);
}

void EditBox::setText(std::string_view gbk) {
    // The widget reports the change on its own as it goes; the one event callers get is raised here,
    // with the whole new text in place.
    struct Setting {
        bool& flag;
        explicit Setting(bool& f) : flag(f) { flag = true; }
        ~Setting() { flag = false; }
    };
    {
        // Setting clears settingText_ even if filling throws, and textChanged is then skipped
        // because the exception leaves the function.
        Setting setting(settingText_);
        // Bumping the texts-set counter lets LinkedStep::intact notice text put in from code and
        // end any linked undo that spans this box.
        widget()->setProperty(detail::kTextsSetProperty,
                              widget()->property(detail::kTextsSetProperty).toInt() + 1);
        // Only multi-line boxes whose text reaches kBackgroundFillBytes are built off the window
        // thread; line edits always take putText.
        if (isMultiLine() && gbk.size() >= detail::kBackgroundFillBytes)
            fillInBackground(static_cast<QPlainTextEdit*>(widget()), gbk);
        else
            putText(gbk);
    }
    textChanged();
}

bool EditBox::isEmpty() const {
    // A multi-line box asks its document, which avoids building a copy of a possibly long text.
    if (isMultiLine()) return static_cast<QPlainTextEdit*>(widget())->document()->isEmpty();
    return static_cast<QLineEdit*>(widget())->text().isEmpty();
}

void EditBox::onTextChanged(std::function<void()> handler) {
    changed_ = std::move(handler);
}

void EditBox::textChanged() {
    if (changed_) changed_();
}

static QPixmap toPixmap(const Image& picture) {
    if (picture.isNull()) return {};
    // The QImage only borrows picture.rgba, with rows of width*4 bytes, so copy() detaches it
    // before the pixmap is made.
    const QImage image(picture.rgba.data(), picture.width, picture.height, qsizetype{picture.width} * 4,
                       QImage::Format_RGBA8888);
    return QPixmap::fromImage(image.copy());
}

void PictureButton::setPicture(const Image& picture, const Image& doubleSize) {
    auto* button = static_cast<PictureButtonWidget*>(widget());
    // With no normal picture the sharp one is dropped too; the double-size image is drawn at
    // device pixel ratio 2 so it fills the same logical size.
    QPixmap sharp = picture.isNull() ? QPixmap() : toPixmap(doubleSize);
    sharp.setDevicePixelRatio(2);
    button->setPicture(toPixmap(picture), sharp);
}

bool PictureButton::hasPicture() const {
    return static_cast<PictureButtonWidget*>(widget())->hasPicture();
}

void PictureButton::onClick(std::function<void()> handler) {
    auto* button = static_cast<PictureButtonWidget*>(widget());
    // Earlier click handlers are disconnected first, so onClick replaces the handler rather than
    // adding one.
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] {
        if (h) h();
    });
}

void PictureButton::click() {
    static_cast<PictureButtonWidget*>(widget())->click();
}

// ---- Timer

struct Timer::Impl {
    QTimer timer;
    std::function<void()> tick;
};

Timer::Timer(std::string name) : Control(std::move(name), Kind::Timer), impl_(std::make_unique<Impl>()) {
    impl_->timer.setObjectName(QString::fromStdString(this->name()));
    // The lambda keeps the Impl pointer; it stays valid as long as the QTimer that can call it,
    // since both live in impl_.
    QObject::connect(&impl_->timer, &QTimer::timeout, [impl = impl_.get()] {
        if (impl->tick) impl->tick();
    });
}

Timer::~Timer() = default;

void Timer::setPeriod(int milliseconds) {
    // A negative period is stored as 0, and either one stops the timer.
    period_ = std::max(milliseconds, 0);
    if (milliseconds > 0)
        impl_->timer.start(milliseconds);
    else
        impl_->timer.stop();
}

void Timer::onTick(std::function<void()> handler) {
    impl_->tick = std::move(handler);
}

// ---- Window

struct Window::Impl {
    // Control handles outlive the widgets, which are destroyed first with the frame, so that no
    // signal sent while a widget dies reaches a handle already gone.
    std::vector<std::unique_ptr<Control>> controls;
    std::unique_ptr<FrameWidget> frame;
    // Tab-focusable widgets from the last table row to the first, as the second build pass pushes
    // them; Tab walks them in this order.
    std::vector<QWidget*> tabOrder;
    // Owned by the frame and installed on the frame and on every control widget.
    EscapeFilter* escape = nullptr;
    Words words;

    void watchEscape(QWidget* w) { w->installEventFilter(escape); }
};

Window::Window() : impl_(std::make_unique<Impl>()) {
    impl_->frame = std::make_unique<FrameWidget>();
    impl_->frame->setFont(fontFor(Font::Standard));
    impl_->escape = new EscapeFilter(impl_->frame.get());
    impl_->watchEscape(impl_->frame.get());
}

Window::~Window() {
    // The frame goes first, then the handles, the order the Impl comment asks for.
    impl_->frame.reset();
    impl_->controls.clear();
}

void Window::setTitle(std::string_view gbk) {
    impl_->frame->setWindowTitle(text::toQString(gbk));
}
std::string Window::title() const {
    return text::fromQString(impl_->frame->windowTitle());
}

void Window::setWords(Words words) {
    impl_->words = std::move(words);
}
const Words& Window::words() const {
    return impl_->words;
}

void Window::setIcon(const Image& icon) {
    if (icon.isNull()) return;
    impl_->frame->setWindowIcon(QIcon(toPixmap(icon)));
}

void Window::setFixedOuterSize(int width, int height) {
    impl_->frame->outerSize = QSize(width, height);
    impl_->frame->fitToFrame();
}

void Window::build(std::span<const ControlSpec> table) {
    QWidget* client = impl_->frame.get();
    std::vector<QWidget*> widgets(table.size(), nullptr);

    // First every control, then the parents: a group box may come later in the table than the
    // controls it holds.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ControlSpec& row = table[i];
        std::unique_ptr<Control> control;
        switch (row.kind) {
            case Kind::Timer:
                control = std::make_unique<Timer>(row.name);
                break;
            case Kind::FileDialog:
                control = std::make_unique<FileDialog>(row.name, *this);
                break;
            default: {
                // Every widget starts as a child of the frame; rows with a parent are moved under
                // their group box in the second pass.
                QWidget* w = createWidget(row.kind, client);
                widgets[i] = w;
                if (row.kind == Kind::EditBox || row.kind == Kind::MultiLineEditBox) paintAsEditBox(w);
                switch (row.kind) {
                    case Kind::GroupBox:
                        control = std::make_unique<GroupBox>(row.name, row.kind, w);
                        break;
                    case Kind::EditBox:
                    case Kind::MultiLineEditBox: {
                        auto* box = new EditBox(row.name, row.kind, w);
                        control.reset(box);
                        // Changes the widget reports while setText runs are ignored, because
                        // setText raises one event itself once the whole text is in.
                        auto raise = [box] {
                            if (!box->settingText_) box->textChanged();
                        };
                        if (box->isMultiLine())
                            QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, w,
                                             raise);
                        else
                            QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, w, raise);
                        break;
                    }
                    case Kind::PictureButton:
                        control = std::make_unique<PictureButton>(row.name, row.kind, w);
                        break;
                    case Kind::DropDownList: {
                        auto* list = new DropDownList(row.name, row.kind, w);
                        control.reset(list);
                        // The list keeps a pointer to the window's words, so words given later
                        // through setWords reach it.
                        list->words_ = &impl_->words;
                        list->connectChange();
                        break;
                    }
                    default:
                        control = std::make_unique<Label>(row.name, row.kind, w);
                        break;
                }
                static_cast<VisibleControl*>(control.get())->setText(row.caption);
                impl_->watchEscape(w);
            }
        }
        impl_->controls.push_back(std::move(control));
    }

    // Raising from the last row to the first leaves the first row on top.
    for (std::size_t i = table.size(); i-- > 0;) {
        QWidget* w = widgets[i];
        if (!w) continue;
        const ControlSpec& row = table[i];
        if (!row.parent.empty()) {
            // The parent is looked up by name, and control() throws logic_error when no control
            // has that name.
            auto& parent = control<GroupBox>(row.parent);
            w->setParent(parent.widget());
            // The widget is shown after setParent, because Qt hides a widget that changes parent.
            w->show();
        }
        w->setGeometry(row.rect.x, row.rect.y, row.rect.width, row.rect.height);
        w->raise();
        // Only widgets whose focus policy includes Tab focus join the tab chain.
        if (w->focusPolicy() & Qt::TabFocus) impl_->tabOrder.push_back(w);
    }
    // Links neighbours pairwise, e.g. for A, B, C it sets A→B and then B→C.
    for (std::size_t i = 1; i < impl_->tabOrder.size(); ++i)
        QWidget::setTabOrder(impl_->tabOrder[i - 1], impl_->tabOrder[i]);
    impl_->frame->fitToFrame();
}

Control& Window::control(std::string_view name) const {
    for (const auto& c : impl_->controls)
        if (c->name() == name) return *c;
    // The lookup is linear and returns the first handle with that name; a missing name throws.
    throw std::logic_error("no control named " + std::string(name));
}

void Window::onCloseRequest(std::function<bool()> handler) {
    impl_->frame->closeRequested = std::move(handler);
}

void Window::requestClose() {
    // The close goes through the frame with closingWithoutAsking left false, unlike close() below.
    impl_->frame->close();
}

void Window::close() {
    // The flag is set only around this one close call, so a later request goes back to asking.
    impl_->frame->closingWithoutAsking = true;
    impl_->frame->close();
    impl_->frame->closingWithoutAsking = false;
}

void Window::show() {
    impl_->frame->showNormal();
    impl_->frame->activateWindow();
    // Focus goes to the front of tabOrder, which is the last table row that takes Tab focus.
    if (!impl_->tabOrder.empty()) impl_->tabOrder.front()->setFocus(Qt::OtherFocusReason);
}

bool Window::isOpen() const {
    // Visible in Qt's sense: shown, and not hidden by an ancestor.
    return impl_->frame->isVisible();
}

QWidget* Window::widget() const {
    return impl_->frame.get();
}

}  // namespace quenlo::ui
