/*
 * Runs a program under valgrind's callgrind tool and reduces its output file to an instruction
 * total and a call count. The counting helpers fill a BENCH_CallgrindRun and pass it to
 * BENCH_Callgrind, which spawns the child, waits for it, has read_counts parse the file and then
 * deletes it. Result lines are printed only after a successful run; failures come back as false, 1
 * or an empty string.
 */
#include "callgrind_count.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>

extern char **environ;

std::string BENCH_MakeTempDir(const char *prefix)
{
    const char *base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the directory does not land in the root.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return "";
    return std::string(buf.data());
}

std::string BENCH_SelfPath()
{
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (len <= 0) {
        perror("readlink");
        return "";
    }
    // readlink adds no terminator, so the length must be given.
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
    BENCH_CallgrindRun run;
    // With no toggle the list stays empty and callgrind counts the whole run.
    if (toggle)
        run.toggles.push_back(toggle);
    run.argv = program;
    run.dir = cwd;
    long long total, calls;
    if (!BENCH_Callgrind(label, run, &total, &calls)) {
        fprintf(stderr, "%s: callgrind run failed\n", label);
        return 1;
    }
    // Integer division drops the remainder: 2999 instructions over 1000 print as 2. A per of zero
    // or less divides by 1.
    printf("%s: %lld instructions\n", label, total / (per > 0 ? per : 1));
    fflush(stdout);
    return 0;
}

// The total and the counted calls of a callgrind output file. A "fn=" line
// names the function whose costs and calls follow, a "cfn=" line the callee
// of the next "calls=" line; names are given once, then referred to by id.
static bool read_counts(const std::string &path, const BENCH_CallgrindRun &run, long long *total,
                        long long *calls)
{
    std::ifstream in(path);
    std::string l;
    std::map<std::string, std::string> names;
    bool in_callee = false, into_callee = false;
    *total = -1;
    *calls = 0;
    while (std::getline(in, l)) {
        if (l.rfind("summary:", 0) == 0 || l.rfind("totals:", 0) == 0)
            *total = atoll(l.c_str() + l.find(':') + 1);
        bool call = l.rfind("cfn=", 0) == 0;
        if (call || l.rfind("fn=", 0) == 0) {
            std::string ref = l.substr(call ? 4 : 3);
            std::string id = ref.substr(0, ref.find(' '));
            // "fn=(7) vuze_cb" stores vuze_cb under "(7)"; a later "cfn=(7)" has no space and
            // finds it there. Definitions can come on either kind of line, so both must be stored
            // even when nothing is counted.
            if (ref.find(' ') != std::string::npos)
                names[id] = ref.substr(ref.find(' ') + 1);
            bool callee = run.callee && names[id].rfind(run.callee, 0) == 0;
            // Only "fn=" changes the function being described; a "cfn=" line leaves it in force
            // for the calls that follow.
            if (!call)
                in_callee = callee;
            into_callee = call && callee && !(run.outside_only && in_callee);
        } else if (into_callee && l.rfind("calls=", 0) == 0) {
            *calls += atoll(l.c_str() + 6);
            // Each "cfn=" covers one "calls=" line, so the mark is used up here.
            into_callee = false;
        }
    }
    // The total is still -1 when the file could not be opened or held no total line.
    return *total >= 0;
}

bool BENCH_Callgrind(const char *who, const BENCH_CallgrindRun &run, long long *total,
                     long long *calls)
{
    std::string dir = BENCH_MakeTempDir("callgrind.");
    if (dir.empty()) {
        perror("mkdtemp");
        return false;
    }
    std::string out = dir + "/callgrind.out";
    std::vector<std::string> words = {"valgrind", "--tool=callgrind", "-q",
                                      "--callgrind-out-file=" + out};
    for (const std::string &t : run.toggles)
        words.push_back("--toggle-collect=" + t);
    words.insert(words.end(), run.argv.begin(), run.argv.end());
    std::vector<char *> argv;
    // These pointers refer into words, which must not grow or change until the spawn is done.
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory changes in the child only; this process stays where it is.
    if (!run.dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, run.dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "valgrind", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        fprintf(stderr, "%s: valgrind not found\n", who);
        rmdir(dir.c_str());
        return false;
    }
    int status = 0;
    // The output file is complete only once the child has exited.
    waitpid(pid, &status, 0);
    bool ok = read_counts(out, run, total, calls);
    unlink(out.c_str());
    rmdir(dir.c_str());
    // A readable total is not enough: the child must also have exited normally with status 0.
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool BENCH_CallgrindCase(const char *who, int k, long packets, const std::vector<std::string> &toggles,
                         long long *total)
{
    std::string self = BENCH_SelfPath();
    if (self.empty())
        return false;
    BENCH_CallgrindRun run;
    run.toggles = toggles;
    // The child gets --packets rather than --callgrind, so it does the work itself instead of
    // starting another callgrind run.
    run.argv = {self, "--case=" + std::to_string(k), "--packets=" + std::to_string(packets)};
    // Needed by the call but unused: callee is null here, so it stays 0.
    long long calls;
    if (!BENCH_Callgrind(who, run, total, &calls)) {
        fprintf(stderr, "%s: callgrind run failed\n", who);
        return false;
    }
    return true;
}

int BENCH_CallgrindCaseCount(const char *who, const char *label, int k, long packets,
                             const std::vector<std::string> &toggles)
{
    long long total;
    if (!BENCH_CallgrindCase(who, k, packets, toggles, &total))
        return 1;
    printf("%s: %lld instructions\n", label, total / (packets > 0 ? packets : 1));
    return 0;
}
