/*
 * Tests the page models that follow the installing page. The authorization error model's retries
 * must write domain and then state to the delegate. The all-set ending is chosen from the selected
 * options together with the current default browser, and its primary action opens the login page,
 * Firefox or closes the installer. The main window model owns the environment and acts as delegate
 * for the same page model objects the container hands out. A failed action keeps the application
 * running, and a page model without a window writes nothing.
 */
#include "app/services/AppServiceKeys.h"
#include "app/services/models/AllSetModel.h"
#include "app/services/models/AllSetVariant.h"
#include "app/services/models/AuthorizationErrorModel.h"
#include "app/services/models/MainWindowModel.h"
#include "app/services/models/tests/ModelTest.h"

#include "platform/di/Container.h"

#include <gmock/gmock.h>

namespace app {
namespace {

using core::QVBrowser;
using core::QVInstallationOptions;
using platform::di::Container;
using platform::log::Level;
using ::testing::ElementsAre;

class PageModelTest : public testing::ModelTest {
protected:
    // Changes only the options; domain and state keep the delegate's defaults.
    void options(QVInstallationOptions installed) { delegate.environment_.installationOptions = installed; }
};

TEST_F(PageModelTest, RetryingWritesTheDomainThenTheState)
{
    const auto model = Container::shared().resolve(keys::authorizationErrorModel);
    options(QVInstallationOptions::chrome);
    model->setApplicationDelegate(&delegate);
    model->retryForCurrentUser();
    model->retryForAllUsers();
    // Each retry writes the domain before the state, and the options are left untouched.
    EXPECT_THAT(delegate.writes, ElementsAre("domain userDomain", "state installation", "domain systemDomain", "state installation"));
    EXPECT_EQ(delegate.environment().installationOptions, QVInstallationOptions::chrome);

    model->setApplicationDelegate(nullptr);
    // With no delegate, a retry writes nothing, so the count stays at four.
    model->retryForAllUsers();
    EXPECT_EQ(delegate.writes.size(), 4u);
}

TEST(AllSetVariantTest, FollowsTheOptionsAlone)
{
    // allSetVariant looks at the options alone. Whether the default browser is among them is
    // decided later by the model, which can turn defaultBrowserReady into closeOnly.
    EXPECT_EQ(allSetVariant({}), std::nullopt);
    EXPECT_EQ(allSetVariant(QVInstallationOptions::chrome | QVInstallationOptions::edge), AllSetVariant::defaultBrowserReady);
    EXPECT_EQ(allSetVariant(QVInstallationOptions::firefox), AllSetVariant::firefoxOnly);
    EXPECT_EQ(allSetVariant(QVInstallationOptions::all), AllSetVariant::firefoxAndOthers);
    EXPECT_EQ(configuration(AllSetVariant::closeOnly).actionKey, LocalizationKey::close);
    EXPECT_EQ(configuration(AllSetVariant::firefoxOnly).imageResource, ImageResource::desktop());
    EXPECT_FALSE(AllSetPageConfiguration::defaultBrowserReady() == AllSetPageConfiguration::closeOnly());
}

// One ending scenario: the raw option bits, the default browser the detector reports, the expected
// variant, the tracked event names, the first event's properties, and whether the login page or
// Firefox opens.
struct EndingCase {
    const char* name;
    std::int64_t options;
    std::optional<QVBrowser> defaultBrowser;
    std::optional<AllSetVariant> variant;
    std::vector<std::string> events;
    std::optional<nlohmann::ordered_json> properties;
    bool opensLoginPage;
    bool opensFirefox;
};

class Ending : public PageModelTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Ending, PicksThePageAndItsButton)
{
    const auto& given = GetParam();
    options(QVInstallationOptions(given.options));
    defaultBrowserDetector->defaultBrowser = given.defaultBrowser;
    const auto model = Container::shared().resolve(keys::allSetModel);
    model->setApplicationDelegate(&delegate);

    // No variant means the model offers no configuration at all.
    const auto expected = given.variant ? std::optional(configuration(*given.variant)) : std::nullopt;
    EXPECT_EQ(model->pageConfiguration(), expected);
    // The current configuration is empty exactly when there is no variant.
    EXPECT_EQ(model->currentPageConfiguration().isEmpty(), !given.variant);

