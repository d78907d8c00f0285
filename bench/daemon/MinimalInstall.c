// The floor of the core's installation: the same work in C with the C library's system calls only.
#include "MinimalInstall.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int minimalInstall(const char* folder, const char* file, const char* temporary, const void* bytes, size_t size)
{
    struct stat info;
    if (stat(folder, &info) != 0 && mkdir(folder, 0755) != 0)
        return -1;
    if (stat(file, &info) == 0 && unlink(file) != 0)
        return -1;
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    const int written = write(fd, bytes, size) == (ssize_t)size;
    if (close(fd) != 0 || !written || rename(temporary, file) != 0)
        return -1;
    return 0;
}
