/*
 * Starts programs as child processes in temporary directories, collects their output and compares
 * the screens they save with stored golden images. The main path is RunHeadless: it has the
 * directory made, lets the prepare hook edit it, writes the script there and hands over to
 * RunProgram, which forks and drains both pipes until they close or the deadline passes. The
 * result shares ownership of the directory, so the screens in it stay readable for the comparison
 * afterwards. StartProgram and WaitProgram split the same job for a background program, whose
 * output goes to a file instead of pipes.
 */
#include "headless_run.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

#ifndef TEST_PROGRAM
#define TEST_PROGRAM "emu_rara7z"
#endif
#ifndef TEST_DATA_DIR
#define TEST_DATA_DIR ""
#endif
#ifndef TEST_SOURCE_DIR
#define TEST_SOURCE_DIR "."
#endif

TempDir::TempDir(const char *prefix)
{
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy. If it
    // fails, path stays empty, which is what callers test for.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()))
        path = buf.data();
}

TempDir::~TempDir()
{
    if (!path.empty() && !getenv("KEEP_TEST_DIRS")) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
}

std::string TestDataDir()
{
    std::string built = TEST_DATA_DIR;
    std::error_code ec;
    // A directory that exists but is empty counts as not built, and the fixture is used.
    if (!built.empty() && fs::is_directory(built, ec) && !fs::is_empty(built, ec))
        return built;
    return std::string(TEST_SOURCE_DIR) + "/support/fixture_data";
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

static double now_s()
{
    // The monotonic clock keeps deadlines right when the wall clock is changed during a run.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// In a forked child: enters dir and becomes the program argv[0]; exits 127
// when either fails.
[[noreturn]] static void exec_in(const std::string &dir, const std::vector<std::string> &argv)
{
    if (chdir(dir.c_str()) != 0)
        _exit(127);
    std::vector<char *> args;
    // The pointers refer into argv's own strings, which live until execv replaces the process; the
    // null entry ends the list for it.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // Since the directory was changed first, a relative argv[0] is resolved from dir; execv does
    // not search PATH.
    execv(args[0], args.data());
    // _exit, unlike exit, does not flush the stdio buffers inherited from the test process, so
    // pending test output is not printed twice.
    _exit(127);
}

// Reads both pipes in a single poll loop: draining one to its end first could block the child on
// the other once that pipe is full. When a pipe or the fork fails, the result keeps its status of
// -1.
HeadlessRun RunProgram(const std::vector<std::string> &argv, const std::string &dir, int timeout_s)
{
    HeadlessRun r;
    r.dir = dir;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        return r;
    pid_t pid = fork();
    if (pid < 0)
        return r;
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        exec_in(dir, argv);
    }
    // The parent has to drop its write ends, because read reports end of file only when no process
    // holds one open.
    close(out_pipe[1]);
    close(err_pipe[1]);
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    double deadline = now_s() + timeout_s;
    while (open_fds > 0) {
        // Recomputed on each pass, so output arriving steadily does not extend the limit. A poll
        // that times out leaves revents at 0, and the next pass finds no time left and kills the
        // child.
        int left_ms = (int)((deadline - now_s()) * 1000);
        if (left_ms <= 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, left_ms) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; i++) {
            // A hang-up also leads to read: it may still deliver buffered bytes, and returns 0
            // once they are used up.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof(buf));
            if (n > 0) {
                sinks[i]->append(buf, (size_t)n);
            } else {
                close(fds[i].fd);
                // poll ignores entries with a negative descriptor, so the other pipe can go on
                // alone in the same array.
                fds[i].fd = -1;
                open_fds--;
            }
        }
    }
    // Descriptors are still open here only when the loop was left early, by the timeout or a poll
    // error.
    for (struct pollfd &p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    // Reaps the child and supplies its status. A child killed at the deadline gets 128 + 9 = 137,
    // as SIGKILL is signal 9.
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.status = 128 + WTERMSIG(status);
    return r;
}

// The parent gets the child's pid, or -1 when the fork fails. The child opens out_path before
// exec_in changes directory, so a relative out_path is taken from the caller's directory, not from
// dir.
int StartProgram(const std::vector<std::string> &argv, const std::string &dir,
                 const std::string &out_path)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        _exit(127);
    // Both streams share one open file and its offset, so they append after each other instead of
    // overwriting.
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    exec_in(dir, argv);
}

