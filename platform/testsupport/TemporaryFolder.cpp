/*
 * Makes a uniquely named folder with mkdtemp under the system's temporary folder and, on
 * destruction, removes it recursively while ignoring errors.
 */
#include "platform/testsupport/TemporaryFolder.h"

#include <stdlib.h>

#include <string>

namespace platform::testing {

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace platform::testing
