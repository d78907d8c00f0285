#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace app::OptionAvailability {
Q_NAMESPACE
QML_ELEMENT

/// Whether an installation option can be chosen. QML reads an enumerator only when it starts with
/// a capital letter, hence the capitals.
enum Case {
    AlreadyInstalled, ///< the browser is present and its extension is already installed
    Available,        ///< the browser is present and its extension is not installed
    Unavailable,      ///< the browser is not installed on the computer
};
Q_ENUM_NS(Case)

} // namespace app::OptionAvailability
