// The real handset window under Xvfb: after the splash it shows the main page,
// and the Return key opens the main menu in the LCD image.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "headless_run.h"
// After gtest: X11 defines macros (None, Bool) that gtest's own names share.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The LCD, magnified twice, at this place of the window.
const int LCD_X = 0, LCD_Y = 56, SCALE = 2;

double now_s()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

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

// The LCD image of the window as a 128 x 64 screen (1: the dark shade).
bool grab_lcd(Display *dpy, Window w, Pbm *pbm)
{
    XImage *img = XGetImage(dpy, w, LCD_X, LCD_Y, 128 * SCALE, 64 * SCALE, AllPlanes, ZPixmap);
    if (!img)
        return false;
    pbm->width = 128;
    pbm->height = 64;
    pbm->px.assign(128 * 64, 0);
    bool ok = true;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 128; x++) {
            unsigned long p = XGetPixel(img, x * SCALE, y * SCALE) & 0xFFFFFF;
            ok = ok && (p == 0x000000 || p == 0xAAAAAA);
            pbm->px[y * 128 + x] = p == 0x000000;
        }
    }
    XDestroyImage(img);
    return ok;
}

bool same(const Pbm &a, const Pbm &b)
{
    return a.width == b.width && a.height == b.height && a.px == b.px;
}

class WindowPages : public ::testing::Test {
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
        dir = MakeHandsetDir(true);
        out = dir->path + "/out.txt";
        pid = StartProgram({TEST_PROGRAM}, dir->path, out);
    }
    void TearDown() override
    {
        if (pid > 0)
            WaitProgram(pid, 0);   // kills it
        if (dpy)
            XCloseDisplay(dpy);
    }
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

TEST_F(WindowPages, ReturnOpensTheMainMenu)
{
    Pbm main_page, menu;
    ASSERT_TRUE(ReadPbm(std::string(TEST_SOURCE_DIR) + "/golden/pages_main.pbm", &main_page));
    ASSERT_TRUE(ReadPbm(std::string(TEST_SOURCE_DIR) + "/golden/pages_menu_main.pbm", &menu));
    Window win = 0;
    ASSERT_TRUE(wait_for([&] {
        std::vector<Window> w = windows_of(dpy, pid);
        if (!w.empty())
            win = w[0];
        return win != 0;
    }, 20)) << ReadFile(out);

    Pbm lcd;
    // The splash lasts 3.5 s, then the main page of model1.
    EXPECT_TRUE(wait_for([&] { return grab_lcd(dpy, win, &lcd) && same(lcd, main_page); }, 30))
        << "the main page is not shown\n" << ReadFile(out);
    // Focus, then Return held as a finger would: the buttons are scanned every 5 ms.
    std::string w = std::to_string(win);
    std::string cmd = "xdotool windowfocus " + w + " && xdotool mousemove --window " + w +
                      " 100 100 && xdotool keydown Return && sleep 0.2 && xdotool keyup Return";
    ASSERT_EQ(system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
    EXPECT_TRUE(wait_for([&] { return grab_lcd(dpy, win, &lcd) && same(lcd, menu); }, 10))
        << "the main menu did not appear";
}

}  // namespace
