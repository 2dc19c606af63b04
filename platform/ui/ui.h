#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/words.h"

class QApplication;
class QColor;
class QPalette;
class QWidget;

// The window controls the program needs, on Qt Widgets, and nothing more.
//
// Texts going in and out (captions, box texts, titles, messages, filters) are code page 936 bytes;
// line ends in box texts are CR LF. Control names are identifiers, kept as UTF-8. Everything here
// runs on the thread that created the Application, except runOnUiThread.
namespace quenlo::ui {

class PreparedText;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The key state a mouse press delivers is the sum of these.
inline constexpr int kKeyCtrl = 1;
inline constexpr int kKeyShift = 2;
inline constexpr int kKeyAlt = 4;

// Gets x and y relative to the control and the key state. Returning false stops any further
// handling of the press; true lets it go on.
using PressHandler = std::function<bool(int x, int y, int keyState)>;

enum class Kind {
    GroupBox,          // frame with a caption at its top-left; holds other controls
    EditBox,           // single-line text entry
    MultiLineEditBox,  // multi-line text entry, no word wrap, both scroll bars
    Label,             // one line of text over the face colour
    TransparentLabel,  // one line of text with the parent showing through
    PictureButton,     // push button with an optional 16 x 16 picture left of its caption
    DropDownList,      // a closed list of choices showing the chosen one; the caption names it
    Timer,             // not visible; ticks once per period
    FileDialog,        // not visible; asks for a file to open or save
};

enum class Font {
    Standard,  // "微软雅黑", 12 px character height
    Notice,    // "微软雅黑", 19 px character height, bold
};

enum class Align { Left, Center };

// Starts and ends the toolkit. One per process; create it before any window.
class Application {
  public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The id of the program's desktop entry, so that the desktop matches its windows to the menu
    // entry and its icon.
    static void setDesktopId(std::string_view id);

    // Runs the event loop until the last window has closed; returns the exit status.
    int run();

  private:
    std::unique_ptr<QApplication> app_;
};

// Posts `work` to run on the window's thread, from any thread. Work posted after the
// Application is gone is dropped.
void runOnUiThread(std::function<void()> work);

class Control {
  public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }

  protected:
    Control(std::string name, Kind kind) : name_(std::move(name)), kind_(kind) {}

  private:
    std::string name_;
    Kind kind_;
};

// A control that is drawn in the window.
class VisibleControl : public Control {
  public:
    ~VisibleControl() override;

    // The caption, or a box's text; each kind of control keeps it in its own place.
    virtual std::string text() const = 0;
    virtual void setText(std::string_view gbk) = 0;

    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isVisible() const;
    void setVisible(bool visible);
    bool hasFocus() const;
    void setFocus();
    // Relative to the parent control (or the window's client area).
    Rect geometry() const;

    void setFont(Font font);
    void setTextColor(Rgb color);
    // A one-line box and a label align their text; other controls keep their own alignment.
    virtual void setAlignment(Align horizontal);
    // The hand (link) pointer over the control.
    void setHandCursor();

    // A left-button press on the control itself (the window binds it on a label and a group box).
    void onLeftButtonPress(PressHandler handler);

    // What a screen reader says for the control (accessible.cpp). Without a name of its own a
    // control is known by its caption or text; a group box always by its caption.
    void setAccessibleName(std::string_view gbk);
    void setAccessibleDescription(std::string_view gbk);

    // The toolkit's widget, for tests that drive the window by hand; the window's code never needs it.
    QWidget* widget() const { return widget_; }

    // Controls are made by Window::build.
    VisibleControl(std::string name, Kind kind, QWidget* widget);

  protected:
    // Puts `color` into the palette roles this kind of control draws its text with.
    virtual void colorText(QPalette& palette, const QColor& color) const;

  private:
    QWidget* widget_;  // owned by its parent widget
    std::shared_ptr<PressHandler> press_;
};

class GroupBox : public VisibleControl {
  public:
    using VisibleControl::VisibleControl;
    std::string text() const override;
    void setText(std::string_view gbk) override;
};

class Label : public VisibleControl {
  public:
    using VisibleControl::VisibleControl;
    std::string text() const override;
    void setText(std::string_view gbk) override;
    void setAlignment(Align horizontal) override;
};

class EditBox : public VisibleControl {
  public:
    using VisibleControl::VisibleControl;

