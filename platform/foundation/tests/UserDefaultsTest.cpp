#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Dictionary = PropertyList::Dictionary;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void useArguments(std::initializer_list<const char*> arguments)
{
    std::vector<const char*> argv{"program"};
    argv.insert(argv.end(), arguments);
    UserDefaults::setArguments(static_cast<int>(argv.size()), argv.data());
}

class UserDefaultsTest : public ::testing::Test {
protected:
    void TearDown() override { useArguments({}); }

    testing::TemporaryFolder folder;
    ScopedVariable configHome{"XDG_CONFIG_HOME", folder.path().string()};
    const fs::path file = folder / "com.example.app.plist";
};

TEST_F(UserDefaultsTest, StringLookupGivesStringsAndNumbersOnly)
{
    write(file, PropertyList(Dictionary{{"text", "proxy.example.com"},
                                        {"integer", 42},
                                        {"negative", -7},
                                        {"real", 0.5},
                                        {"boolean", true},
                                        {"data", PropertyList::Data{1, 2}},
                                        {"array", PropertyList::Array{"a"}},
                                        {"dictionary", Dictionary{{"a", "b"}}}})
                    .toXml());
    const UserDefaults defaults("com.example.app");
    EXPECT_EQ(defaults.path(), file);

    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"text", "proxy.example.com"}, {"integer", "42"},      {"negative", "-7"},   {"real", "0.5"},
        {"boolean", std::nullopt},     {"data", std::nullopt}, {"array", std::nullopt},
        {"dictionary", std::nullopt},  {"missing", std::nullopt}};
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(defaults.string(key), expected) << key;
    EXPECT_EQ(defaults.object("boolean"), PropertyList(true));
    EXPECT_FALSE(defaults.object("missing"));
}

TEST_F(UserDefaultsTest, ChangesAreWrittenAtOnceAndKeepWhatOthersStored)
{
    UserDefaults writer("com.example.app");
    writer.set("one", "first");
    write(file, PropertyList(Dictionary{{"first", "one"}, {"fromElsewhere", 7}}).toXml());
    writer.set(2, "second");
    writer.removeObject("first");

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(PropertyList::fromXml(read(file)), PropertyList(Dictionary{{"fromElsewhere", 7}, {"second", 2}}));

    const UserDefaults reader("com.example.app");
    EXPECT_EQ(reader.string("second"), "2");
    EXPECT_FALSE(reader.object("first"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(UserDefaultsTest, ReadsShowWhatAnotherProcessWroteSince)
{
    const UserDefaults defaults("com.example.app");
    EXPECT_FALSE(defaults.string("key"));
    write(file, PropertyList(Dictionary{{"key", "first"}}).toXml());
    EXPECT_EQ(defaults.string("key"), "first");
    write(folder / "replacement", PropertyList(Dictionary{{"key", "second"}}).toXml());
    fs::rename(folder / "replacement", file);
    EXPECT_EQ(defaults.string("key"), "second");
    fs::remove(file);
    EXPECT_FALSE(defaults.string("key"));
}

TEST_F(UserDefaultsTest, CommandLinePairsComeFirstAndAreNeverWritten)
{
    write(file, PropertyList(Dictionary{{"Host", "from-file"}, {"Other", "kept"}}).toXml());
    useArguments({"stray", "-Host", "from-arguments", "-Port", "8080", "-Port", "9090", "-Dangling"});
    UserDefaults defaults("com.example.app");
    EXPECT_EQ(defaults.string("Host"), "from-arguments");
    EXPECT_EQ(defaults.string("Port"), "9090");
    EXPECT_EQ(defaults.string("Other"), "kept");
    EXPECT_FALSE(defaults.object("Dangling"));
    EXPECT_FALSE(defaults.object("stray"));

    defaults.set("set-in-process", "Host");
    EXPECT_EQ(defaults.string("Host"), "from-arguments");
    const auto stored = PropertyList::fromXml(read(file));
    EXPECT_EQ(*stored.find("Host")->string(), "set-in-process");
    EXPECT_EQ(stored.find("Port"), nullptr);
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsNeitherUsedNorOverwritten)
{
    write(file, "<plist><dict><key>broken");
    UserDefaults defaults("com.example.app");
    EXPECT_FALSE(defaults.object("broken"));
    defaults.set("value", "key");
    EXPECT_EQ(defaults.string("key"), "value");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(read(file), "<plist><dict><key>broken");

    fs::remove(file);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(*PropertyList::fromXml(read(file)).find("key")->string(), "value");
}

TEST_F(UserDefaultsTest, ChangesThatCannotBeWrittenAreKeptUntilTheyCanBe)
{
    const auto blocked = folder / "config";
    write(blocked, "a file where the folder should be");
    ScopedVariable home{"XDG_CONFIG_HOME", blocked.string()};
    UserDefaults defaults("com.example.app");
    defaults.set("value", "key");
    EXPECT_EQ(defaults.string("key"), "value");
    EXPECT_FALSE(defaults.synchronize());

    fs::remove(blocked);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(*PropertyList::fromXml(read(blocked / "com.example.app.plist")).find("key")->string(), "value");
}

TEST_F(UserDefaultsTest, FolderFollowsXdgConfigHomeElseTheHomeFolder)
{
    ScopedVariable home{"HOME", (folder / "home").string()};
    {
        ScopedVariable relative{"XDG_CONFIG_HOME", "relative/config"};
        EXPECT_EQ(UserDefaults("a.b").path(), folder / "home/.config/a.b.plist");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDefaults("a.b").path(), folder / "home/.config/a.b.plist");
}

TEST_F(UserDefaultsTest, RefusesDomainsThatAreNoPlainFileName)
{
    for (const char* domain : {"", ".", "..", "../escape", "a/b"})
        EXPECT_THROW(UserDefaults{domain}, Error) << domain;
}

} // namespace
} // namespace platform
