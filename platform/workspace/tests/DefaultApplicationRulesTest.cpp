/*
 * Checks the choice of a default https handler against a table of folder layouts, each with the
 * desktop ID it should yield. For each rule, `arrange` builds a fresh fixture and writes the
 * layout. It may then refresh the MIME caches with update-desktop-database and set
 * `XDG_CURRENT_DESKTOP`. One test compares `MimeApps` with each rule's answer. The other test
 * compares `gio mime` with the answer for the rules marked `glibAgrees`, and it is skipped when
 * its tools are missing. Many rules hinge on folder precedence: the data home comes before
 * `dataDir(0)`, which comes before `dataDir(1)`.
 */
#include "platform/workspace/ApplicationDirectory.h"
#include "platform/workspace/MimeApps.h"
#include "platform/workspace/ProgramSearch.h"
#include "platform/workspace/tests/XdgFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>

namespace platform::workspace {
namespace {

using testing::XdgFixture;

// The one type every rule asks about.
constexpr const char* https = "x-scheme-handler/https";

// `defaults("a;b")` gives "[Default Applications]\nx-scheme-handler/https=a;b\n".
std::string defaults(const std::string& ids)
{
    return std::string("[Default Applications]\n") + https + "=" + ids + "\n";
}

// The same line under any group name, such as `Added Associations` or `Removed Associations`.
std::string group(const std::string& name, const std::string& ids)
{
    return "[" + name + "]\n" + https + "=" + ids + "\n";
}

/// One rule of the desktop's choice of a default application, shown by a layout.
struct Rule {
    const char* name;
    std::function<void(const XdgFixture&)> arrange;
    /// The desktop ID of the default application; empty for none.
    const char* expected;
    /// Whether GLib's resolver answers the same; it departs from the MIME applications rules for
    /// hidden entries named as default, `Hidden=1`, unreadable entries earlier in the path and entries
    /// missing from `mimeinfo.cache`.
    bool glibAgrees = true;
    /// Whether `update-desktop-database` runs after the layout is written.
    bool refreshCaches = true;
    // A desktop name for `XDG_CURRENT_DESKTOP`; when null, `arrange` leaves the variable
    // untouched.
    const char* currentDesktop = nullptr;
};

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table{
        {"a fresh desktop: no list names a handler, an installed entry declares the type",
         [](const XdgFixture& x) {
             // The viewer declares only text/html, so it cannot answer for https.
             x.writeApplication(x.dataDir(1), "org.example.Viewer.desktop", {"MimeType=text/html;"});
             x.writeBrowser(x.dataDir(1), "firefox-esr.desktop");
         },
         "firefox-esr.desktop"},
        {"entries' own types: data folders in their order",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataDir(1), "a-browser.desktop");
             // The expected answer is the entry in `dataDir(0)`, the earlier data folder.
             x.writeBrowser(x.dataDir(0), "b-browser.desktop");
         },
         "b-browser.desktop"},
        {"entries' own types: in one folder, in the order of their IDs",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataDir(1), "zeta.desktop");
             // An entry in a subfolder gets the ID "vendor-alpha.desktop", which sorts before
             // "zeta.desktop".
             x.writeBrowser(x.dataDir(1), "vendor/alpha.desktop");
         },
         "vendor-alpha.desktop"},
        {"entries' own types count where update-desktop-database has not run",
         [](const XdgFixture& x) { x.writeBrowser(x.dataHome(), "firefox.desktop"); },
         "firefox.desktop", false, false},
        {"mimeinfo.cache associates what it lists",
         [](const XdgFixture& x) {
             // This entry declares no https type of its own, so only the hand-written cache can
             // name it.
             x.writeApplication(x.dataDir(0), "cached.desktop");
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             // `refreshCaches` is false for this rule, so update-desktop-database does not rewrite
             // this cache.
             XdgFixture::writeFile(x.dataDir(0) / "applications/mimeinfo.cache",
                                   std::string("[MIME Cache]\n") + https + "=cached.desktop;\n");
         },
         "cached.desktop", true, false},
        {"the defaults of the lists come before entries' own types",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataHome(), "firefox.desktop");
             x.writeApplication(x.dataDir(1), "chromium.desktop");
             // A default from a config folder beats the declared type of an entry in the data
             // home.
             x.writeMimeApps(x.configDir(), "mimeapps.list", defaults("chromium.desktop"));
         },
         "chromium.desktop"},
        {"an entry whose TryExec program is gone is absent",
         [](const XdgFixture& x) {
             // The TryExec path lies under the fixture root and does not exist.
             x.writeBrowser(x.dataHome(), "firefox.desktop", {"TryExec=" + (x.root() / "gone/firefox").string()});
             x.writeBrowser(x.dataDir(0), "chromium.desktop");
         },
         "chromium.desktop"},
        {"an entry whose TryExec program is not on the search path is absent",
         [](const XdgFixture& x) {
             // A bare name, so the lookup goes through the search path, where no such program
             // exists.
             x.writeBrowser(x.dataHome(), "firefox.desktop", {"TryExec=qv-no-such-program"});
             x.writeBrowser(x.dataDir(0), "chromium.desktop");
         },
         "chromium.desktop"},
        {"a default whose Exec program is gone is passed over",
         [](const XdgFixture& x) {
             x.writeEntry(x.dataHome(), "firefox.desktop",
                          {"Type=Application", "Exec=" + (x.root() / "gone/firefox").string() + " %u"});
             x.writeApplication(x.dataDir(0), "chromium.desktop");
             // The first default fails, so the defaults pass goes on to the second ID.
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("firefox.desktop;chromium.desktop"));
         },
         "chromium.desktop"},
        {"an entry whose program is gone does not hide a working one with its ID",
         [](const XdgFixture& x) {
             x.writeEntry(x.dataHome(), "firefox.desktop",
                          {"Type=Application", "Exec=" + (x.root() / "gone/firefox").string() + " %u"});
             // A working entry with the same ID in a later folder; the broken one in the data home
             // does not hide it.
             x.writeApplication(x.dataDir(1), "firefox.desktop");
             x.writeBrowser(x.dataDir(0), "chromium.desktop");
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("firefox.desktop"));
         },
         "firefox.desktop"},
        {"a list with a group header twice keeps both groups",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataDir(0), "firefox-esr.desktop");
             x.writeApplication(x.dataDir(0), "chromium.desktop");
             // The two `Default Applications` groups merge, and the text/html key of the second
             // group leaves the https default in place.
             x.writeMimeApps(x.configHome(), "mimeapps.list",
                             defaults("chromium.desktop") + group("Added Associations", "chromium.desktop")
                                 + "[Default Applications]\ntext/html=chromium.desktop\n");
         },
         "chromium.desktop"},
        {"blanks after a default are part of its ID",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataDir(0), "firefox.desktop");
             x.writeApplication(x.dataDir(0), "chromium.desktop");
             // The two trailing blanks make the ID "chromium.desktop  ", which names nothing
             // installed, so the declared entry wins.
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("chromium.desktop  "));
         },
         "firefox.desktop"},
        {"of a default given twice in repeated groups, the last counts",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataDir(0), "firefox.desktop");
             x.writeApplication(x.dataDir(0), "chromium.desktop");
             // The repeated group's later value replaces the earlier one.
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("firefox.desktop") + defaults("chromium.desktop"));
         },
         "chromium.desktop"},
        {"added associations of a data folder pass over entries of higher precedence",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataHome(), "added.desktop");
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             // The list sits in folder 2 while `added.desktop` sits in folder 0, so the test
             // `location->folder >= firstFolder` fails.
             x.writeMimeApps(x.dataDir(1) / "applications", "mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "declared.desktop"},
        {"added associations of a data folder apply to entries in later folders",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataDir(1), "added.desktop");
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             // The list sits in folder 1 and the added entry in folder 2, a later one, so the
             // addition counts and comes before the declared entry.
             x.writeMimeApps(x.dataDir(0) / "applications", "mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "added.desktop"},
        {"added associations of the user's list apply to every entry",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataHome(), "added.desktop");
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             // The config home's list starts at folder 0, so it may add an entry from any folder.
             x.writeMimeApps(x.configHome(), "mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "added.desktop"},
        {"a folder's own types come before the added associations of later folders",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataHome(), "declared.desktop");
             x.writeApplication(x.dataDir(1), "added.desktop");
             // The data home's declared entries are checked before the list of `dataDir(1)` is
             // read.
             x.writeMimeApps(x.dataDir(1) / "applications", "mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "declared.desktop"},
        {"a folder's added associations come before its own types",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataDir(0), "declared.desktop");
             x.writeApplication(x.dataDir(0), "added.desktop");
             // In the same folder, the list's additions are tried before the folder's declared
             // entries.
             x.writeMimeApps(x.dataDir(0) / "applications", "mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "added.desktop"},
        {"added associations of a config folder come before every folder's own types",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataHome(), "declared.desktop");
             x.writeApplication(x.dataDir(1), "added.desktop");
             // Config lists come before all application folders, so their additions are tried
             // first.
             x.writeMimeApps(x.configDir(), "mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "added.desktop"},
        {"removed associations of the user's list apply to every entry",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataHome(), "removed.desktop");
             x.writeBrowser(x.dataDir(1), "kept.desktop");
             // A config-home removal starts at folder 0 and hides the data-home entry.
             x.writeMimeApps(x.configHome(), "mimeapps.list", group("Removed Associations", "removed.desktop"));
         },
         "kept.desktop"},
        {"removed associations of a data folder leave entries of higher precedence alone",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataHome(), "removed.desktop");
             x.writeBrowser(x.dataDir(1), "kept.desktop");
             // This removal starts at folder 1, and the entry sits in folder 0, so it stays, and
             // it is checked before that list anyway.
             x.writeMimeApps(x.dataDir(0) / "applications", "mimeapps.list", group("Removed Associations", "removed.desktop"));
         },
         "removed.desktop"},
        {"a desktop-specific list sets defaults before the plain one",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataDir(0), "plain.desktop");
             x.writeApplication(x.dataDir(0), "gnome.desktop");
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("plain.desktop"));
             // With `GNOME` as the current desktop, this file comes before the plain list in the
             // same folder.
             x.writeMimeApps(x.configHome(), "gnome-mimeapps.list", defaults("gnome.desktop"));
         },
         "gnome.desktop", true, true, "GNOME"},
        {"a desktop-specific list adds no associations",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataHome(), "added.desktop");
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             // Desktop-specific lists are skipped in the association pass, so this addition is
             // ignored.
             x.writeMimeApps(x.configHome(), "gnome-mimeapps.list", group("Added Associations", "added.desktop"));
         },
         "declared.desktop", true, true, "GNOME"},
        {"a desktop-specific list removes no associations",
         [](const XdgFixture& x) {
             x.writeBrowser(x.dataHome(), "declared.desktop");
             x.writeMimeApps(x.configHome(), "gnome-mimeapps.list", group("Removed Associations", "declared.desktop"));
         },
         "declared.desktop", true, true, "GNOME"},
        {"a deleted entry (Hidden=true) named as default is not installed",
         [](const XdgFixture& x) {
             // GLib treats this case otherwise, so `glibAgrees` is false.
             x.writeApplication(x.dataDir(0), "hidden.desktop", {"Hidden=true"});
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("hidden.desktop"));
         },
         "declared.desktop", false},
        {"Hidden=1 is no boolean and deletes nothing",
         [](const XdgFixture& x) {
             // `KeyFile::boolean` takes only "true" or "false", so the entry counts as present and
             // wins from `dataDir(0)`.
             x.writeBrowser(x.dataDir(0), "one.desktop", {"Hidden=1"});
             x.writeBrowser(x.dataDir(1), "declared.desktop");
         },
         "one.desktop", false},
        {"an unreadable entry earlier in the path hides its ID",
         [](const XdgFixture& x) {
             // An empty file in the data home shadows the ID, so the working copy in `dataDir(1)`
             // is not reached.
             XdgFixture::writeFile(x.dataHome() / "applications/firefox.desktop", "");
             x.writeApplication(x.dataDir(1), "firefox.desktop");
             x.writeBrowser(x.dataDir(1), "declared.desktop");
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("firefox.desktop"));
         },
         "declared.desktop", false},
        {"no installed entry supports the type",
         [](const XdgFixture& x) {
             x.writeApplication(x.dataDir(0), "viewer.desktop", {"MimeType=text/html;"});
             // The named default is not installed, and the only entry handles another type, so the
             // answer is empty.
             x.writeMimeApps(x.configHome(), "mimeapps.list", defaults("gone.desktop"));
         },
         ""},
    };
    return table;
}

