#pragma once

#include "platform/cli/CommandConfiguration.h"
#include "platform/cli/EnumerableFlag.h"
#include "platform/cli/ParsableCommand.h"

#include <array>
#include <string_view>
#include <vector>

namespace platform::cli::sample {

enum class Colour { red, darkBlue };

} // namespace platform::cli::sample

template <>
struct platform::cli::EnumerableFlagTraits<platform::cli::sample::Colour> {
    static constexpr std::array<sample::Colour, 2> allCases() { return {sample::Colour::red, sample::Colour::darkBlue}; }
    static std::string_view name(sample::Colour colour) { return colour == sample::Colour::red ? "red" : "darkBlue"; }
};

namespace platform::cli::sample {

/// A root command without a run, with one shown and one hidden subcommand.
struct SampleTool {
    static CommandConfiguration configuration();
};

/// A subcommand named after its type, with a short-only flag and a list of enumerable flags.
class DeployTarget final : public ParsableCommand {
public:
    static CommandConfiguration configuration();
    static void declareArguments(Arguments& arguments);
    explicit DeployTarget(const ParsedValues& values);
    void run() override;

    bool force;
    std::vector<Colour> colours;
};

class SecretMaintenance final : public ParsableCommand {
public:
    static CommandConfiguration configuration();
    void run() override;
};

/// A root command like a service's: no arguments, empty usage, a discussion, a version, hidden.
class ServiceLike final : public ParsableCommand {
public:
    static CommandConfiguration configuration();
    void run() override;
};

/// Which command's run ran last, and with what.
struct RunRecord {
    std::string command;
    bool force = false;
    std::vector<Colour> colours;
};
RunRecord& lastRun();

} // namespace platform::cli::sample
