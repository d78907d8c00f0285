/*
 * Turns names into command-line spellings: identifiers into kebab case, and runtime type info into
 * a bare type name without namespaces or template arguments.
 */
#include "platform/cli/Naming.h"

#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace platform::cli {

namespace {

bool isUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool isLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

std::string kebabCase(std::string_view name)
{
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // No hyphen before the first character; e.g. Version2Info gives version2-info, while a
        // closing run like ABC stays abc.
        if (i > 0 && isUpper(c)) {
            const char before = name[i - 1];
            const bool afterWord = isLower(before) || isDigit(before);
            const bool endsCapitalRun = isUpper(before) && i + 1 < name.size() && isLower(name[i + 1]);
            if (afterWord || endsCapitalRun)
                result += '-';
        }
        result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string unqualifiedTypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns memory to release with free; if it fails, the raw type_info name is
    // used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();

    // Template arguments are cut first so a :: inside them is not taken for the scope:
    // ns::Box<ns::Item> gives Box.
    if (const auto templateStart = name.find('<'); templateStart != std::string::npos)
        name.erase(templateStart);
    if (const auto scope = name.rfind("::"); scope != std::string::npos)
        name.erase(0, scope + 2);
    return name;
}

} // namespace platform::cli
