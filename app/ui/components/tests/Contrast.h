#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

class QQuickItem;

namespace app::testing {

/// The WCAG contrast ratio of two opaque colours: 1 for equal luminance, 21 for black on white.
double contrastRatio(const QColor& a, const QColor& b);

/// The opacity `item` is drawn with: its own times that of every item around it.
double effectiveOpacity(const QQuickItem* item);

/// Where `item` lies in `image`, its window as drawn, in the image's pixels.
QRect drawnArea(const QQuickItem* item, const QImage& image);

/// The most frequent colour of `image` inside `rect`: what a text or an icon there is drawn on.
QColor dominantColor(const QImage& image, const QRect& rect);

/// The highest contrast any pixel of `image` inside `rect` has against `against`.
double strongestContrast(const QImage& image, const QRect& rect, const QColor& against);

/// Every text under `root` (itself included) that a user sees in `image`, the window as drawn, with
/// less than `minimum` contrast against the colour it is drawn on; links are held to the same bar.
/// Each entry names the text, its ratio and its two colours. Texts that are hidden, fully transparent
/// or part of a disabled control are left out, as the contrast rules leave them out.
QStringList lowContrastTexts(QQuickItem* root, const QImage& image, double minimum);

} // namespace app::testing
