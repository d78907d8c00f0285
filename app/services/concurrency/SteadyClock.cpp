#include "app/services/concurrency/SteadyClock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace app {

MonotonicClock::Duration SteadyClock::now() const
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

QCoro::Task<> SteadyClock::sleep(Duration duration)
{
    // A coarse timer may fire 5% early; the animation's period and the splash must not.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(duration));
    auto timeout = qCoro(timer).waitForTimeout();
    co_await timeout;
}

} // namespace app