    model->performPrimaryAction();
    EXPECT_EQ(tracker->names(), given.events);
    if (!tracker->events.empty()) {
        EXPECT_EQ(tracker->events[0].properties, given.properties);
    }
    EXPECT_EQ(workspace->opened.size(), given.opensLoginPage ? 1u : 0u);
    EXPECT_EQ(firefoxHandler->calls, given.opensFirefox ? 1 : 0);
    // The application is terminated only when an event was tracked, and the model itself is
    // recorded as the one that terminated it.
    const std::vector<QObject*> terminatedBy = given.events.empty() ? std::vector<QObject*>{} : std::vector<QObject*>{model.get()};
    EXPECT_EQ(application->terminatedBy, terminatedBy);
}

// The closeOnly cases cover a default browser outside the chosen options, no default browser, and
// Safari. With no options, nothing is tracked or opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ending,
    ::testing::Values(
        EndingCase{"DefaultBrowserReady", 1, QVBrowser::chrome(), AllSetVariant::defaultBrowserReady,
                   {"Open In Default Browser Button Clicked"}, nlohmann::ordered_json{{"browser", "com.google.Chrome"}}, true, false},
        EndingCase{"DefaultBrowserNotInstalled", 2, QVBrowser::chrome(), AllSetVariant::closeOnly, {"Installer Closed"},
                   nlohmann::ordered_json{{"source", "closeButton"}}, false, false},
        EndingCase{"NoDefaultBrowser", 1, std::nullopt, AllSetVariant::closeOnly, {"Installer Closed"},
                   nlohmann::ordered_json{{"source", "closeButton"}}, false, false},
        EndingCase{"SafariDefault", 3, QVBrowser::safari(), AllSetVariant::closeOnly, {"Installer Closed"},
                   nlohmann::ordered_json{{"source", "closeButton"}}, false, false},
        EndingCase{"FirefoxOnly", 4, QVBrowser::chrome(), AllSetVariant::firefoxOnly, {"Install Firefox Extension Button Clicked"},
                   std::nullopt, false, true},
        EndingCase{"FirefoxAndOthers", 5, QVBrowser::firefox(), AllSetVariant::firefoxAndOthers,
                   {"Install Firefox Extension Button Clicked"}, std::nullopt, false, true},
        EndingCase{"NoOptions", 0, QVBrowser::chrome(), std::nullopt, {}, std::nullopt, false, false}),
    [](const ::testing::TestParamInfo<EndingCase>& param) { return std::string(param.param.name); });

TEST_F(PageModelTest, TheEndingFollowsTheDefaultBrowserOfTheMoment)
{
    options(QVInstallationOptions::edge);
    const auto model = Container::shared().resolve(keys::allSetModel);
    model->setApplicationDelegate(&delegate);
    defaultBrowserDetector->defaultBrowser = QVBrowser::chrome();
    // The same model gives a different answer once the default browser changes, so the
    // configuration is worked out on each call.
    EXPECT_EQ(model->pageConfiguration(), AllSetPageConfiguration::closeOnly());
    defaultBrowserDetector->defaultBrowser = QVBrowser::edge();
    EXPECT_EQ(model->pageConfiguration(), AllSetPageConfiguration::defaultBrowserReady());
}

TEST_F(PageModelTest, WithoutDelegateThereIsNoEnding)
{
    const auto model = Container::shared().resolve(keys::allSetModel);
    // No delegate means the options are unknown, so there is no configuration and an error is
    // logged.
    EXPECT_EQ(model->pageConfiguration(), std::nullopt);
    EXPECT_TRUE(logged(Level::error, "Could not determine which installation options were selected."));
}

TEST_F(PageModelTest, ALoginPageThatDoesNotOpenKeepsTheApplication)
{
    const auto model = Container::shared().resolve(keys::allSetModel);
    // A refused open is logged but tracks nothing and keeps the application alive.
    workspace->accepts = false;
    model->openInDefaultBrowser();
    EXPECT_TRUE(logged(Level::error, "Failed to open Quorvel login page."));
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_TRUE(application->terminatedBy.empty());

    // Opened, but the default browser cannot be told at that moment: the event names none.
    workspace->accepts = true;
    model->openInDefaultBrowser();
    ASSERT_EQ(tracker->events.size(), 1u);
    // The detector was never given a default browser, so the event's browser property is empty.
    EXPECT_EQ(tracker->events[0].properties->dump(), R"({"browser":""})");
    EXPECT_EQ(application->terminatedBy.size(), 1u);
}

