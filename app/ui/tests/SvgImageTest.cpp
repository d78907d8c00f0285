/*
 * Checks that SvgImage, registered as a QML type, loads an SVG from a source relative to the QML
 * file, takes the picture's size as its implicit size, stretches over a size it is given, and
 * shows nothing for a missing or unparsable file until a readable source is set. SetUp writes the
 * red 40×20 picture into a temporary folder. `show` builds a fresh engine and window from inline
 * QML whose base address lies in that folder. `pixel` grabs the drawn window to read colours, so
 * each test calls `show` before reading `picture_` or pixels.
 */
#include "app/ui/SvgImage.h"
#include "app/ui/tests/GuiApplication.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace app {
namespace {

// Grabbed pixels compare as ARGB with a full alpha byte, so the colours carry it; white matches
// the window's colour.
constexpr QRgb red = 0xffff0000;
constexpr QRgb white = 0xffffffff;

// A window holding one picture, loaded from a QML file beside a red SVG picture 40 × 20.
class SvgImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::guiApplication();
        // The module name and version match the inline QML's `import SvgImageTest`, which is how
        // the window finds the type.
        qmlRegisterType<SvgImage>("SvgImageTest", 1, 0, "SvgImage");
        // The rectangle fills the whole canvas, so any pixel the item draws reads red and any
        // pixel outside it reads the white window.
        std::ofstream(folder_ / "picture.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
            <rect width="40" height="20" fill="#ff0000"/></svg>)";
    }

    /// The window with a picture item of these properties, shown and drawn.
    void show(const QString& properties)
    {
        // Each call gets its own engine, so the loop over unreadable sources loads every one
        // afresh.
        engine_ = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine_.get());
        // The base address is window.qml in the temporary folder. A relative `source` such as
        // "picture.svg" therefore resolves beside the written picture, even though window.qml
        // itself is never written.
        component.setData(QStringLiteral(R"(
            import QtQuick
            import SvgImageTest
            Window {
                width: 100
                height: 40
                color: "white"
                visible: true
                SvgImage { objectName: "picture"; x: 10; y: 10; %1 }
            })").arg(properties).toUtf8(),
                          QUrl::fromLocalFile(QString::fromStdString((folder_ / "window.qml").string())));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(window_, nullptr) << component.errorString().toStdString();
        picture_ = window_->findChild<SvgImage*>("picture");
        ASSERT_NE(picture_, nullptr);
    }

    // Coordinates are window coordinates. The item sits at (10, 10), so picture point (0, 0) is
    // window pixel (10, 10).
    QRgb pixel(int x, int y) const { return window_->grabWindow().pixel(x, y); }

    platform::testing::TemporaryFolder folder_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    SvgImage* picture_ = nullptr;
};

TEST_F(SvgImageTest, DrawsThePictureAtItsOwnSizeFromAnAddressBesideItsFile)
{
    show(R"(source: "picture.svg")");

    EXPECT_EQ(picture_->implicitWidth(), 40);
    EXPECT_EQ(picture_->implicitHeight(), 20);
    // At its natural size the item covers x 10–49 and y 10–29. (12, 12) and (48, 28) fall just
    // inside opposite corners, and (52, 20) lies just to the right.
    EXPECT_EQ(pixel(12, 12), red);
    EXPECT_EQ(pixel(48, 28), red);
    EXPECT_EQ(pixel(52, 20), white);
}

TEST_F(SvgImageTest, StretchesThePictureOverTheSizeItIsGiven)
{
    show(R"(source: "picture.svg"; width: 80; height: 10)");

    // The implicit size stays the picture's own; only the drawn area changes.
    EXPECT_EQ(picture_->implicitWidth(), 40);
    // Stretched to 80×10, the item covers x 10–89 and y 10–19. (88, 18) is red only because of the
    // stretch, and (48, 22), red at natural size, now lies below the item.
    EXPECT_EQ(pixel(88, 18), red);
    EXPECT_EQ(pixel(48, 22), white);
}

TEST_F(SvgImageTest, APictureThatCannotBeReadShowsNothingUntilAReadableOneReplacesIt)
{
    // An unterminated element: the file exists but cannot be parsed, so the loop covers both a
    // missing file and a broken one.
    std::ofstream(folder_ / "broken.svg") << "<svg";
    for (const char* source : {"missing.svg", "broken.svg"}) {
        SCOPED_TRACE(source);
        show(QStringLiteral(R"(source: "%1")").arg(source));

        EXPECT_EQ(picture_->implicitWidth(), 0);
        EXPECT_EQ(picture_->implicitHeight(), 0);
        EXPECT_EQ(pixel(12, 12), white);
    }

    // The replacement address is relative too. The expectations require it to resolve beside the
    // QML file as before, and the size and drawing to update without a new window.
    picture_->setSource(QUrl("picture.svg"));
    EXPECT_EQ(picture_->implicitWidth(), 40);
    EXPECT_EQ(pixel(12, 12), red);
}

} // namespace
} // namespace app