class DefaultApplicationRulesTest : public ::testing::Test {
protected:
    /// Lays the rule out in a new desktop, which lives until the next call.
    void arrange(const Rule& rule)
    {
        // Destroys the previous desktop before the next one is built, so that two never exist at
        // once.
        xdg.reset();
        xdg = std::make_unique<XdgFixture>();
        rule.arrange(*xdg);
        // When the tool is not installed, the rules run without refreshed caches.
        if (rule.refreshCaches && ProgramSearch::isInstalled("update-desktop-database")) {
            // A failed assertion returns only from this helper, not from the calling test.
            ASSERT_TRUE(xdg->refreshMimeInfoCaches());
        }
        if (rule.currentDesktop)
            setenv("XDG_CURRENT_DESKTOP", rule.currentDesktop, 1);
    }

    std::unique_ptr<XdgFixture> xdg;
};

std::string ownAnswer()
{
    const auto directories = XdgDirectories::fromEnvironment();
    const auto application = MimeApps(directories).defaultApplication(https);
    // The entry file is turned back into a desktop ID so that it can be compared with `expected`.
    return application ? ApplicationDirectory(directories).desktopId(*application) : "";
}

/// What `gio mime` names as the default application of https addresses; empty for none.
std::string glibAnswer()
{
    // The `pclose` deleter closes the pipe and reaps `gio` on every exit, including a throw.
    // `LC_ALL=C` keeps the output prefix in a fixed form for the match below.
    std::unique_ptr<FILE, int (*)(FILE*)> gio(popen("LC_ALL=C gio mime x-scheme-handler/https 2>/dev/null", "r"), pclose);
    if (!gio)
        throw std::runtime_error("gio mime did not start");
    std::string output;
    std::array<char, 512> buffer{};
    // `fread` answers 0 at end of file or on error, which ends the loop.
    while (const auto read = std::fread(buffer.data(), 1, buffer.size(), gio.get()))
        output.append(buffer.data(), read);
    const std::string lead = "Default application for ";
    // Any other output, such as a report of no default, counts as no answer.
    if (!output.starts_with(lead))
        return "";
    const auto line = output.substr(0, output.find('\n'));
    // The ID follows the last ": " on the first line, as in "...https: a.desktop", which gives
    // "a.desktop".
    return line.substr(line.rfind(": ") + 2);
}

TEST_F(DefaultApplicationRulesTest, EachLayoutGivesItsDefault)
{
    for (const auto& rule : rules()) {
        arrange(rule);
        // Every rule runs in one test, and the message names the rule that failed.
        EXPECT_EQ(ownAnswer(), rule.expected) << rule.name;
    }
}

TEST_F(DefaultApplicationRulesTest, GLibAgreesWhereTheRulesAndGLibAgree)
{
    if (!ProgramSearch::isInstalled("gio") || !ProgramSearch::isInstalled("update-desktop-database"))
        GTEST_SKIP() << "needs gio (libglib2.0-bin) and update-desktop-database (desktop-file-utils)";
    for (const auto& rule : rules()) {
        // Rules where GLib departs from the rules are left out of this comparison.
        if (!rule.glibAgrees)
            continue;
        arrange(rule);
        EXPECT_EQ(glibAnswer(), rule.expected) << rule.name;
    }
}

} // namespace
} // namespace platform::workspace
