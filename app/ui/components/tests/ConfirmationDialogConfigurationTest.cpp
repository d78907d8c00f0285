/*
 * Checks both dialog factories. Titles, messages and labels must equal localizedString results,
 * the cancel role must sit on the expected button, and choosing a button must run only that
 * button's action. A second test checks that texts are looked up when the dialog is built and that
 * a button with no action can still be run.
 */
#include "app/ui/components/ConfirmationDialogConfiguration.h"

#include "app/ui/LocalizationKey.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

using Role = ConfirmationDialogButtonConfiguration::Role;

TEST(ConfirmationDialogConfigurationTest, TheTwoDialogsLookTheirTextsUpAndKeepTheCancelRole)
{
    // Both factories' lambdas capture this vector by reference. It is cleared before each button
    // so that each run is judged alone.
    std::vector<std::string> ran;
    const struct {
        const char* name;
        ConfirmationDialogConfiguration configuration;
        QString title;
        QString message;
        std::vector<std::pair<QString, std::optional<Role>>> buttons;
        // runs[i] belongs to buttons[i]. For the close confirmation, go back records nothing and
        // close anyway records "close".
        std::vector<std::vector<std::string>> runs; // what choosing each button runs
    } cases[] = {
        {"close confirmation", ConfirmationDialogConfiguration::closeConfirmation([&] { ran.push_back("close"); }),
         localizedString(LocalizationKey::youHaventFinishedYet), localizedString(LocalizationKey::cancelInstallationMessage),
         {{localizedString(LocalizationKey::goBack), std::nullopt}, {localizedString(LocalizationKey::closeAnyway), Role::cancel}},
         {{}, {"close"}}},
        {"continue installation",
         ConfirmationDialogConfiguration::continueInstallation("dialog_message", [&] { ran.push_back("continue"); }),
         localizedString(LocalizationKey::continueInstallation), "dialog_message",
         {{localizedString(LocalizationKey::continue_), std::nullopt}, {localizedString(LocalizationKey::cancel), Role::cancel}},
         {{"continue"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.configuration.title(), c.title);
        // The message is kept as given, even when it reads like a key.
        EXPECT_EQ(c.configuration.message(), c.message);
        // An assertion rather than an expectation, so the loop below never indexes past the
        // buttons.
        ASSERT_EQ(c.configuration.buttons().size(), qsizetype(c.buttons.size()));
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            const auto& button = c.configuration.buttons()[qsizetype(i)];
            EXPECT_EQ(button.title(), c.buttons[i].first);
            EXPECT_EQ(button.role(), c.buttons[i].second);
            ran.clear();
            button.run();
            // A button that must run nothing shows up as an empty vector here.
            EXPECT_EQ(ran, c.runs[i]);
        }
    }
}

TEST(ConfirmationDialogConfigurationTest, TheTextsAreTakenWhenTheDialogIsBuilt)
{
    // {} is an empty std::function, so close anyway holds no callable.
    const auto configuration = ConfirmationDialogConfiguration::closeConfirmation({});
    // The title must not equal this key-like literal, which shows the stored text is not the
    // literal itself.
    EXPECT_NE(configuration.title(), "you_havent_finished_yet");
    EXPECT_NE(configuration.buttons()[0].title(), "go_back");
    // A button without an action runs nothing.
    configuration.buttons()[1].run();
}

} // namespace
} // namespace app
