/*
 * Installs the accessibility factory once per process through a function-local static.
 */
#include "app/ui/ScreenReaderSupport.h"

#include "app/ui/AccessibleControl.h"

namespace app {

void ScreenReaderSupport::install()
{
    static const bool installed = (AccessibleControl::install(), true);
    Q_UNUSED(installed);
}

} // namespace app
