// Stands in for the application: asks for the administrator right and blesses helpers the way it
// does. Reads one request per line and answers one line for each:
//   create          ->  status <n>      (a new authorization, without rights)
//   copy <flags>    ->  status <n>      (the administrator right for the current authorization)
//   bless <label>   ->  blessed | error <domain> <code> <message>
//   helper <label>  ->  the same, running the bless helper through pkexec at once, past this program's
//                       own checks, as a program that skips them would
//   cancel          ->  (nothing; a copy still waiting answers)  gives up authorization, as quitting does
// A copy waits for its answer off the reading thread, so that a cancel can reach it; any other request
// first waits for it.
#include "platform/authorization/Authorization.h"
#include "platform/authorization/PolkitAuthority.h"
#include "platform/servicemanagement/BlessHelperClient.h"
#include "platform/servicemanagement/JobBless.h"
#include "qv/BuildSettings.h"

#include <iostream>
#include <sstream>
#include <string>
#include <thread>

using namespace platform::authorization;

int main()
{
    PolkitAuthority::setAdministratorAction(qv::build::administratorAction);
    AuthorizationRef authorization = nullptr;
    std::thread copying;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string request;
        words >> request;
        if (request == "cancel") {
            AuthorizationCancelAll();
            continue;
        }
        if (copying.joinable())
            copying.join();
        if (request == "create") {
            if (authorization)
                AuthorizationFree(authorization, kAuthorizationFlagDefaults);
            authorization = nullptr;
            std::cout << "status " << AuthorizationCreate(nullptr, nullptr, kAuthorizationFlagDefaults, &authorization) << std::endl;
        } else if (request == "copy") {
            AuthorizationFlags flags = 0;
            words >> flags;
            copying = std::thread([authorization, flags] {
                AuthorizationItem right{kAuthorizationRightAdmin, 0, nullptr, 0};
                const AuthorizationRights rights{1, &right};
                std::cout << "status " << AuthorizationCopyRights(authorization, &rights, nullptr, flags, nullptr) << std::endl;
            });
        } else if (request == "bless") {
            std::string label;
            std::getline(words >> std::ws, label);
            std::optional<platform::Error> error;
            if (platform::servicemanagement::SMJobBless(platform::servicemanagement::kSMDomainSystemLaunchd, label, authorization, &error))
                std::cout << "blessed" << std::endl;
            else
                std::cout << "error " << error->domain() << " " << error->code() << " " << error->message() << std::endl;
        } else if (request == "helper") {
            std::string label;
            std::getline(words >> std::ws, label);
            try {
                platform::servicemanagement::BlessHelperClient::bless(label);
                std::cout << "blessed" << std::endl;
            } catch (const platform::Error& error) {
                std::cout << "error " << error.domain() << " " << error.code() << " " << error.message() << std::endl;
            }
        } else {
            std::cout << "unknown request" << std::endl;
        }
    }
    if (copying.joinable())
        copying.join();
    if (authorization)
        AuthorizationFree(authorization, kAuthorizationFlagDefaults);
}
