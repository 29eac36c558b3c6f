// The real handset window under Xvfb: it shows the LCD, a key changes a
// read-out, and closing the window offers the save-and-exit dialog.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_run.h"
#include "x11_window.h"


namespace {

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

class Window_ : public X11ProgramTest {
protected:
    Window Start(bool with_data) { return StartProgramWindow(with_data); }
    // Asks the window to close, as a window manager does; returns the dialog (0: none).
    Window Close(Window win)
    {
        X11_AskToClose(dpy, win);
        Window dialog = 0;
        wait_for([&] {
            for (Window w : X11_WindowsOf(dpy, pid))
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
};

TEST_F(Window_, ShowsTheLcdReactsToAKeyAndOffersTheCloseDialog)
{
    Window win = Start(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(dpy, win, &attr));
    EXPECT_GE(attr.width, 576);   // wider where the read-outs' font needs it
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

// The read-out boxes: white insides found on the window's image, each row of
// its text inside them with a blank column to spare on either side. At the
// start many show "-100.00%", the widest text they ever show.
struct Box {
    int left, right, top, bottom;   // the white inside, inclusive
};

std::vector<Box> white_boxes(const std::vector<unsigned long> &px, int width, int height)
{
    auto white = [&](int x, int y) { return px[(size_t)y * width + x] == 0xFFFFFF; };
    std::vector<Box> boxes;
    for (int y = 1; y < height; y++) {
        for (int x = 0; x < width;) {
            if (!white(x, y) || white(x, y - 1)) {
                x++;
                continue;
            }
            int r = x;
            while (r + 1 < width && white(r + 1, y) && !white(r + 1, y - 1))
                r++;
            if (r - x >= 30) {   // a box's top inside row
                int b = y;
                while (b + 1 < height && white(x, b + 1) && white(r, b + 1))
                    b++;
                boxes.push_back({x, r, y, b});
            }
            x = r + 1;
        }
    }
    return boxes;
}

TEST_F(Window_, ReadOutsNeverCutTheirText)
{
    Window win = Start(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    XWindowAttributes attr;
    ASSERT_TRUE(XGetWindowAttributes(dpy, win, &attr));
    std::vector<unsigned long> px;
    std::vector<Box> boxes;
    ASSERT_TRUE(wait_for([&] {
        px = grab(dpy, win, 0, 0, attr.width, attr.height);
        boxes = white_boxes(px, attr.width, attr.height);
        return boxes.size() == 26;
    }, 10)) << boxes.size() << " boxes";
    usleep(500000);   // the first values are in
    px = grab(dpy, win, 0, 0, attr.width, attr.height);
    int widest = 0;
    for (const Box &b : boxes) {
        int first = attr.width, last = -1;
        for (int y = b.top; y <= b.bottom; y++)
            for (int x = b.left; x <= b.right; x++)
                if ((px[(size_t)y * attr.width + x] & 0xFF) < 0x80) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, 0) << "an empty read-out at " << b.left << "," << b.top;
        EXPECT_GT(first, b.left) << "text cut on the left at " << b.left << "," << b.top;
        EXPECT_LT(last, b.right - 1) << "text cut on the right at " << b.left << "," << b.top;
        widest = std::max(widest, last - first);
    }
    EXPECT_GT(widest, 30) << "no long text was shown";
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