    std::string text() const override;
    // Raises text changed exactly once, after the new text is in place. Linear in the text's size.
    // A long text for a multi-line box is laid out on a worker thread: until it is in place the
    // window keeps painting, takes no input and runs its timers and posted work.
    void setText(std::string_view gbk) override;
    // Puts a text laid out off the window's thread (background_work.h) into the box at once, as
    // setText would put it there.
    void setPreparedText(PreparedText text);
    // Whether the box holds no character at all; costs nothing however long its text.
    bool isEmpty() const;
    // Raised after every change of the text, typed, pasted or set by setText.
    void onTextChanged(std::function<void()> handler);
    // A one-line box only.
    void setAlignment(Align horizontal) override;

    // Why a line is doubtful (code page 936), or nothing for a line that is fine.
    using LineCheck = std::function<std::optional<std::string>(std::string_view line)>;

    // The following are for multi-line boxes only.
    // Marks lines as a spell checker marks words: a red wavy line under every line `why` gives a
    // reason for, and that reason as the line's tooltip. Lines are checked as they come into sight,
    // so the marks follow every edit at the same cost whatever the text's length. No text changes.
    void markLines(LineCheck why);
    // Adds a command at the end of the box's context menu, after the usual edit commands.
    void addMenuCommand(std::string_view caption, std::function<void()> run);
    // Replaces the whole text as one edit that Ctrl+Z undoes, and raises text changed.
    void replaceTextAsOneEdit(std::string_view gbk);
    // Selects the next marked line after the cursor's line, going round to the first line once the
    // last is passed. False when no line is marked.
    bool selectNextMarkedLine();

  protected:
    void colorText(QPalette& palette, const QColor& color) const override;

  private:
    friend class Window;
    bool isMultiLine() const { return kind() == Kind::MultiLineEditBox; }
    // Replaces the text at once, on the window's thread.
    void putText(std::string_view gbk);
    void textChanged();
    std::function<void()> changed_;
    bool settingText_ = false;
    std::shared_ptr<const LineCheck> lineCheck_;
};

class PictureButton : public VisibleControl {
  public:
    using VisibleControl::VisibleControl;
    std::string text() const override;
    void setText(std::string_view gbk) override;

    // A null image takes the picture away. `doubleSize`, the same picture drawn at twice the size,
    // is shown on screens scaled by more than 1, where the picture itself would be blurred up.
    void setPicture(const Image& picture, const Image& doubleSize = {});
    bool hasPicture() const;
    void onClick(std::function<void()> handler);
    // Clicks it as the user would, raising the click if the button is enabled.
    void click();

  protected:
    void colorText(QPalette& palette, const QColor& color) const override;
};

// The caption is the list's name for screen readers and its tooltip; the items are the choices.
// The tooltip and the description name the list and the whole text of the current choice.
class DropDownList : public VisibleControl {
  public:
    using VisibleControl::VisibleControl;
    std::string text() const override;
    void setText(std::string_view gbk) override;

    // `gbkDescriptions`, where given, are the whole texts of items whose captions are short forms;
    // each is the item's tooltip in the open list.
    void setItems(const std::vector<std::string>& gbkItems,
                  const std::vector<std::string>& gbkDescriptions = {});
    // The chosen item's position, -1 when the list is empty.
    int selectedIndex() const;
    // Chooses an item without raising the change; an index out of range is ignored.
    void select(int index);
    // Raised after the user has chosen another item.
    void onSelectionChanged(std::function<void()> handler);

  protected:
    void colorText(QPalette& palette, const QColor& color) const override;

  private:
    friend class Window;
    void connectChange();
    std::shared_ptr<std::function<void()>> changed_ = std::make_shared<std::function<void()>>();
    const Words* words_ = nullptr;  // the window's, which outlives its controls
};

class Timer : public Control {
  public:
    explicit Timer(std::string name);
    ~Timer() override;

    // A period above 0 milliseconds starts the timer, restarting it if it runs; 0 or below stops it.
    void setPeriod(int milliseconds);
    int period() const { return period_; }
    void onTick(std::function<void()> handler);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int period_ = 0;
};

enum class FileDialogMode { Open, Save };

class Window;

class FileDialog : public Control {
  public:
    FileDialog(std::string name, Window& owner);

