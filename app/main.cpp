// The program's entry point.
#include <cstdio>

int main()
{
    std::puts("brellix: nothing to start yet");
    return 0;
}
