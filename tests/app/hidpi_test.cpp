// The window on a screen scaled by 2 (this program runs with QT_SCALE_FACTOR=2): the pictures are
// drawn from their twice-as-large versions, pixel for pixel, never blurred up from 16 pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <string>

#include "app/carried_files.h"
#include "app/pictures.h"
#include "app/window_fixture.h"
#include "platform/ui/widgets.h"

namespace quenlo::app {
namespace {

using testing::widgetNamed;

QImage carriedImage(const std::string& file) {
    QImage image;
    const auto bytes = carriedFile(file);
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// How many of the picture's opaque pixels the grab shows in exactly their colour.
int opaquePixelsMatching(const QImage& grab, QPoint at, const QImage& picture) {
    int matching = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb want = picture.pixel(x, y);
            if (qAlpha(want) == 255 && grab.pixel(at.x() + x, at.y() + y) == want) ++matching;
        }
    return matching;
}

int opaquePixels(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += qAlpha(picture.pixel(x, y)) == 255;
    return count;
}

TEST(MainWindowScaled, RunsOnAScreenScaledByTwo) {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

// Each picture button shows its picture's 32-pixel version at the picture's place, doubled.
TEST(MainWindowScaled, PicturesAreDrawnFromTheirDoubleSizeVersions) {
    MainWindow window;
    window.open();
    const struct {
        const char* button;
        const char* picture;
    } cases[] = {{"按钮_生成VCF", "wand.png"},
                 {"按钮_导出VCF", "floppy.png"},
                 {"按钮_清空姓名", "eraser.png"},
                 {"按钮_安全退出", "exit.png"},
                 {"按钮_CSV转VCF", "csv_to_card.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = dynamic_cast<ui::detail::PictureButtonWidget*>(widgetNamed(window, c.button));
        ASSERT_NE(button, nullptr);
        const QPixmap shot = button->grab();
        ASSERT_EQ(shot.devicePixelRatio(), 2.0);
        const QImage grab = shot.toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at = button->pictureRect().topLeft() * 2;

        const QImage sharp = carriedImage(doubleSizeName(c.picture));
        ASSERT_EQ(sharp.size(), QSize(32, 32));
        EXPECT_EQ(opaquePixelsMatching(grab, at, sharp), opaquePixels(sharp));

        // The 16-pixel picture blown up would not match: the check tells the two apart.
        const QImage blurred =
            carriedImage(c.picture).scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(opaquePixelsMatching(blurred, {0, 0}, sharp), opaquePixels(sharp));
    }
}

// The whole window is drawn at the screen's resolution: text and frames in twice the pixels.
TEST(MainWindowScaled, TheWindowIsDrawnAtTwiceItsSize) {
    MainWindow window;
    window.open();
    QWidget* frame = window.window().widget();
    const QPixmap shot = frame->grab();
    EXPECT_EQ(shot.size(), frame->size() * 2);
}

}  // namespace
}  // namespace quenlo::app
