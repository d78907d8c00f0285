/*
 * A program that prints one known line and exits with status 0.
 */
#include <cstdio>

int main()
{
    std::puts("sample program ran");
    return 0;
}
