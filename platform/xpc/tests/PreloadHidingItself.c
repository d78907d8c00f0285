/* What code injected through LD_PRELOAD does to pass for a clean process: it rewrites the variable's
 * name in the process's own environment block, which is what /proc/<pid>/environ shows, and leaves a
 * marker (the file named by QV_PRELOAD_MARKER) so that a test can tell whether it ran at all. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char** environ;

__attribute__((constructor)) static void hide(void)
{
    const char* marker = getenv("QV_PRELOAD_MARKER");
    if (marker != NULL)
        close(open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (char** entry = environ; *entry != NULL; ++entry)
        if (strncmp(*entry, "LD_", 3) == 0)
            (*entry)[0] = 'X';
}
