/* A library that holds up the program loading it: it says "loaded" and waits for a line on standard
 * input before the loader returns, so that a test can change what the file's path names while the file
 * is mapped and before the program goes on. */
#include <unistd.h>

__attribute__((constructor)) static void pause_when_loaded(void)
{
    static const char loaded[] = "loaded\n";
    if (write(STDOUT_FILENO, loaded, sizeof loaded - 1) < 0)
        return;
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
    }
}
