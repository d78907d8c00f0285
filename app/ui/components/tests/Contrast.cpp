/*
 * Measures text contrast in a rendered window image using WCAG relative luminance.
 * lowContrastTexts gathers visible, enabled Text items and maps each into image pixels. It takes
 * the most frequent colour there as the background, blends the text colour (and the link colour
 * when the text holds an anchor) onto it with the item's effective opacity, and reports each ratio
 * below the minimum.
 */
#include "app/ui/components/tests/Contrast.h"

#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace app::testing {

namespace {

// Converts a gamma-encoded channel in 0..1 to linear light. For example, 0.5 becomes about 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color)
{
    // The weights sum to 1, so white gives 1 and black gives 0.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor composited(const QColor& foreground, double opacity, const QColor& background)
{
    // Combines the colour's own alpha with the item opacity. A half-transparent colour in an item
    // at 0.5 opacity blends at 0.25. The result is opaque, as contrastRatio expects.
    const double alpha = foreground.alphaF() * opacity;
    const auto mix = [alpha](double front, double back) { return alpha * front + (1 - alpha) * back; };
    return QColor::fromRgbF(static_cast<float>(mix(foreground.redF(), background.redF())),
                            static_cast<float>(mix(foreground.greenF(), background.greenF())),
                            static_cast<float>(mix(foreground.blueF(), background.blueF())));
}

void collectTexts(QQuickItem* item, QList<QQuickItem*>& texts)
{
    // Stopping at a disabled item also skips its whole subtree, so text inside a disabled control
    // is never checked.
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (item->inherits("QQuickText"))
        texts.append(item);
    for (QQuickItem* child : item->childItems())
        collectTexts(child, texts);
}

QString describe(const QQuickItem* text, const QString& what, double ratio, const QColor& front, const QColor& back)
{
    // The trailing space is added only when a name exists, so unnamed texts start directly with
    // the kind.
    const QString name = text->objectName().isEmpty() ? QString() : text->objectName() + " ";
    return QStringLiteral("%1%2 \"%3\": %4:1 (%5 on %6)")
        .arg(name, what, text->property("text").toString().left(40), QString::number(ratio, 'f', 2),
             front.name(QColor::HexArgb), back.name());
}

} // namespace

double effectiveOpacity(const QQuickItem* item)
{
    double opacity = 1;
    // Multiplies up the parent chain. An item at 0.5 inside a parent at 0.8 is drawn at 0.4.
    for (; item != nullptr; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QRect drawnArea(const QQuickItem* item, const QImage& image)
{
    // Scene coordinates are logical pixels while the image holds device pixels. At ratio 2, an
    // item at (10,10) measuring 50×20 covers (20,20) measuring 100×40. toAlignedRect rounds
    // outward, and the intersection drops any part outside the image.
    const qreal scale = item->window() ? item->window()->effectiveDevicePixelRatio() : 1.0;
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(scene.topLeft() * scale, scene.size() * scale).toAlignedRect().intersected(image.rect());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // The 0.05 terms keep the ratio finite. For white on black: (1+0.05)/(0+0.05) = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor dominantColor(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int most = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            // Alpha is forced to opaque, so equal colours count together whatever their alpha.
            // Because the comparison below is strict, a tie goes to the colour that reached the
            // count first in scan order.
            const QRgb pixel = image.pixel(x, y) | 0xFF000000;
            const int count = ++counts[pixel];
            if (count > most) {
                most = count;
                best = pixel;
            }
        }
    }
    // An empty rect leaves best at 0, which becomes opaque black.
    return QColor::fromRgb(best);
}

double strongestContrast(const QImage& image, const QRect& rect, const QColor& against)
{
    // Starts at 1, the lowest possible ratio, which an empty rect returns unchanged.
    double strongest = 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            strongest = std::max(strongest, contrastRatio(QColor::fromRgb(image.pixel(x, y)), against));
    return strongest;
}

QStringList lowContrastTexts(QQuickItem* root, const QImage& image, double minimum)
{
    QList<QQuickItem*> texts;
    collectTexts(root, texts);
    QStringList failures;
    for (QQuickItem* text : texts) {
        const double opacity = effectiveOpacity(text);
        const QRect area = drawnArea(text, image);
        // Fully transparent, off-image and blank texts are skipped before any pixel is read.
        if (opacity <= 0 || area.isEmpty() || text->property("text").toString().trimmed().isEmpty())
            continue;
        const QColor background = dominantColor(image, area);
        QList<std::pair<QString, QColor>> colors = {{"text", text->property("color").value<QColor>()}};
        // Only a text containing an anchor tag also has its link colour checked.
        if (text->property("text").toString().contains("<a "))
            colors.append({"link", text->property("linkColor").value<QColor>()});
        for (const auto& [what, color] : colors) {
            const QColor drawn = composited(color, opacity, background);
            const double ratio = contrastRatio(drawn, background);
            if (ratio < minimum)
                failures << describe(text, what, ratio, drawn, background);
        }
    }
    return failures;
}

} // namespace app::testing
