// The real handset window under Xvfb: it shows the LCD, a key changes a
// read-out, and closing the window offers the save-and-exit dialog.
#include <gtest/gtest.h>   // before Xlib, whose None and Bool macros it would trip on
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless_run.h"


namespace {

double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Top-level windows of process pid that are mapped.
std::vector<Window> windows_of(Display *dpy, long pid)
{
    std::vector<Window> found;
    Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pid_atom == None)
        return found;
    Window root_ret, parent_ret, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent_ret, &children, &n))
        return found;
    for (unsigned i = 0; i < n; i++) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *prop = nullptr;
        if (XGetWindowProperty(dpy, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &prop) == Success && prop && items == 1) {
            XWindowAttributes attr;
            if (*(long *)prop == pid && XGetWindowAttributes(dpy, children[i], &attr) &&
                attr.map_state == IsViewable)
                found.push_back(children[i]);
        }
        if (prop)
            XFree(prop);
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<unsigned long> grab(Display *dpy, Window w, int x, int y, int width, int height)
{
    std::vector<unsigned long> px;
    XImage *img = XGetImage(dpy, w, x, y, width, height, AllPlanes, ZPixmap);
    if (!img)
        return px;
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++)
            px.push_back(XGetPixel(img, i, j) & 0xFFFFFF);
    XDestroyImage(img);
    return px;
}

void xdotool(const std::string &args)
{
    std::string cmd = "xdotool " + args + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
}

class Window_ : public ::testing::Test {
protected:
    Display *dpy = nullptr;
    int pid = -1;
    std::shared_ptr<TempDir> dir;
    std::string out;

    void SetUp() override
    {
        dpy = XOpenDisplay(nullptr);
        if (!dpy)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    // Starts the program and returns its window once it is mapped (0: none).
    Window Start(bool with_data)
    {
        dir = MakeHandsetDir(with_data);
        out = dir->path + "/out.txt";
        pid = StartProgram({TEST_PROGRAM}, dir->path, out);
        Window win = 0;
        wait_for([&] {
            std::vector<Window> w = windows_of(dpy, pid);
            if (!w.empty())
                win = w[0];
            return win != 0;
        }, 20);
        return win;
    }
    // Asks the window to close, as a window manager does; returns the dialog (0: none).
    Window Close(Window win)
    {
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = win;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, win, False, NoEventMask, &ev);
        XFlush(dpy);
        Window dialog = 0;
        wait_for([&] {
            for (Window w : windows_of(dpy, pid))
                if (w != win)
                    dialog = w;
            return dialog != 0;
        }, 10);
        return dialog;
    }
    // Answers the dialog with a key; the exit status of the program.
    int Answer(Window dialog, const char *key)
    {
        xdotool("windowfocus " + std::to_string(dialog));
        xdotool(std::string("key ") + key);
        int status = WaitProgram(pid, 10);
        pid = -1;
        return status;
    }
    void TearDown() override
    {
        if (pid > 0)
            WaitProgram(pid, 0);   // kills it if it still runs
        if (dpy)
            XCloseDisplay(dpy);
    }
    // Polls until pred holds or timeout_s passed.
    template <class F> bool wait_for(F pred, double timeout_s)
    {
        double end = now_s() + timeout_s;
        while (now_s() < end) {
            if (pred())
                return true;
            usleep(50000);
        }
        return pred();
    }
};

TEST_F(Window_, ShowsTheLcdReactsToAKeyAndOffersTheCloseDialog)
{
    Window win = Start(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(dpy, win, &attr));
    EXPECT_EQ(attr.width, 576);
    EXPECT_EQ(attr.height, 240);

    // The LCD, magnified to 256x128 at row 56: its two shades only.
    std::vector<unsigned long> lcd;
    ASSERT_TRUE(wait_for([&] {
        lcd = grab(dpy, win, 0, 56, 256, 128);
        size_t shades = 0;
        for (unsigned long p : lcd)
            shades += p == 0xAAAAAA || p == 0x000000;
        return !lcd.empty() && shades == lcd.size();
    }, 10)) << "the LCD image is not shown";

    // The throttle read-out (input 3, at 346, 45) changes on a key e.
    std::vector<unsigned long> before;
    ASSERT_TRUE(wait_for([&] {
        std::vector<unsigned long> a = grab(dpy, win, 346, 45, 60, 15);
        usleep(200000);
        before = grab(dpy, win, 346, 45, 60, 15);
        return !before.empty() && a == before;   // settled
    }, 10));
    // No window manager runs here: give the window the keyboard focus as one would.
    xdotool("windowfocus " + std::to_string(win));
    xdotool("mousemove --window " + std::to_string(win) + " 100 100");
    xdotool("key e");
    EXPECT_TRUE(wait_for([&] { return grab(dpy, win, 346, 45, 60, 15) != before; }, 10))
        << "the throttle read-out did not change";

    // Closing the window asks first; Return takes "Exit".
    Window dialog = Close(win);
    ASSERT_NE(dialog, 0u) << "no dialog after closing";
    EXPECT_EQ(Answer(dialog, "Return"), 0) << ReadFile(out);
}

// In USB mode nothing was loaded, and the working directory is not the data
// directory: "Save && Exit" (Escape) must not write any settings file.
TEST_F(Window_, ClosingInUsbModeNeverSaves)
{
    Window win = Start(false);
    ASSERT_NE(win, 0u) << ReadFile(out);
    ASSERT_TRUE(wait_for([&] { return ReadFile(out).find("Changing directory") != std::string::npos; },
                         10));
    Window dialog = Close(win);
    ASSERT_NE(dialog, 0u) << "no dialog after closing";
    EXPECT_EQ(Answer(dialog, "Escape"), 0) << ReadFile(out);
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(dir->path))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"out.txt"});
}

}  // namespace
