/*
 * Drives the application's side of the daemon connection. Each public operation posts a job onto
 * the manager's serial queue through onQueue and awaits it, so the connection, the proxy,
 * generation_ and the waiting handshakes are touched from that queue only. ensureProxy opens a
 * connection lazily and openConnection stamps it with a new generation. Its interruption and
 * invalidation handlers, proxy error handlers and replies all re-enter the queue through enter
 * with a weak reference. Each carries the generation it belongs to, so a late callback from an
 * ended connection clears nothing newer.
 */
#include "app/services/connection/ConnectionManager.h"

#include "app/services/AppLogger.h"
#include "app/services/AppServiceKeys.h"
#include "app/services/connection/ConnectionError.h"

#include "core/QVBrowser.h"
#include "daemon/interface/QVInstallerDaemonInterface.h"
#include "platform/xpc/Interface.h"
#include "platform/xpc/SerialQueue.h"
#include "platform/xpc/ServiceAddress.h"
#include "security/QVSAXPCTrustedExecutables.h"

#include <algorithm>
#include <string_view>

namespace app {

using qvdaemon::QVInstallerDaemonConfiguration;
using qvdaemon::QVInstallerDaemonInterface;

namespace {

// Reported as the browser of Firefox's progress message, since install never sends Firefox to the
// daemon.
constexpr const char* firefoxIdentifier = "org.mozilla.firefox";

// Log text for a reply's error slot: the error's description, or "(null)" for any value that is
// not an error.
std::string describe(const platform::xpc::Value& value)
{
    return value.isError() ? value.error().description() : std::string("(null)");
}

} // namespace

ConnectionManager::ConnectionManager()
    : queue_(platform::xpc::SerialQueue::create())
    , qvinstallerdProxy_(platform::di::Container::shared().resolve(keys::qvInstallerDaemonInterface))
{
}

ConnectionManager::~ConnectionManager()
{
    // Nothing else refers to the manager any more, so its state may be touched here. Its handlers
    // have nothing left to clear, and must not run on after the manager (or the process) is gone.
    if (connection_) {
        connection_->setInterruptionHandler({});
        connection_->setInvalidationHandler({});
        connection_->invalidate();
    }
}

// Locking first means a callback arriving after the last holder let go does nothing, while the
// posted job's strong capture keeps the manager alive until the job has run.
void ConnectionManager::enter(const std::weak_ptr<ConnectionManager>& manager, std::function<void(ConnectionManager&)> job)
{
    if (const auto self = manager.lock())
        self->queue_->post([self, job = std::move(job)] { job(*self); });
}

// The job's strong reference keeps the manager alive until it runs, and whatever it throws travels
// through the completion to the awaiting caller.
QCoro::Task<> ConnectionManager::onQueue(std::function<void()> job)
{
    Completion<Done> done;
    queue_->post([self = shared_from_this(), job = std::move(job), done] {
        try {
            job();
            done.resolve({});
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    auto finished = done.value();
    co_await finished;
}

void ConnectionManager::openConnection()
{
    using security::QVSAXPCTrustedExecutables;
    // The generation is bumped before anything can fail, so callbacks stamped with an older
    // generation are ignored even when this attempt throws.
    const std::uint64_t generation = ++generation_;
    try {
        auto connection = security::QVSAXPCConnection::create(
            machServiceName, platform::xpc::connectionPrivileged,
            QVSAXPCTrustedExecutables::installerDaemon(QVSAXPCTrustedExecutables::BuildType::production));
        connection->setRemoteObjectInterface(platform::xpc::Interface::withProtocol(QVInstallerDaemonInterface::declaration()));
        // Held weakly: a manager that nobody holds ends its connection rather than being kept by it.
        const std::weak_ptr<ConnectionManager> weakSelf = weak_from_this();
        // Both handlers end in clearProxy for this connection's generation, so an interruption of
        // an older connection after a newer one opened changes nothing.
        connection->setInterruptionHandler([weakSelf, generation] {
            logger().debug("qvinstallerd was interrupted!");
            enter(weakSelf, [generation](ConnectionManager& self) { self.clearProxy(generation); });
        });
        connection->setInvalidationHandler([weakSelf, generation] {
            logger().debug("qvinstallerd was invalidated!");
            enter(weakSelf, [generation](ConnectionManager& self) { self.clearProxy(generation); });
        });
        // connection_ and the proxy are assigned only after activate returns; any throw up to here
        // lands in the catch with both emptied.
        connection->activate();
        connection_ = std::move(connection);
        // The shared proxy has no failure callback of its own, but its errors still fail the
        // handshakes waiting on this generation through proxyFor's handler.
        qvinstallerdProxy_ = std::make_shared<platform::xpc::RemoteObjectProxy>(proxyFor({}));
    } catch (const std::exception&) {
        // The connection's queue or descriptors could not be had: there is nothing to talk through.
        connection_.reset();
        qvinstallerdProxy_.reset();
        logger().error("Could not connect to qvinstallerd, the proxy is nil!");
        // Callers see this one error case for any failure to open, whatever was thrown.
        throw ConnectionError(ConnectionError::Case::missingRemoteObjectProxy);
    }
}

// The generation is read when the proxy is made, so an error arriving later fails only handshakes
// sent over this connection and clears only this connection; onFailure runs after those handshakes
// have failed, on the queue.
platform::xpc::RemoteObjectProxy ConnectionManager::proxyFor(std::function<void(const platform::Error&)> onFailure)
{
    const std::uint64_t generation = generation_;
    return connection_->remoteObjectProxyWithErrorHandler(
        [weakSelf = weak_from_this(), generation, onFailure = std::move(onFailure)](const platform::Error& error) {
            logger().error("Could not get remote object proxy for qvinstallerd! [%@]", {error});
            enter(weakSelf, [generation, onFailure, error](ConnectionManager& self) {
                self.failWaitingHandshakes(generation);
                if (onFailure)
                    onFailure(error);
            });
        });
}

void ConnectionManager::ensureProxy()
{
    // A cleared or never-opened proxy is the only trigger for a new connection; while one is held,
    // every operation reuses it.
    if (!qvinstallerdProxy_)
        openConnection();
}

void ConnectionManager::clearProxy(std::uint64_t generation)
{
    // A stale generation, or no connection, returns at once: after dropConnection ends generation
    // 1, that connection's invalidation handler finds no connection, or finds generation 2 if a
    // new one was opened meanwhile.
    if (generation != generation_ || !connection_)
        return;
    qvinstallerdProxy_.reset();
    // Ending the connection answers whatever still waits on it, so no request is left hanging.
    std::exchange(connection_, nullptr)->invalidate();
}

void ConnectionManager::yield(InstallationProgressMessage message)
{
    forwardMessage_.yield(std::move(message));
}

// The caller first waits for the request to be sent, then for the reply, so a failure while
// starting reaches it through the handshake completion.
QCoro::Task<QVInstallerDaemonConfiguration> ConnectionManager::connect()
{
    const Handshake handshake;
    auto started = onQueue([this, handshake] { startHandshake(handshake); });
    co_await started;
    auto answered = handshake.value();
    QVInstallerDaemonConfiguration configuration = co_await answered;
    co_return configuration;
}

void ConnectionManager::startHandshake(const Handshake& handshake)
{
    try {
        // A connection that cannot be opened fails this handshake with that error; failHandshake's
        // clearProxy then finds no connection and does nothing.
        ensureProxy();
    } catch (...) {
        failHandshake(generation_, handshake, std::current_exception());
        return;
    }
    const std::uint64_t generation = generation_;
    // Recorded with its generation so that a proxy error, which brings no reply, can still fail it
    // through failWaitingHandshakes.
    waitingHandshakes_.push_back({generation, handshake});
    qvinstallerdProxy_->send(QVInstallerDaemonInterface::establishConnectionSelector, {},
                             [weakSelf = weak_from_this(), generation, handshake](const platform::xpc::Arguments& reply) {
                                 enter(weakSelf, [generation, handshake, reply](ConnectionManager& self) {
                                     self.finishHandshake(generation, handshake, reply);
                                 });
                             });
}

void ConnectionManager::finishHandshake(std::uint64_t generation, const Handshake& handshake, const platform::xpc::Arguments& reply)
{
    // Removed in every case so an answered handshake is never failed again; one already settled,
    // for instance by a proxy error, ignores its reply.
    std::erase_if(waitingHandshakes_, [&](const WaitingHandshake& waiting) { return waiting.handshake == handshake; });
    if (handshake.isSettled())
        return;
    const auto data = reply.at(0).optionalData();
    // A reply with no data fails the handshake and drops the still valid connection, so the next
    // operation opens a new one.
    if (!data) {
        logger().error("Received empty reply from daemon!");
        failHandshake(generation, handshake, std::make_exception_ptr(ConnectionError(ConnectionError::Case::missingConfigurationObject)));
        return;
    }
    try {
        // A decoder exception fails the handshake with the decoder's own error rather than a
        // ConnectionError.
        handshake.resolve(QVInstallerDaemonConfiguration::decoded(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size())));
    } catch (...) {
        failHandshake(generation, handshake, std::current_exception());
    }
}

void ConnectionManager::failHandshake(std::uint64_t generation, const Handshake& handshake, std::exception_ptr failure)
{
    // The connection is ended before failing, so the next operation opens a new connection.
    clearProxy(generation);
    handshake.fail(failure);
}

// Only handshakes of the failed generation are taken: with {gen 1 A, gen 2 B} waiting, an error
// for generation 1 fails A and leaves B waiting. They are collected first so none is failed while
// the vector is being edited.
void ConnectionManager::failWaitingHandshakes(std::uint64_t generation)
{
    std::vector<WaitingHandshake> failed;
    std::erase_if(waitingHandshakes_, [&](const WaitingHandshake& waiting) {
        if (waiting.generation != generation)
            return false;
        failed.push_back(waiting);
        return true;
    });
    clearProxy(generation);
    const auto failure = std::make_exception_ptr(ConnectionError(ConnectionError::Case::establishConnectionFailed));
    for (const auto& waiting : failed)
        waiting.handshake.fail(failure);
}

// Runs in one queue job: the connection is opened if needed and every request is sent before the
// caller resumes, while outcomes arrive later through the stream. A failed open reaches the caller
// as the thrown error.
QCoro::Task<> ConnectionManager::install(core::QVInstallationOptions options)
{
    auto sent = onQueue([this, options] {
        ensureProxy();
        for (const auto& browser : core::QVBrowser::knownBrowsers()) {
            const auto option = core::QVInstallationOptions::fromBrowser(browser);
            // Browsers without an option, or not selected, are skipped: chrome|firefox yields
            // Firefox's message at once and sends one Chrome request.
            if (!option || !options.contains(*option))
                continue;
            if (browser == core::QVBrowser::firefox())
                yield({true, firefoxIdentifier});
            else
                sendInstall(browser.bundleIdentifier());
        }
    });
    co_await sent;
}

void ConnectionManager::sendInstall(const std::string& bundleIdentifier)
{
    // A request whose answer cannot come any more (the daemon went away) counts as failed, so that
    // a run waiting for it ends.
    const auto proxy = proxyFor([this, bundleIdentifier](const platform::Error& error) {
        logger().error("Installation for '%{public}s' failed! [%{public}@]", {bundleIdentifier, error});
        yield({false, bundleIdentifier});
    });
    proxy.send(QVInstallerDaemonInterface::installSelector, {bundleIdentifier},
               [weakSelf = weak_from_this()](const platform::xpc::Arguments& reply) {
                   // The identifier comes from the reply, not the request; a missing one becomes
                   // an empty string.
                   const std::string identifier = reply.at(0).optionalString().value_or("");
                   // A null second argument means success; anything else is taken as the error and
                   // logged.
                   const bool success = reply.at(1).isNull();
                   if (success)
                       logger().debug("Installation for '%{public}s' succeeded.", {identifier});
                   else
                       logger().error("Installation for '%{public}s' failed! [%{public}@]", {identifier, describe(reply.at(1))});
                   // Yielded on the queue so stream pushes come from it only; a reply for a
                   // manager already gone yields nothing.
                   enter(weakSelf, [identifier, success](ConnectionManager& self) { self.yield({success, identifier}); });
               });
}

// Unlike install, Firefox is sent to the daemon like any other selected browser, and nothing is
// yielded.
QCoro::Task<> ConnectionManager::remove(core::QVInstallationOptions options)
{
    auto sent = onQueue([this, options] {
        ensureProxy();
        for (const auto& browser : core::QVBrowser::knownBrowsers()) {
            const auto option = core::QVInstallationOptions::fromBrowser(browser);
            if (option && options.contains(*option))
                sendRemoval(browser.bundleIdentifier());
        }
    });
    co_await sent;
}

void ConnectionManager::sendRemoval(const std::string& bundleIdentifier)
{
    // With no failure callback, a failed removal still fails waiting handshakes and drops the
    // connection but reports nothing to the stream.
    proxyFor({}).send(QVInstallerDaemonInterface::removeSelector, {bundleIdentifier}, [](const platform::xpc::Arguments& reply) {
        const std::string identifier = reply.at(0).optionalString().value_or("");
        if (reply.at(1).isNull())
            logger().debug("Removal of extension on '%s' succeeded.", {identifier});
        else
            logger().error("Removal of extension on '%s' failed! [%{public}@]", {identifier, describe(reply.at(1))});
    });
}

// Clears whatever generation is current, so the next operation's ensureProxy opens a connection to
// the daemon running now.
QCoro::Task<> ConnectionManager::dropConnection()
{
    auto dropped = onQueue([this] { clearProxy(generation_); });
    co_await dropped;
}

} // namespace app
