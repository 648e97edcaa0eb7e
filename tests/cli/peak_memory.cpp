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
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_memory INPUT PROGRAM ARGUMENTS...\n");
        return 2;
    }
    // Under the address sanitizer freed memory is held back for a while (its quarantine, up to
    // 256 MiB) to catch late uses of it: a program that frees as it goes, as the tool does with
    // each line of a long report, would seem to hold all it ever used. Without the quarantine
    // the peak is of the memory in use, with the sanitizer's own on top. Other programs ignore
    // the variable.
    std::string options = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    options += std::string(options.empty() ? "" : ":") +
               "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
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
