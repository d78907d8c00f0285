#pragma once

#include <QStringList>

class QQuickItem;

namespace app::testing {

/// Every text under `root` (itself included) that its window shows now and that no element a screen
/// reader finds in the window's accessibility tree says: none names it or describes it. A styled text
/// counts as the sentence it reads, without its markup. Hidden, fully transparent and empty texts are
/// left out, as a sighted user does not read them either.
QStringList unheardTexts(QQuickItem* root);

} // namespace app::testing
