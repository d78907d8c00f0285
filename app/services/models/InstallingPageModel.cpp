/*
 * Runs one installation of the options in the shared environment. startInstallation either ends
 * the run at once, or installs through the daemon for all users or in process for the current
 * user. Both routes start animateProgress and feed handleProgressMessage, which counts successful
 * browsers and raises the target the bar moves towards. finish cancels installationTask_, records
 * the outcome, and moves the window to allSet, or to authorizationError for an authorization
 * failure. Each coroutine holds a QPointer to the model and stops touching members once the model
 * is gone.
 */
#include "app/services/models/InstallingPageModel.h"

#include "app/services/AppLogger.h"
#include "app/services/JobManagerError.h"
#include "app/services/OptionalDescription.h"
#include "app/services/analytics/TrackingEvents.h"
#include "app/services/concurrency/Background.h"
#include "app/services/connection/ConnectionError.h"
#include "app/services/connection/CurrentDaemon.h"

#include "core/FileSystemDomain.h"
#include "core/QVBrowser.h"

#include <QPointer>

#include <algorithm>

namespace app {

using core::QVBrowser;
using core::QVInstallationOptions;

namespace {

constexpr double fullProgress = 1.0;

/// What an error says to the analytics service: the platform's message, or for the application's
/// own error enumerations a generic text naming the error's type and case.
std::string localizedDescription(const std::exception_ptr& error)
{
    // Rethrowing lets the catch clauses match the error's dynamic type; the two application error
    // types are tried first, so their case name goes into the text rather than what().
    try {
        std::rethrow_exception(error);
    } catch (const JobManagerError& failure) {
        return "The operation couldn’t be completed. (JobManager.Error." + failure.description() + ")";
    } catch (const ConnectionError& failure) {
        return "The operation couldn’t be completed. (ConnectionManager.ConnectionError." + failure.description() + ")";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// Answers the error only when it is a JobManagerError of case authorizationServiceError; every
// other error, of any type, gives nullopt, since catch(...) swallows it.
std::optional<JobManagerError> authorizationFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const JobManagerError& failure) {
        if (failure.errorCase() == JobManagerError::Case::authorizationServiceError)
            return failure;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

InstallingPageModel::InstallingPageModel(QObject* parent) : PageModel(parent) {}

void InstallingPageModel::setProgressValue(double value)
{
    progressValue_ = value;
    emit progressValueChanged();
}

void InstallingPageModel::setInstallationSuccess(std::optional<bool> success)
{
    installationSuccess_ = success;
    emit installationSuccessChanged();
}

int InstallingPageModel::selectedOptionCount() const
{
    const auto* delegate = applicationDelegate();
    // Without a delegate this is 0, which handleProgressMessage treats as nothing to count, so it
    // never divides by zero.
    return delegate != nullptr ? delegate->environment().installationOptions.count() : 0;
}

void InstallingPageModel::startInstallation()
{
    setInstallationSuccess(std::nullopt);
    // A new run: the previous run's animation has nothing more to show.
    if (animationTask_)
        animationTask_->cancel();
    const auto* delegate = applicationDelegate();
    // An empty selection or a missing delegate ends the run as a failure with no error, so finish
    // records false but tracks no analytics event.
    if (delegate == nullptr || delegate->environment().installationOptions.isEmpty()) {
        logger().error("Found an incomplete application delegate!");
        finish(false, nullptr);
        return;
    }
    const AppEnvironment environment = delegate->environment();
    // This is equality, not containment: only firefox selected alone needs no helper tool and
    // succeeds at once, with no animation; firefox with any other option takes the normal route.
    if (environment.installationOptions == QVInstallationOptions::firefox) {
        logger().debug("Launching the helper tool is not necessary, skipping.");
        finish(true, nullptr);
        return;
    }
    // Each run gets a fresh cancellation; finish cancels it, and the system-domain loop passes it
    // to every read of the daemon's messages.
    installationTask_ = Cancellation::make();
    install(environment.installationDomain, environment.installationOptions, installationTask_);
}

QCoro::Task<> InstallingPageModel::install(JobDomain domain, QVInstallationOptions options, std::shared_ptr<Cancellation> task)
{
    auto run = domain == JobDomain::systemDomain ? installInSystemDomain(options, std::move(task)) : installInUserDomain(options);
    co_await run;
}

void InstallingPageModel::startAnimation()
{
    animationTask_ = Cancellation::make();
    animateProgress(animationTask_);
}

QCoro::Task<> InstallingPageModel::installInSystemDomain(QVInstallationOptions options, std::shared_ptr<Cancellation> task)
{
    const QPointer<InstallingPageModel> self(this);
    const auto connectionManager = connectionManager_.get();
    try {
        // The animation starts only after the daemon is ready, so the bar stays still during this
        // wait; a failure here or in sending the options is caught below and ends the run with
        // that error.
        auto ready = ensureCurrentDaemon(connectionManager, jobManager_.get(), versionProvider_.get());
        co_await ready;
        if (!self)
            co_return;
        startAnimation();
        auto sending = connectionManager->install(options);
        co_await sending;
    } catch (...) {
        const auto error = std::current_exception();
        logger().error("Could not perform installation %@.", {describe(error)});
        if (self)
            finish(false, error);
        co_return;
    }
    // Reports are read one by one until next answers empty; the run's cancellation goes with each
    // read, so a cancel from finish reaches the loop.
    for (;;) {
        auto next = connectionManager->incomingMessages().next(task);
        const auto message = co_await next;
        if (!message)
            break;
        if (!self)
            co_return;
        handleProgressMessage(*message);
    }
    logger().debug("Helper tool reported 'operation complete' state.");
}

QCoro::Task<> InstallingPageModel::installInUserDomain(QVInstallationOptions options)
{
    const QPointer<InstallingPageModel> self(this);
    startAnimation();
    const auto installer = browserExtensionInstaller_.get();
    for (const auto& browser : QVBrowser::knownBrowsers()) {
        const auto option = QVInstallationOptions::fromBrowser(browser);
        if (!option || !options.contains(*option))
            continue;
        const auto installation = browser.extensionInstallation();
        if (!installation) {
            logger().debug("Won't act on nil config for '%{public}s'.", {browser.bundleIdentifier()});
            // A browser without an installation config still counts as a success, so the count can
            // reach the selection and the run can end.
            handleProgressMessage({true, browser.bundleIdentifier()});
            continue;
        }
        logger().debug("Acting on config for '%{public}s'.", {browser.bundleIdentifier()});
        bool success = true;
        try {
            // The descriptor is written off the main thread; the page keeps drawing meanwhile.
            auto writing = runInBackground([installer, installation] { installer->install(*installation, core::userDomain); });
            co_await writing;
        } catch (const std::exception& error) {
            logger().error("Failed to install extension! [%@]", {error});
            success = false;
        }
        if (!self)
            co_return;
        handleProgressMessage({success, browser.bundleIdentifier()});
    }
}

void InstallingPageModel::handleProgressMessage(const InstallationProgressMessage& message)
{
    if (!message.success) {
        logger().error("Installation for %{public}s failed.", {message.browser});
        finish(false, nullptr);
        return;
    }
    logger().notice("Installation for %{public}s was successful.", {message.browser});
    const int selected = selectedOptionCount();
    if (selected == 0)
        return;
    ++receivedUpdates_;
    // The target is the share of selected options reported so far, e.g. two reports of three
    // selected give 2/3 ≈ 0.667.
    installationProgressValue_ = static_cast<double>(receivedUpdates_) / static_cast<double>(selected);
}

QCoro::Task<> InstallingPageModel::animateProgress(std::shared_ptr<Cancellation> animation)
{
    const QPointer<InstallingPageModel> self(this);
    const auto clock = clock_.get();
    while (progressValue_ < fullProgress) {
        // Steps only while the animated value has not passed the target: with target 0.5 and
        // animated 0.5 it becomes 0.51 but shows min 0.5, then waits until a new report raises the
        // target; the min also makes the shown value land exactly on 1.0 rather than on a sum of
        // 0.01 steps.
        if (animatedProgressValue_ <= installationProgressValue_) {
            animatedProgressValue_ += progressStep;
            setProgressValue(std::min(animatedProgressValue_, installationProgressValue_));
        }
        auto period = clock->sleep(progressPeriod);
        co_await period;
        // The model may be destroyed or the run replaced during the sleep; either case ends the
        // loop before any member is read again.
        if (!self || animation->isCancelled())
            co_return;
    }
    // A full bar alone is not success: a delegate must exist, and every selected option must have
    // been counted.
    if (applicationDelegate() != nullptr && receivedUpdates_ == selectedOptionCount())
        finish(true, nullptr);
}

void InstallingPageModel::finish(bool success, std::exception_ptr error)
{
    if (installationTask_)
        installationTask_->cancel();
    if (success) {
        setInstallationSuccess(true);
        if (auto* delegate = applicationDelegate())
            delegate->setInstallationState(InstallationState::allSet);
        return;
    }
    setInstallationSuccess(false);
    // A failed run can no longer succeed: its bar has nothing more to show.
    if (animationTask_)
        animationTask_->cancel();
    // With no error the page still shows the failure, but nothing is tracked and the window stays
    // on this page.
    if (!error) {
        logger().fault("Failed to install the extensions and to get the installation error.");
        return;
    }
    segmentTracker_->track(TrackingEvents::InstallationFailedEvent{
        TrackingEvents::InstallationFailedEvent::EventProperties{localizedDescription(error)}});
    // Only an authorization failure moves the window to authorizationError; any other failure
    // leaves the installing page showing its false result.
    if (const auto authorization = authorizationFailure(error)) {
        const auto* delegate = applicationDelegate();
        const auto domain = delegate != nullptr ? std::optional(delegate->environment().installationDomain) : std::nullopt;
        logger().error("Failed to install in '%{public}s' domain: [%d].", {description(domain), authorization->status()});
        if (auto* current = applicationDelegate())
            current->setInstallationState(InstallationState::authorizationError);
    }
}

} // namespace app
