// Prints what the running program sees of its own bundle and defaults, one `name=value` line each.
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Handed over before the defaults lookup below, so a "-ProbeKey value" argument outranks the
    // file.
    platform::UserDefaults::setArguments(argc, argv);
    const auto& bundle = platform::Bundle::main();
    // Null when the key is missing; the line below prints "(none)" for that and for a value that
    // is not a string.
    const auto* name = bundle.object("CFBundleName");
    // The "(none)" fallbacks are the exact texts the tests compare against.
    std::cout << "bundlePath=" << bundle.bundlePath().string() << "\n"
              << "bundleIdentifier=" << bundle.bundleIdentifier().value_or("(none)") << "\n"
              << "bundleName=" << (name != nullptr && name->string() != nullptr ? *name->string() : "(none)") << "\n"
              << "infoKeys=" << bundle.infoDictionary().size() << "\n"
              << "executablePath=" << bundle.executablePath().value_or("(none)").string() << "\n"
              << "resourcePath=" << bundle.resourcePath().string() << "\n"
              << "defaultsPath=" << platform::UserDefaults::standard().path().string() << "\n"
              << "ProbeKey=" << platform::UserDefaults::standard().string("ProbeKey").value_or("(none)") << "\n";
}
