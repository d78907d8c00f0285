#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The least an installation of one descriptor takes, by plain paths: look at the folder, look at
/// the file and remove it, write a temporary beside it and rename it into place. 0 when done.
int minimalInstall(const char* folder, const char* file, const char* temporary, const void* bytes, size_t size);

#ifdef __cplusplus
}
#endif
