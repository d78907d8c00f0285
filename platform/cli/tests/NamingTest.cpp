/*
 * Checks kebabCase, which splits a name into lower-case words at capitals, and
 * unqualifiedTypeName, which strips namespaces and template arguments from a type's name.
 */
#include "platform/cli/Naming.h"

#include <gtest/gtest.h>

#include <utility>

namespace platform::cli {
namespace {

struct Install {};
template <class T>
struct Wrapper {};

TEST(KebabCase, SplitsWordsAtCapitals)
{
    // A run of capitals stays one word up to the last capital before a lower-case letter, so
    // HTTPServer gives http-server; a digit stays with the word before it, and an empty name stays
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Install", "install"},
        {"install", "install"},
        {"InstallOptions", "install-options"},
        {"QVInstallerMain", "qv-installer-main"},
        {"HTTPServer", "http-server"},
        {"darkBlue", "dark-blue"},
        {"Step2Go", "step2-go"},
        {"ABC", "abc"},
        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(kebabCase(name), expected) << name;
}

TEST(UnqualifiedTypeName, DropsNamespacesAndTemplateArguments)
{
    // Install sits in an anonymous namespace inside platform::cli, so this also shows all those
    // enclosing namespaces being dropped.
    EXPECT_EQ(unqualifiedTypeName(typeid(Install)), "Install");
    EXPECT_EQ(unqualifiedTypeName(typeid(Wrapper<Install>)), "Wrapper");
    EXPECT_EQ(unqualifiedTypeName(typeid(int)), "int");
}

} // namespace
} // namespace platform::cli
