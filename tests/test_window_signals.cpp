// The real window under Xvfb ends the way a power-off does when it is told
// to stop: a signal or a lost display saves the trim just made; its title
// names the program and the handset.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "headless_run.h"
#include "x11_window.h"

namespace {

const char TRIM2_SAVED[] = "[trim2]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=10\nvalue=";

// The LCD as the window shows it, one byte per pixel (1 set); empty when the
// image cannot be read.
std::vector<uint8_t> lcd_of(Display *dpy, Window win)
{
    std::vector<uint8_t> px;
    XImage *img = XGetImage(dpy, win, 0, 56, 256, 128, AllPlanes, ZPixmap);
    if (!img)
        return px;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            px.push_back((XGetPixel(img, x * 2, y * 2) & 0xFFFFFF) == 0);
    XDestroyImage(img);
    return px;
}

// Focuses the window and holds Shift+Q (TRIMLV+) as a finger would.
bool press_trim(const std::string &display, Window win)
{
    std::string env = display.empty() ? "" : "DISPLAY=" + display + " ";
    std::string w = std::to_string(win);
    std::string cmd = env + "xdotool windowfocus " + w + " && " + env + "xdotool mousemove --window " +
                      w + " 100 100 && " + env + "xdotool keydown shift+q && sleep 0.3 && " + env +
                      "xdotool keyup shift+q";
    return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Given the main page of model1 shown, when TRIMLV+ is pressed, then its trim
// bar moves on the screen.
bool trim_shown(Display *dpy, Window win, const std::string &display)
{
    Pbm main_page;
    if (!ReadPbm(std::string(TEST_SOURCE_DIR) + "/golden/pages_main.pbm", &main_page))
        return false;
    if (!X11_WaitFor([&] { return lcd_of(dpy, win) == main_page.px; }, 30))
        return false;
    if (!press_trim(display, win))
        return false;
    return X11_WaitFor([&] {
        std::vector<uint8_t> now = lcd_of(dpy, win);
        return !now.empty() && now != main_page.px;
    }, 10);
}

std::string saved_model(const std::string &start_dir)
{
    return ReadFile(start_dir + "/filesystem/rara7z/models/model1.ini");
}

class WindowStop : public X11ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_F(WindowStop, TitleNamesTheProgramAndTheHandset)
{
    Window win = StartProgramWindow(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(dpy, win, &name) && name);
    EXPECT_STREQ(name, "Ostrevane - RARA-7z");
    XFree(name);
}

TEST_P(WindowStop, SignalSavesTheTrimAndExitsLikeThePowerSwitch)
{
    Window win = StartProgramWindow(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    ASSERT_TRUE(trim_shown(dpy, win, "")) << ReadFile(out);
    ASSERT_EQ(kill(pid, GetParam()), 0);
    EXPECT_EQ(WaitProgram(pid, 10), 0) << ReadFile(out);
    pid = -1;
    EXPECT_NE(saved_model(dir->path).find(std::string(TRIM2_SAVED) + "1,0,0\n"), std::string::npos)
        << saved_model(dir->path);
    std::string said = "SIG" + std::string(sigabbrev_np(GetParam())) +
                       ": switching off as the power switch does\n";
    EXPECT_NE(ReadFile(out).find(said), std::string::npos) << ReadFile(out);
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowStop, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// The close dialog runs its own event loop: a signal while it asks is taken
// as "Save && Exit".
TEST_F(WindowStop, SignalWhileTheCloseDialogAsksSavesAndExits)
{
    Window win = StartProgramWindow(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    ASSERT_TRUE(trim_shown(dpy, win, "")) << ReadFile(out);
    X11_AskToClose(dpy, win);
    ASSERT_TRUE(wait_for([&] { return X11_WindowsOf(dpy, pid).size() == 2; }, 10))
        << "no dialog after closing";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(WaitProgram(pid, 10), 0) << ReadFile(out);
    pid = -1;
    EXPECT_NE(saved_model(dir->path).find(std::string(TRIM2_SAVED) + "1,0,0\n"), std::string::npos)
        << saved_model(dir->path);
}

// An X server of the test's own, so that it can be stopped under the window.
struct OwnXServer {
    int pid = -1;
    std::string display;   // ":N"
    OwnXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1024x768x24", (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {0};
        ssize_t n = 0;
        for (size_t got = 0; got < sizeof(buf) - 1; got += (size_t)n) {
            n = read(fds[0], buf + got, sizeof(buf) - 1 - got);
            if (n <= 0 || strchr(buf, '\n'))
                break;
        }
        close(fds[0]);
        if (strchr(buf, '\n'))
            display = ":" + std::string(buf, strcspn(buf, "\n"));
    }
    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~OwnXServer() { Stop(); }
};

TEST(WindowDisplay, LostDisplaySavesTheTrimAndExits)
{
    OwnXServer x;
    if (x.display.empty())
        GTEST_SKIP() << "no Xvfb to start";
    Display *dpy = XOpenDisplay(x.display.c_str());
    ASSERT_NE(dpy, nullptr) << x.display;
    auto dir = MakeHandsetDir(true);
    std::string out = dir->path + "/out.txt";
    int pid = StartProgram({"/usr/bin/env", "DISPLAY=" + x.display, TEST_PROGRAM}, dir->path, out);
    Window win = X11_FirstWindowOf(dpy, pid, 20);
    bool shown = win && trim_shown(dpy, win, x.display);
    XCloseDisplay(dpy);   // before the server goes, or this process would end with it
    if (!shown) {
        WaitProgram(pid, 0);
        FAIL() << "no window, or the trim did not show\n" << ReadFile(out);
    }
    x.Stop();
    EXPECT_EQ(WaitProgram(pid, 10), 0) << ReadFile(out);
    EXPECT_NE(saved_model(dir->path).find(std::string(TRIM2_SAVED) + "1,0,0\n"), std::string::npos)
        << saved_model(dir->path);
    EXPECT_NE(ReadFile(out).find("Window: X I/O error: saving what changed and switching off\n"),
              std::string::npos) << ReadFile(out);
}

}  // namespace
