/*
 * Runs a program under valgrind's callgrind in a child process, takes the instruction total from
 * the output file and prints it divided by a number of repetitions. To measure the calling program
 * itself, its own path is put in front of the given arguments and the same routine is used with an
 * empty directory, which leaves the child in the current one. The output file lives in a fresh
 * temporary directory that is removed after reading. Failures are reported on stderr and returned
 * as 1.
 */
#include "callgrind_count.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char **environ;

std::string BENCH_MakeTempDir(const char *prefix)
{
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return "";
    return std::string(buf.data());
}

std::string BENCH_SelfPath()
{
    char self[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (len <= 0) {
        perror("readlink");
        return "";
    }
    return std::string(self, (size_t)len);
}

int BENCH_CallgrindCount(const char *label, const char *toggle, const std::vector<std::string> &args,
                         long per)
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return 1;
    std::vector<std::string> argv = {self};
    argv.insert(argv.end(), args.begin(), args.end());
    return BENCH_CallgrindCountProgram(label, toggle, argv, "", per);
}

int BENCH_CallgrindCountProgram(const char *label, const char *toggle,
                                const std::vector<std::string> &program, const std::string &cwd,
                                long per)
{
    std::string dir = BENCH_MakeTempDir("callgrind.");
    if (dir.empty()) {
        perror("mkdtemp");
        return 1;
    }
    std::string out = dir + "/callgrind.out";
    std::vector<std::string> words = {"valgrind", "--tool=callgrind", "-q",
                                      "--callgrind-out-file=" + out};
    if (toggle)
        words.push_back(std::string("--toggle-collect=") + toggle);
    // The program follows all valgrind options, because valgrind hands everything after the
    // program name to that program.
    words.insert(words.end(), program.begin(), program.end());
    // These pointers refer into the strings of words, so words must stay unchanged until the
    // spawn.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // Only the child's standard output is discarded; its error messages still appear.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "valgrind", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        fprintf(stderr, "%s: valgrind not found\n", label);
        rmdir(dir.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    long long total = -1;
    std::ifstream in(out);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0)
            total = atoll(l.c_str() + l.find(':') + 1);
    unlink(out.c_str());
    rmdir(dir.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || total < 0) {
        fprintf(stderr, "%s: callgrind run failed\n", label);
        return 1;
    }
    // Integer division: a total of 5000999 over 1000 prints 5000. A per of zero or less prints the
    // whole total.
    printf("%s: %lld instructions\n", label, total / (per > 0 ? per : 1));
    fflush(stdout);
    return 0;
}
