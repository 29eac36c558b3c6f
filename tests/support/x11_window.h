#pragma once
// Shared by the window suites: the real program under Xvfb, its mapped
// windows, and polling with a time-out. Header only, so that only the
// window suites link Xlib. Include after gtest: Xlib defines None and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "headless_run.h"

inline double X11_NowSeconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Polls until pred holds or timeout_s passed.
template <class F> bool X11_WaitFor(F pred, double timeout_s)
{
    double end = X11_NowSeconds() + timeout_s;
    while (X11_NowSeconds() < end) {
        if (pred())
            return true;
        usleep(50000);
    }
    return pred();
}

// Top-level windows of process pid that are mapped.
inline std::vector<Window> X11_WindowsOf(Display *dpy, long pid)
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

// The first mapped top-level window of process pid, waited for up to
// timeout_s; 0 when none showed.
inline Window X11_FirstWindowOf(Display *dpy, long pid, double timeout_s)
{
    Window win = 0;
    X11_WaitFor([&] {
        std::vector<Window> w = X11_WindowsOf(dpy, pid);
        win = w.empty() ? 0 : w[0];
        return win != 0;
    }, timeout_s);
    return win;
}

// Asks win to close, as a window manager does (WM_DELETE_WINDOW).
inline void X11_AskToClose(Display *dpy, Window win)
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
}

// A fixture that opens the display (skipping without one), starts the
// program in a fresh handset directory and stops it at the end.
class X11ProgramTest : public ::testing::Test {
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
    void TearDown() override
    {
        if (pid > 0)
            WaitProgram(pid, 0);   // kills it if it still runs
        if (dpy)
            XCloseDisplay(dpy);
    }
    // Starts the program and returns its window once it is mapped (0: none).
    Window StartProgramWindow(bool with_data)
    {
        dir = MakeHandsetDir(with_data);
        out = dir->path + "/out.txt";
        pid = StartProgram({TEST_PROGRAM}, dir->path, out);
        return X11_FirstWindowOf(dpy, pid, 20);
    }
    template <class F> bool wait_for(F pred, double timeout_s) { return X11_WaitFor(pred, timeout_s); }
};
