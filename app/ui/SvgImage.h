#pragma once

#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

/// An SVG picture drawn by Qt SVG, at its own size unless the item is given another. The splash draws
/// its logo with it: the first time Qt Quick's Image reads a file, it loads every image-format plugin
/// to learn which formats there are, which delays the window's first frame.
class SvgImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit SvgImage(QQuickItem* parent = nullptr);

    const QUrl& source() const { return source_; }
    /// A local or `qrc:` address; a picture that cannot be read shows nothing and has no size.
    void setSource(const QUrl& source);

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();

protected:
    void componentComplete() override;

private:
    void load();

    QUrl source_;
    /// The picture read from the source; none when there is no source or it cannot be read.
    std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace app
