// Runs a program and prints its peak resident memory in KiB and its exit status, as
// "PEAK STATUS". usage: peak_memory INPUT PROGRAM ARGUMENTS..., INPUT its standard input and its
// output thrown away.
//
// The program is forked from this small process rather than spawned by the test itself: a
// child made by the test (vfork or fork) starts from the test's own memory, and the kernel keeps
// the larger of that and the program's peak, so a large test would measure itself.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory INPUT PROGRAM ARGUMENTS...\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const int input = ::open(argv[1], O_RDONLY);
        const int nothing = ::open("/dev/null", O_WRONLY);
        if (input < 0 || nothing < 0) {
            ::_exit(127);
        }
        ::dup2(input, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return 2;
    }
    std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
