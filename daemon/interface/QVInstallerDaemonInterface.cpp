#include "daemon/interface/QVInstallerDaemonInterface.h"

namespace qvdaemon {

const platform::xpc::ProtocolDeclaration& QVInstallerDaemonInterface::declaration()
{
    using platform::xpc::ValueKind;
    static const platform::xpc::ProtocolDeclaration protocol{
        "QVInstallerDaemonInterface",
        {
            {establishConnectionSelector, {}, std::vector{ValueKind::data}},
            {installSelector, {ValueKind::string}, std::vector{ValueKind::string, ValueKind::error}},
            {removeSelector, {ValueKind::string}, std::vector{ValueKind::string, ValueKind::error}},
        },
    };
    return protocol;
}

} // namespace qvdaemon