int WaitProgram(int pid, double timeout_s)
{
    double deadline = now_s() + timeout_s;
    int status = 0;
    for (;;) {
        // WNOHANG makes this return 0 while the child is still running, which leads to the 20 ms
        // sleep and another try.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        if (now_s() > deadline) {
            // The second waitpid blocks until the killed child is gone, so no zombie is left
            // behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(20000);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Never returns a null pointer: when the directory cannot be made, a test failure is recorded and
// path is empty, so callers check path.
std::shared_ptr<TempDir> MakeHandsetDir(bool with_data)
{
    auto tmp = std::make_shared<TempDir>("ostrevane-e2e-");
    if (tmp->path.empty()) {
        ADD_FAILURE() << "cannot make a temporary directory";
        return tmp;
    }
    if (with_data) {
        std::error_code ec;
        // Only the parent is created here; the recursive copy makes rara7z itself and would fail
        // without that parent.
        fs::create_directories(tmp->path + "/filesystem", ec);
        fs::copy(TestDataDir(), tmp->path + "/filesystem/rara7z", fs::copy_options::recursive, ec);
        if (ec)
            ADD_FAILURE() << "cannot copy the data directory: " << ec.message();
    }
    return tmp;
}

HeadlessRun RunHeadless(const std::string &script, const HeadlessOptions &opt)
{
    auto tmp = MakeHandsetDir(opt.with_data);
    if (tmp->path.empty())
        return HeadlessRun();
    if (opt.prepare)
        opt.prepare(tmp->path);
    // Written after prepare has run, so a script.txt made by the hook would be replaced.
    WriteFile(tmp->path + "/script.txt", script);
    HeadlessRun r = RunProgram({TEST_PROGRAM, "--headless", "script.txt"}, tmp->path, opt.timeout_s);
    // Without this reference the directory would be removed on return, and r.dir would name a path
    // that no longer exists.
    r.keep = tmp;
    // EXPECT is needed because ASSERT can only be used in functions returning void; the caller
    // still gets the output collected so far.
    EXPECT_FALSE(r.timed_out) << "the headless handset did not finish; output:\n" << r.out;
    return r;
}

// ------------------------------------------------------------ screens
static bool read_token(FILE *fh, std::string *tok)
{
    tok->clear();
    int c;
    while ((c = fgetc(fh)) != EOF) {
        if (c == '#') {
            while ((c = fgetc(fh)) != EOF && c != '\n') {
            }
            continue;
        }
        // The whitespace that ends a token is consumed with it. After the height exactly one
        // separator byte is gone, so P4 pixel data begins at the next fgetc.
        if (isspace(c)) {
            if (!tok->empty())
                return true;
            continue;
        }
        tok->push_back((char)c);
    }
    // A token cut off by the end of the file still counts.
    return !tok->empty();
}

// On failure pbm may already hold the size or part of the pixels, so use it only after true.
bool ReadPbm(const std::string &path, Pbm *pbm)
{
    FILE *fh = fopen(path.c_str(), "rb");
    if (!fh)
        return false;
    std::string magic, w, h;
    bool ok = read_token(fh, &magic) && read_token(fh, &w) && read_token(fh, &h) &&
              (magic == "P1" || magic == "P4");
    if (ok) {
        pbm->width = atoi(w.c_str());
        pbm->height = atoi(h.c_str());
        // atoi gives 0 for text that is no number, which is rejected here. The upper limit keeps
        // the buffer at 4096 * 4096 bytes, 16 MiB, at most.
        ok = pbm->width > 0 && pbm->height > 0 && pbm->width <= 4096 && pbm->height <= 4096;
    }
    if (ok) {
        pbm->px.assign((size_t)pbm->width * pbm->height, 0);
        if (magic == "P4") {
            // P4 rows are padded to whole bytes: 128 pixels take 16 bytes, 10 pixels take 2.
            int stride = (pbm->width + 7) / 8;
            for (int y = 0; ok && y < pbm->height; y++) {
                for (int bx = 0; bx < stride; bx++) {
                    int c = fgetc(fh);
                    if (c == EOF) {
                        ok = false;
                        break;
                    }
                    // The highest bit is the leftmost pixel. With a width of 10, the second byte
                    // supplies only bits 7 and 6, and its padding is ignored.
                    for (int b = 0; b < 8 && bx * 8 + b < pbm->width; b++)
                        pbm->px[(size_t)y * pbm->width + bx * 8 + b] = (c >> (7 - b)) & 1;
                }
            }
        } else {
            for (size_t i = 0; ok && i < pbm->px.size(); i++) {
                int c;
                // P1 digits may stand together or be separated by whitespace; both read the same.
                do {
                    c = fgetc(fh);
                } while (c != EOF && isspace(c));
                ok = c == '0' || c == '1';
                pbm->px[i] = c == '1';
            }
        }
    }
    fclose(fh);
    return ok;
}

bool WritePbm(const std::string &path, const Pbm &pbm)
{
    FILE *fh = fopen(path.c_str(), "wb");
    if (!fh)
        return false;
    fprintf(fh, "P4\n%d %d\n", pbm.width, pbm.height);
    for (int y = 0; y < pbm.height; y++)
        for (int bx = 0; bx < (pbm.width + 7) / 8; bx++) {
            // Padding bits stay 0. A byte in which only the leftmost pixel is set becomes 0x80.
            int c = 0;
            for (int b = 0; b < 8 && bx * 8 + b < pbm.width; b++)
                c |= pbm.at(bx * 8 + b, y) << (7 - b);
            fputc(c, fh);
        }
    // fclose flushes the buffered data, so its result also tells of a write that fails at that
    // point.
    return fclose(fh) == 0;
}

bool WritePngOfPbm(const std::string &path, const Pbm &pbm, int scale)
{
    FILE *fh = fopen(path.c_str(), "wb");
    if (!fh)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row((size_t)pbm.width * scale);
    // libpng reports errors by jumping back here with a nonzero value. The file, the structs and
    // row are all set up before this, so they are still there for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(fh);
        return false;
    }
    png_init_io(png, fh);
    png_set_IHDR(png, info, pbm.width * scale, pbm.height * scale, 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pbm.height * scale; y++) {
        // Integer division repeats each pixel scale times both ways: at scale 4, columns 4 to 7
        // all show pixel 1. Set pixels are black, clear ones light grey.
        for (int x = 0; x < pbm.width * scale; x++)
            row[x] = pbm.at(x / scale, y / scale) ? 0x00 : 0xAA;
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(fh) == 0;
}

// Draws '#' where both are set and '.' where both are clear. b is read at a's coordinates, so both
// images must have the same size; the caller asserts this first.
static std::string ascii_art(const Pbm &a, const Pbm &b)
{
    std::string s;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            int pa = a.at(x, y), pb = b.at(x, y);
            s += pa == pb ? (pa ? '#' : '.') : (pa ? '+' : '-');
        }
        s += '\n';
    }
    return s;
}

