/*
 * Converts a JobDomain to and from its enumerator's name. Parsing compares the text with each
 * case's rawValue in turn, so it accepts exactly those two strings.
 */
#include "app/services/JobDomain.h"

namespace app {

const char* rawValue(JobDomain domain)
{
    switch (domain) {
    case JobDomain::userDomain:
        return "userDomain";
    case JobDomain::systemDomain:
        return "systemDomain";
    }
    // Reached only for a value outside the two cases.
    return "";
}

std::optional<JobDomain> jobDomainFromRawValue(std::string_view text)
{
    for (auto domain : {JobDomain::userDomain, JobDomain::systemDomain}) {
        if (text == rawValue(domain))
            return domain;
    }
    return std::nullopt;
}

} // namespace app
