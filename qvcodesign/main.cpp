/*
 * Command-line front end for signing, verifying and displaying signatures. main declares the
 * options with CLI11, parses them, and applies the cross-option rules that the declarations do not
 * cover. It then passes the filled Arguments to run, which takes one of the three actions. Parse
 * errors leave through CLI11's own text and status; CodeSigningError and other exceptions print
 * one line to stderr and exit with 1.
 */
#include "platform/codesign/CodeDirectory.h"
#include "platform/codesign/CodeSigningError.h"
#include "platform/codesign/RequirementCheck.h"
#include "platform/codesign/SealedInfoPlist.h"
#include "platform/codesign/Signer.h"
#include "platform/codesign/Verifier.h"
#include "qvcodesign/EntitlementsFile.h"
#include "qvcodesign/SignatureDisplay.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace cs = platform::codesign;

namespace {

// The exit status for every failure not reported by CLI11, as the --verify help text states.
constexpr int failureStatus = 1;

// Parsed option values. An empty string means the option was not given, and run and main test it
// that way.
struct Arguments {
    bool sign = false;
    bool verify = false;
    bool display = false;
    std::string file;
    std::string key;
    std::string chain;
    std::string identifier;
    std::string entitlements;
    std::string infoPlist;
    // Each item has already been checked against the allowed values during parsing.
    std::vector<std::string> options;
    std::string requirement;
};

int run(const Arguments& arguments)
{
    // Signing is tested first; the parser already forbids combining it with another mode.
    if (arguments.sign) {
        cs::SigningOptions options;
        options.identifier = arguments.identifier;
        if (!arguments.options.empty()) // "runtime" is the only option the parser lets through
            options.flags |= cs::CodeDirectory::runtimeFlag;
        if (!arguments.entitlements.empty())
            options.entitlements = qvcodesign::EntitlementsFile::read(arguments.entitlements);
        options.infoPlist = arguments.infoPlist;
        // The identity comes from the key and chain files, which main requires before run is
        // reached.
        cs::Signer::sign(arguments.file, cs::SigningIdentity::load(arguments.key, arguments.chain), options);
        return 0;
    }
    if (arguments.display) {
        qvcodesign::displaySignature(arguments.file, std::cout);
        return 0;
    }
    // Reached only with --verify, since main demands one mode and sign and display return above. A
    // failed verification throws and ends in exit status 1.
    const auto signature = cs::Verifier::verify(std::filesystem::path(arguments.file));
    if (const auto bundle = cs::enclosingBundle(std::filesystem::absolute(arguments.file)))
        cs::readSealedInfoPlist(signature, *bundle);
    std::cerr << arguments.file << ": valid on disk\n";
    // The requirement is checked only after the signature itself verified, so a broken signature
    // fails before any requirement is read.
    if (!arguments.requirement.empty()) {
        cs::checkRequirement(std::filesystem::path(arguments.file), arguments.requirement);
        std::cerr << arguments.file << ": satisfies its requirement\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Signs executables and checks their signatures and code requirements."};
    Arguments arguments;
    auto* sign = app.add_flag("-s,--sign", arguments.sign, "sign the file in place (replaces an existing signature)");
    auto* verify = app.add_flag("-v,--verify", arguments.verify, "verify the signature; exit status 1 when it fails");
    auto* display = app.add_flag("-d,--display", arguments.display, "show what the signature says and whether it verifies");
    // Each pair of modes excludes the other, so at most one mode flag is set after parsing.
    sign->excludes(verify, display);
    verify->excludes(display);
    app.add_option("--key", arguments.key, "private key of the signing identity (PEM)")->check(CLI::ExistingFile);
    app.add_option("--chain", arguments.chain, "certificates of the signing identity, leaf first (PEM)")->check(CLI::ExistingFile);
    app.add_option("-i,--identifier", arguments.identifier, "signing identifier");
    app.add_option("--entitlements", arguments.entitlements, "entitlements property-list file")->check(CLI::ExistingFile);
    app.add_option("--info-plist", arguments.infoPlist, "with --sign: the Info.plist of the bundle whose program this is, sealed by the signature")
        ->check(CLI::ExistingFile);
    // Values split on commas. Any value other than runtime fails parsing; for example, --options
    // library is refused before run.
    app.add_option("-o,--options", arguments.options, "code-directory flags")->check(CLI::IsMember({"runtime"}))->delimiter(',');
    app.add_option("-R,--requirement", arguments.requirement, "with --verify: a requirement text the signature must satisfy");
    app.add_option("file", arguments.file, "the executable")->required();
    try {
        app.parse(argc, argv);
        // The declarations forbid combining modes but do not require one, so that rule and the two
        // below are checked here and raised as CLI11 parse errors.
        if (!arguments.sign && !arguments.verify && !arguments.display)
            throw CLI::RequiredError("one of --sign, --verify or --display");
        if (arguments.sign && (arguments.key.empty() || arguments.chain.empty() || arguments.identifier.empty()))
            throw CLI::RequiredError("--sign needs --key, --chain and --identifier");
        if (!arguments.requirement.empty() && !arguments.verify)
            throw CLI::RequiredError("--requirement goes with --verify");
        return run(arguments);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help or error text and returns CLI11's status for it.
        return app.exit(error);
    } catch (const cs::CodeSigningError& error) {
        std::cerr << "qvcodesign: " << arguments.file << ": " << error.message() << "\n";
        return failureStatus;
    } catch (const std::exception& error) {
        std::cerr << "qvcodesign: " << error.what() << "\n";
        return failureStatus;
    }
}
