#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace app {

/// One web link to attach to a sentence: the text it sits on and its address (none leaves the
/// text without a link).
struct TextLink {
    QString text;
    std::optional<QUrl> url;
};

/// The sentence as styled text for a Qt Quick `Text`, with each link attached to the first
/// occurrence of its text (literal comparison). A link whose text does not occur is left out; links
/// are attached in order, a later one replacing an earlier one where they overlap.
QString linkedText(const QString& sentence, const std::vector<TextLink>& links);

} // namespace app
