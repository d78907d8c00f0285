#include "app/ui/components/tests/Audibility.h"

#include "app/ui/components/tests/Contrast.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTextDocumentFragment>

namespace app::testing {

namespace {

QString readText(const QQuickItem* text)
{
    const QString shown = text->property("text").toString();
    const bool plain = text->property("textFormat").toInt() == Qt::PlainText;
    return (plain ? shown : QTextDocumentFragment::fromHtml(shown).toPlainText()).trimmed();
}

void collectShownTexts(const QQuickItem* item, QStringList& texts)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText") && effectiveOpacity(item) > 0) {
        const QString text = readText(item);
        if (!text.isEmpty())
            texts << text;
    }
    for (const QQuickItem* child : item->childItems())
        collectShownTexts(child, texts);
}

// Qt Quick names a control after its text only while a screen reader listens, which none does
// offscreen; unless QML names it.
QString name(QAccessibleInterface* element)
{
    const QString named = element->text(QAccessible::Name);
    const QObject* object = element->object();
    if (!named.isEmpty() || object == nullptr || !object->inherits("QQuickControl"))
        return named;
    return object->property("text").toString();
}

void collectHeard(QAccessibleInterface* element, QSet<QString>& heard)
{
    if (element == nullptr || element->state().invisible)
        return;
    heard << name(element).trimmed() << element->text(QAccessible::Description).trimmed();
    for (int index = 0; index < element->childCount(); ++index)
        collectHeard(element->child(index), heard);
}

// Qt Quick names a shown dialog (the item of a popup, which the popup owns) after its title, also
// only while a screen reader listens.
void collectDialogTitles(const QQuickItem* item, QSet<QString>& heard)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickPopupItem") && item->parent() != nullptr)
        heard << item->parent()->property("title").toString().trimmed();
    for (const QQuickItem* child : item->childItems())
        collectDialogTitles(child, heard);
}

} // namespace

QStringList unheardTexts(QQuickItem* root)
{
    if (root->window() == nullptr)
        return {QStringLiteral("the item is in no window")};
    QStringList shown;
    collectShownTexts(root, shown);
    QSet<QString> heard;
    collectHeard(QAccessible::queryAccessibleInterface(root->window()), heard);
    collectDialogTitles(root->window()->contentItem(), heard);
    QStringList unheard;
    for (const QString& text : shown)
        if (!heard.contains(text))
            unheard << QStringLiteral("\"%1\"").arg(text);
    return unheard;
}

} // namespace app::testing
