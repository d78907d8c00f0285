/*
 * Builds the rich-text sentence in two passes: it first marks each character with the address of
 * the last link covering it, then emits runs of equal address, HTML-escaped and wrapped in an
 * anchor where an address is set.
 */
#include "app/ui/LinkedText.h"

namespace app {

QString linkedText(const QString& sentence, const std::vector<TextLink>& links)
{
    // The address of each character of the sentence; empty where it carries no link.
    std::vector<QString> addresses(static_cast<std::size_t>(sentence.size()));
    for (const auto& link : links) {
        // An empty link text is skipped explicitly, because indexOf would otherwise match it at
        // position 0.
        const auto start = link.text.isEmpty() ? -1 : sentence.indexOf(link.text, 0, Qt::CaseSensitive);
        if (start < 0)
            continue;
        const QString address = link.url ? link.url->toString(QUrl::FullyEncoded) : QString();
        for (auto index = start; index < start + link.text.size(); ++index)
            addresses[static_cast<std::size_t>(index)] = address;
    }

    QString styled;
    qsizetype runStart = 0;
    // Example: "Read terms now" with a link on "terms" gives runs 0–5, 5–10 and 10–14, producing
    // "Read <a href=…>terms</a> now". Adjacent links with the same address merge into one anchor,
    // and an empty sentence yields an empty string.
    for (qsizetype index = 1; index <= sentence.size(); ++index) {
        const bool runEnds = index == sentence.size()
                             || addresses[static_cast<std::size_t>(index)] != addresses[static_cast<std::size_t>(runStart)];
        if (!runEnds)
            continue;
        const QString text = sentence.mid(runStart, index - runStart).toHtmlEscaped();
        const QString& address = addresses[static_cast<std::size_t>(runStart)];
        styled += address.isEmpty() ? text : QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text);
        runStart = index;
    }
    return styled;
}

} // namespace app