    // Asks for a file. `filter` is written "description|pattern|description|pattern..." with
    // patterns joined by ';' ("VCF文件(*.vcf)|*.vcf"). In save mode a name typed without an
    // extension gets the first pattern's extension. Nothing when the user cancelled. The dialog
    // opens in folder() with the suggested name filled in (the suggestion is used once), or at
    // `start`, the file (and folder) it proposes, when that is not empty.
    std::optional<std::filesystem::path> ask(FileDialogMode mode, std::string_view filter,
                                             std::string_view title = {},
                                             const std::filesystem::path& start = {});

    // Asks for one or more existing files in open mode, in the order the dialog gives them. Empty
    // when the user cancelled.
    std::vector<std::filesystem::path> askFiles(std::string_view filter, std::string_view title = {});

    // The filter the next dialog starts with, by its place in the filter text (0 for the first);
    // a save dialog then adds that filter's extension to a name typed without one. Used once.
    void selectFilter(std::size_t index);
    // The filter chosen when the last dialog was accepted, by its place in the filter text.
    std::size_t selectedFilter() const { return selectedFilter_; }
    // Splitting a save into numbered files: the choice and the most contacts a file holds.
    struct Split {
        bool on = false;
        int perFile = 1000;
    };
    // The next save dialog offers to split (SplitWords) under the file name, starting
    // from `split`; once the user has chosen a file, `split` holds the choice. Used once.
    void offerSplit(Split& split);

    // The name the next dialog offers, such as "通讯录.vcf"; a file name, not a path.
    void suggestName(const std::filesystem::path& name);
    // Where the next dialog opens: the folder of the file last chosen, or of a file the user opened
    // otherwise (passed on the command line, dropped). Empty before either: the working folder.
    const std::filesystem::path& folder() const { return folder_; }
    void setFolder(std::filesystem::path folder);
    // Raised when the folder changes, so that it can be kept for the next run.
    void onFolderChanged(std::function<void(const std::filesystem::path&)> handler);

  private:
    Window& owner_;
    std::filesystem::path folder_;
    std::filesystem::path suggestedName_;
    std::size_t startFilter_ = 0;
    std::size_t selectedFilter_ = 0;
    Split* split_ = nullptr;
    std::function<void(const std::filesystem::path&)> folderChanged_;
};

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// A row of a window's control table.
struct ControlSpec {
    std::string name;
    Kind kind;
    std::string parent;   // a group box's name, or empty for the window itself
    Rect rect;            // relative to the parent
    std::string caption;  // code page 936
};

// The fixed-frame top-level window and the controls in it.
class Window {
  public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void setTitle(std::string_view gbk);
    std::string title() const;
    // Used as both the large and the small icon.
    void setIcon(const Image& icon);

    // Fixes the outer size (frame included) and centres the window on the whole screen. Once the
    // platform's frame is known the client area is adjusted to keep the outer size, though never
    // below what the controls need.
    void setFixedOuterSize(int width, int height);

    // Creates the controls of `table`. Controls with the same parent are stacked in table order,
    // the first on top; the Tab order runs through the table from the last row to the first.
    void build(std::span<const ControlSpec> table);

    // The control of that name and kind; throws std::logic_error when there is none.
    Control& control(std::string_view name) const;
    template <class T>
    T& control(std::string_view name) const {
        auto* typed = dynamic_cast<T*>(&control(name));
        if (!typed) throw std::logic_error("control " + std::string(name) + " is of another kind");
        return *typed;
    }

    // Raised on every request to close: close box, system menu, Esc. False keeps the window open.
    void onCloseRequest(std::function<bool()> handler);
    // Sends the same request the close box sends.
    void requestClose();
    // Closes without asking. The program ends when its last window has closed.
    void close();

    // Shows the window in its normal state and puts the focus on the first control of the Tab order.
    void show();
    bool isOpen() const;

    // The words of the boxes and dialogs the toolkit puts up over this window, and of its
    // drop-down lists' tooltips (words.h); a box or tooltip made after the change shows them.
    void setWords(Words words);
    const Words& words() const;

    // A modal message box over this window.
    MessageAnswer showMessage(std::string_view title, std::string_view text, MessageIcon icon,
                              MessageButtons buttons);

    // The toolkit's window, for tests: its children carry the control names as object names.
    QWidget* widget() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenlo::ui
