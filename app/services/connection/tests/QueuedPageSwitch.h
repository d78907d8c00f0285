#pragma once

#include "app/services/models/MainWindowModel.h"

#include <QObject>

namespace app::testing {

/// Switches pages as the window does, for harnesses without one: the page of a new state is shown
/// once the operation that wrote the state has returned (the window's `Qt.callLater`, several calls
/// before the event loop turns making one), and the installing page starts its run when shown.
/// So, as in the application, no run starts, nor ends, inside the operation that switched to it.
class QueuedPageSwitch final : public QObject {
public:
    explicit QueuedPageSwitch(MainWindowModel& window);

private:
    void showPageLater();
    void showPage();

    MainWindowModel& window_;
    bool queued_ = false;
};

} // namespace app::testing
