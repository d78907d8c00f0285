#include "app/services/connection/ConnectionError.h"

namespace app {

const char* caseName(ConnectionErrorCase errorCase)
{
    switch (errorCase) {
    case ConnectionErrorCase::establishConnectionFailed: return "establishConnectionFailed";
    case ConnectionErrorCase::missingConfigurationObject: return "missingConfigurationObject";
    case ConnectionErrorCase::missingRemoteObjectProxy: return "missingRemoteObjectProxy";
    }
    return "";
}

} // namespace app