TEST_F(PageModelTest, FirefoxThatDoesNotOpenKeepsTheApplicationAndMayBeTriedAgain)
{
    options(QVInstallationOptions::firefox);
    const auto model = Container::shared().resolve(keys::allSetModel);
    model->setApplicationDelegate(&delegate);
    // A failing Firefox handler logs the exception's message and leaves the application running.
    // The second press calls the handler again and terminates once.
    firefoxHandler->failure = std::make_exception_ptr(std::runtime_error("no Firefox"));
    model->performPrimaryAction();
    EXPECT_TRUE(logged(Level::error, "Failed to open Quorvel in Firefox! [no Firefox]"));
    EXPECT_TRUE(tracker->events.empty());
    EXPECT_TRUE(application->terminatedBy.empty());
    firefoxHandler->failure = nullptr;
    model->performPrimaryAction();
    EXPECT_EQ(firefoxHandler->calls, 2);
    EXPECT_EQ(application->terminatedBy.size(), 1u);
}

TEST_F(PageModelTest, TheMainWindowOwnsTheEnvironmentAndDelegatesForItsPageModels)
{
    auto window = std::make_unique<MainWindowModel>();
    // A fresh window starts from a default environment, whose domain is systemDomain.
    EXPECT_EQ(window->environment(), AppEnvironment{});
    EXPECT_EQ(window->environment().installationDomain, JobDomain::systemDomain);
    EXPECT_FALSE(window->setupFinished());
    EXPECT_EQ(window->installationConfigurationModel()->applicationDelegate(), window.get());
    EXPECT_EQ(window->installingPageModel()->applicationDelegate(), window.get());
    EXPECT_EQ(window->authorizationErrorModel()->applicationDelegate(), window.get());
    EXPECT_EQ(window->allSetModel()->applicationDelegate(), window.get());
    // The pages resolve the very objects the window holds.
    auto& container = Container::shared();
    EXPECT_EQ(container.resolve(keys::installationConfigurationModel).get(), window->installationConfigurationModel());
    EXPECT_EQ(container.resolve(keys::installingPageModel).get(), window->installingPageModel());
    EXPECT_EQ(container.resolve(keys::authorizationErrorModel).get(), window->authorizationErrorModel());
    EXPECT_EQ(container.resolve(keys::allSetModel).get(), window->allSetModel());

    std::vector<std::string> changes;
    QObject::connect(window.get(), &MainWindowModel::setupFinishedChanged, [&] { changes.push_back("setupFinished"); });
    QObject::connect(window.get(), &MainWindowModel::installationDomainChanged, [&] { changes.push_back("domain"); });
    QObject::connect(window.get(), &MainWindowModel::installationOptionsChanged, [&] { changes.push_back("options"); });
    QObject::connect(window.get(), &MainWindowModel::installationStateChanged, [&] { changes.push_back("state"); });
    // Setup finishes on the virtual clock. Only after that does the test choose Chrome and press
    // install, which must emit domain, options and state in that order.
    ASSERT_TRUE(clock->runUntil([&] { return window->setupFinished(); }));
    window->installationConfigurationModel()->setInstallationOptions(QVInstallationOptions::chrome);
    window->installationConfigurationModel()->installButtonClicked();
    EXPECT_THAT(changes, ElementsAre("setupFinished", "domain", "options", "state"));
    EXPECT_EQ(window->installationState(), InstallationState::installation);
    // The integer form of the chosen options, exposed alongside the typed value.
    EXPECT_EQ(window->installationOptionsValue(), 1);
}

TEST_F(PageModelTest, APageModelOutlivingTheWindowWritesNothing)
{
    auto window = std::make_unique<MainWindowModel>();
    const auto retry = Container::shared().resolve(keys::authorizationErrorModel);
    // Destroying the window detaches it from the page model it handed out, so the retry afterwards
    // has no delegate to write to.
    window.reset();
    EXPECT_EQ(retry->applicationDelegate(), nullptr);
    retry->retryForCurrentUser();
}

} // namespace
} // namespace app
