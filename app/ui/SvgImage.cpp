/*
 * Draws an SVG file in a painted Quick item. Setting the source, or completing the component,
 * rebuilds the QSvgRenderer, sets the implicit size from the picture and schedules a repaint.
 * paint then stretches the picture over the item's current size.
 */
#include "app/ui/SvgImage.h"

#include <QPainter>
#include <QQmlContext>
#include <QQmlFile>
#include <QQmlInfo>

namespace app {

SvgImage::SvgImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SvgImage::setSource(const QUrl& source)
{
    if (source_ == source)
        return;
    source_ = source;
    // Before its component is complete the item may not know its context, which resolves the address.
    if (isComponentComplete())
        load();
    emit sourceChanged();
}

void SvgImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void SvgImage::load()
{
    renderer_.reset();
    if (!source_.isEmpty()) {
        const QQmlContext* context = qmlContext(this);
        // A relative source is resolved against the QML context that set it; without a context, it
        // is used as given.
        const QUrl address = context != nullptr ? context->resolvedUrl(source_) : source_;
        const QString file = QQmlFile::urlToLocalFileOrQrc(address);
        if (!file.isEmpty())
            renderer_ = std::make_unique<QSvgRenderer>(file);
        if (!renderer_ || !renderer_->isValid()) {
            qmlWarning(this) << "Cannot read the SVG picture " << address.toString();
            // An unreadable picture is dropped, so the item draws nothing and its implicit size
            // becomes 0 by 0.
            renderer_.reset();
        }
    }
    const QSize size = renderer_ ? renderer_->defaultSize() : QSize(0, 0);
    setImplicitSize(size.width(), size.height());
    update();
}

void SvgImage::paint(QPainter* painter)
{
    if (renderer_)
        renderer_->render(painter, QRectF(0, 0, width(), height()));
}

} // namespace app