// A failed ASSERT leaves only this function; the calling test carries on unless it checks for the
// failure itself.
void ExpectScreenMatchesGolden(const std::string &actual_pbm, const std::string &golden_name)
{
    Pbm actual;
    ASSERT_TRUE(ReadPbm(actual_pbm, &actual)) << "no screen at " << actual_pbm;
    std::string golden_path = std::string(TEST_SOURCE_DIR) + "/golden/" + golden_name;
    const char *update = getenv("UPDATE_GOLDEN");
    // Only the exact value "1" switches to rewriting. That branch returns before any comparison,
    // so it works with no golden file present.
    if (update && strcmp(update, "1") == 0) {
        std::error_code ec;
        fs::create_directories(std::string(TEST_SOURCE_DIR) + "/golden", ec);
        ASSERT_TRUE(WritePbm(golden_path, actual)) << "cannot write " << golden_path;
        std::string png = actual_pbm + ".png";
        WritePngOfPbm(png, actual, 4);
        printf("golden %s rewritten; look at %s\n", golden_path.c_str(), png.c_str());
        return;
    }
    Pbm golden;
    ASSERT_TRUE(ReadPbm(golden_path, &golden))
        << "no golden screen " << golden_path << " (run with UPDATE_GOLDEN=1 to make it)";
    // The sizes must agree before the loop below, which indexes the golden pixels by the actual
    // image's count.
    ASSERT_EQ(actual.width, golden.width);
    ASSERT_EQ(actual.height, golden.height);
    size_t diff = 0;
    for (size_t i = 0; i < actual.px.size(); i++)
        diff += actual.px[i] != golden.px[i];
    EXPECT_EQ(diff, 0u) << "screen differs from " << golden_name << " in " << diff
                        << " pixels (+ set only here, - set only in the golden):\n"
                        << ascii_art(actual, golden);
}

void ExpectScreenMatchesGolden(const HeadlessRun &r, const std::string &shot, const std::string &golden_name)
{
    ExpectScreenMatchesGolden(r.dir + "/" + shot, golden_name);
}

HeadlessOptions WithFiles(std::vector<std::pair<std::string, std::string>> files)
{
    HeadlessOptions opt;
    // files is captured by value because the lambda is run after this function has returned.
    // Entries are written in order, so the later of two with the same path wins; their directories
    // must already exist.
    opt.prepare = [files](const std::string &dir) {
        for (const auto &f : files)
            WriteFile(dir + "/filesystem/rara7z/" + f.first, f.second);
    };
    return opt;
}
