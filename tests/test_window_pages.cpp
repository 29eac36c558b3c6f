// The real handset window under Xvfb: after the splash it shows the main page,
// and the keys lead through the menus and back in the LCD image.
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

// A key held as a finger would (the buttons are scanned every 5 ms), after
// focusing the window.
bool press_key(Window win, const char *key, double hold_s)
{
    std::string w = std::to_string(win);
    std::string cmd = "xdotool windowfocus " + w + " && xdotool mousemove --window " + w +
                      " 100 100 && xdotool keydown " + key + " && sleep " +
                      std::to_string(hold_s) + " && xdotool keyup " + key;
    return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

Pbm golden(const char *name)
{
    Pbm p;
    EXPECT_TRUE(ReadPbm(std::string(TEST_SOURCE_DIR) + "/golden/" + name, &p)) << name;
    return p;
}

// After the splash the main page of model1; then a journey through the
// menus, each step judged by the LCD image against the headless goldens.
TEST_F(WindowPages, MainPageThenTheMenusFollowTheKeys)
{
    Window win = 0;
    ASSERT_TRUE(wait_for([&] {
        std::vector<Window> w = windows_of(dpy, pid);
        if (!w.empty())
            win = w[0];
        return win != 0;
    }, 20)) << ReadFile(out);

    Pbm lcd;
    // The splash lasts 3.5 s, then the main page of model1.
    Pbm main_page = golden("pages_main.pbm");
    ASSERT_TRUE(wait_for([&] { return grab_lcd(dpy, win, &lcd) && same(lcd, main_page); }, 30))
        << "the main page is not shown\n" << ReadFile(out);

    struct Step {
        const char *key;
        double hold_s;
        const char *shows;
    };
    const Step journey[] = {
        {"Return", 0.2, "pages_menu_main.pbm"},
        {"Return", 0.2, "pages_menu_model_advanced.pbm"},
        {"Escape", 0.2, "pages_menu_main.pbm"},        // back, still on "Model menu"
        {"Down", 0.2, nullptr},
        {"Down", 0.2, "pages_menu_main_usb.pbm"},
        {"Up", 0.2, nullptr},
        {"Return", 0.2, "pages_menu_tx.pbm"},
        {"Escape", 1.2, "pages_main.pbm"},             // a long Exit: the main page
    };
    for (const Step &s : journey) {
        ASSERT_TRUE(press_key(win, s.key, s.hold_s)) << s.key;
        if (!s.shows)
            continue;
        Pbm want = golden(s.shows);
        EXPECT_TRUE(wait_for([&] { return grab_lcd(dpy, win, &lcd) && same(lcd, want); }, 10))
            << "after " << s.key << " the LCD does not show " << s.shows;
    }
}

}  // namespace
