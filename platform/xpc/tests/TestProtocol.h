/*
 * Declares the protocol that test clients and services share, and a service object that answers
 * it. Each entry gives a selector, its argument kinds and, when it takes a reply, the reply's
 * kinds. TestService dispatches on the selector and keeps atomic counters that tests read
 * afterwards.
 */
#pragma once

#include "platform/xpc/ExportedObject.h"
#include "platform/xpc/FrameCodec.h"
#include "platform/xpc/ProtocolDeclaration.h"

#include <atomic>
#include <string>

namespace platform::xpc::testing {

inline constexpr const char* testPeerIdentifier = "com.quorvel.test.peer";

/// The protocol the tests speak, with one method for each way a reply can go.
inline ProtocolDeclaration testProtocol()
{
    using K = ValueKind;
    // notify: has no reply kinds (nullopt), so it is a one-way message; fail:reply: answers with
    // both a string and an error.
    return ProtocolDeclaration{
        "TestProtocol",
        {
            {"echo:reply:", {K::string}, std::vector{K::string}},
            {"bytes:reply:", {K::data}, std::vector{K::data}},
            {"fail:reply:", {K::string}, std::vector{K::string, K::error}},
            {"ignore:reply:", {K::string}, std::vector{K::string}},
            {"answerTwice:reply:", {K::string}, std::vector{K::string}},
            {"notify:", {K::string}, std::nullopt},
            {"oversized:reply:", {K::string}, std::vector{K::data}},
        }};
}

/// Answers the test protocol and counts what reached it.
class TestService : public ExportedObject {
public:
    void invoke(const std::string& selector, const Arguments& arguments, Reply reply) override
    {
        // Counted before dispatch, so unknown selectors and ignore:reply: are counted too.
        ++received;
        if (selector == "echo:reply:") {
            reply({arguments.at(0)});
        } else if (selector == "bytes:reply:") {
            reply({arguments.at(0)});
        } else if (selector == "fail:reply:") {
            reply({arguments.at(0), platform::Error("TestErrorDomain", 42, "failed for " + arguments.at(0).string())});
        } else if (selector == "answerTwice:reply:") {
            // Answers the same call twice, so tests can see what becomes of a second reply.
            reply({Value("first")});
            reply({Value("second")});
        } else if (selector == "notify:") {
            ++notifications;
        } else if (selector == "oversized:reply:") {
            // One byte over maximumFrameBodySize: a reply larger than a frame body is allowed to
            // be.
            reply({Value(Data(maximumFrameBodySize + 1))});
        }
        // "ignore:reply:" drops its reply unanswered.
    }

    std::atomic<int> received{0};
    std::atomic<int> notifications{0};
};

} // namespace platform::xpc::testing
