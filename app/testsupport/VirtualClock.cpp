#include "app/testsupport/VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

namespace app::testing {

// Keeps sleepers in a multimap from absolute virtual deadline to the completion that wakes them.
// Only advance and runUntil move time, and both wake every sleeper whose deadline has been
// reached, earliest first. settle pumps events without moving time.
QCoro::Task<> VirtualClock::sleep(Duration duration)
{
    ++sleepsStarted_;
    Completion<Done> woken;
    // The deadline is absolute; several sleepers may share one, and those wake in the order they
    // started.
    sleepers_.emplace(now_ + duration, woken);
    auto waking = woken.value();
    co_await waking;
}

void VirtualClock::advance(Duration duration)
{
    now_ += duration;
    wakeDue();
}

void VirtualClock::wakeDue()
{
    // With now at 5s and deadlines 3s, 5s and 8s, the first two wake and 8s keeps waiting.
    while (!sleepers_.empty() && sleepers_.begin()->first <= now_) {
        sleepers_.begin()->second.resolve(Done{});
        sleepers_.erase(sleepers_.begin());
    }
}

bool VirtualClock::runUntil(const std::function<bool()>& done, Duration limit)
{
    QElapsedTimer guard; // only against a test that would hang
    guard.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            break;
        const bool busy = QThreadPool::globalInstance()->activeThreadCount() > 0;
        // Time jumps only when no pool thread is busy, so background work finishes at the current
        // virtual time first.
        if (!busy && !sleepers_.empty()) {
            // limit is compared with the absolute deadline, not with how far time would jump.
            if (sleepers_.begin()->first > limit)
                return false;
            // max keeps time from moving backwards if a deadline already lies in the past.
            now_ = std::max(now_, sleepers_.begin()->first);
            wakeDue();
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        // Twenty seconds of real time, which is separate from virtual time, ends the run as
        // failed.
        if (guard.elapsed() > 20000)
            return false;
    }
    return true;
}

void VirtualClock::settle(const std::function<bool()>& done)
{
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

} // namespace app::testing
