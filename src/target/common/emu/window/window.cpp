// The handset window (FLTK): the magnified LCD, the read-outs of the inputs
// and channels, the keyboard, the screenshot key, the close dialog, and the
// stop signals and a lost display, which end it as a power-off does; the
// buzzer and gamepads through SDL2. The handset state itself lives in
// gui_state; these classes only forward events and draw.
#include "target/common/emu/window/window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <errno.h>
#include <math.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "main_loop.h"
#include "mixer.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/platform.h"
#include "target/common/emu/power.h"
#include "target/common/emu/window/gamepad.h"
#include "target/common/emu/window/screenshot.h"
#include "target/common/emu/window/tone.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/emu_rara7z/lcd_target.h"

#define WINDOW_W 576
#define WINDOW_H 240
#define IMAGE_W (LCD_WIDTH_PX * GUI_SCALE)
#define IMAGE_H (LCD_HEIGHT_PX * GUI_SCALE)
#define READOUT_H 15
#define READOUT_TEXT 10
#define READOUT_FORMAT "%6.2f%%"
#define READOUT_WIDEST "-888.88%"   // digits are all as wide in the read-out font
#define READOUT_PAD 8               // the text's inset in its box, with room to spare
#define LABEL_GAP 6
#define WINDOW_TITLE "Ostrevane - RARA-7z"

class mywin : public Fl_Window {
public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    int handle(int event) override;
    int get_button(int key);
};

class image_box : public Fl_Box {
public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override;
};

static mywin *main_window;
static image_box *image;
// Top edge of the image inside the window; mouse positions are shifted by it to become image
// coordinates.
static int image_ypos;
// FLTK keeps a pointer to a label, not a copy, so the label texts need storage that lasts as long
// as the widgets.
static char raw_labels[GUI_NUM_RAW][INPUT_NAME_LEN];
static char final_labels[GUI_NUM_FINAL][8];

// ------------------------------------------------------------ drawing
static void pixel_mult(uint8_t *dest, const uint8_t *src, int x, int y, int scale_x, int scale_y,
                       int bytes_per_pixel)
{
    for (int row = 0; row < y; row++) {
        // s stays at the start of one source row while that row is written scale_y times; dest
        // just runs on, so it needs x * scale_x * y * scale_y * bytes_per_pixel bytes. At scale 2,
        // a row of pixels A B is written as A A B B, twice.
        const uint8_t *s = src + row * x * bytes_per_pixel;
        for (int sy = 0; sy < scale_y; sy++) {
            for (int col = 0; col < x; col++)
                for (int sx = 0; sx < scale_x; sx++) {
                    memcpy(dest, s + col * bytes_per_pixel, (size_t)bytes_per_pixel);
                    dest += bytes_per_pixel;
                }
        }
    }
}

void image_box::draw()
{
    pixel_mult(gui.scaled_img, gui.image, LCD_WIDTH_PX, LCD_HEIGHT_PX, GUI_SCALE, GUI_SCALE, 3);
    fl_draw_image(gui.scaled_img, x(), y(), w(), h(), 3);
}

// ------------------------------------------------------------ events
int mywin::get_button(int key)
{
    return GUI_GetButton(key, Fl::event_text(), (Fl::event_state() & FL_SHIFT) != 0);
}

int mywin::handle(int event)
{
    int shift = (Fl::event_state() & FL_SHIFT) != 0;
    switch (event) {
    case FL_PUSH:
    case FL_DRAG:
        GUI_Mouse(1, Fl::event_x(), Fl::event_y() - image_ypos);
        return 1;
    case FL_RELEASE:
        GUI_Mouse(0, 0, 0);
        return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
        return 1;
    case FL_KEYDOWN:
        if (Fl::event_key() == FL_F + 12) {
            SCREENSHOT_Take();
            return 1;
        }
        redraw();
        GUI_KeyDown(Fl::event_key(), Fl::event_text(), shift);
        return 1;
    case FL_KEYUP:
        GUI_KeyUp(Fl::event_key(), Fl::event_text(), shift);
        return 1;
    }
    return Fl_Window::handle(event);
}

// Read-outs show percent of full scale, formatted from a double. The check
// callback runs after every tick's wake-up, so a value is only formatted again
// when it changed.
static void set_readout(Fl_Output *out, int32_t *shown, int32_t value)
{
    // The remembered values start at 0, so the check for an empty text makes a first value of 0
    // appear too.
    if (*shown == value && out->value()[0])
        return;
    *shown = value;
    char text[16];
    // 10000 is full scale: 5000 shows as 50.00%. Even the int32_t minimum gives only 13
    // characters, which fits text.
    snprintf(text, sizeof(text), READOUT_FORMAT, value * 100.0 / 10000.0);
    if (strcmp(out->value(), text) != 0)
        out->value(text);
}

static void update_channels(void *param)
{
    (void)param;
    // The read-outs are created in index order with this one at the end, so nothing is touched
    // until it exists.
    if (!gui.final[GUI_NUM_FINAL - 1])
        return;
    static int32_t shown_raw[GUI_NUM_RAW], shown_final[GUI_NUM_FINAL];
    for (int i = 0; i < GUI_NUM_RAW; i++)
        set_readout(gui.raw[i], &shown_raw[i], CHAN_ReadInput(i + 1));
    for (int i = 0; i < GUI_NUM_FINAL; i++)
        set_readout(gui.final[i], &shown_final[i], Channels[i]);
}

// Settings are saved only once they were loaded (never in USB mode), and
// the tick is stopped first so nothing changes them while they are written.
static void save_settings(void)
{
    CLOCK_Stop();
    if (MAIN_settings_loaded) {
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
}

static uint8_t dialog_open;

static void close_window(Fl_Widget *widget, void *param)
{
    (void)widget;
    (void)param;
    char save_label[32];
    snprintf(save_label, sizeof(save_label), "%s && %s\n", "Save", "Exit");
    dialog_open = 1;
    int choice = fl_choice(" ", save_label, "Exit", nullptr);
    if (choice == 0)
        save_settings();
    exit(0);
}

// ------------------------------------------------------------ stop requests
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) work the
// power switch: the handler only notes the signal, and the main loop's next
// poll turns it into the power-off request, whose path saves what changed
// and ends the program.
static volatile sig_atomic_t stop_signal;

static void stop_handler(int sig)
{
    stop_signal = sig;
}

static const struct {
    int sig;
    const char *name;
} stop_signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

static void install_stop_handlers(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = stop_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const auto &s : stop_signals)
        sigaction(s.sig, &sa, nullptr);
}

// Main loop only.
static void take_stop_request(void)
{
    int sig = stop_signal;
    if (!sig || gui.powerdown)
        return;
    for (const auto &s : stop_signals)
        if (s.sig == sig)
            tfp_printf("%s: switching off as the power switch does\n", s.name);
    gui.powerdown = 1;
}

// The close dialog runs its own event loop, so the main loop cannot see a
// stop request then: it is taken as "Save && Exit".
static void stop_in_dialog(void *param)
{
    (void)param;
    if (!stop_signal || !dialog_open)
        return;
    save_settings();
    exit(0);
}

// The display connection was lost (the X server ended, the session closed):
// FLTK's fatal error, after which no window call may be made. What changed is
// saved, as the close dialog's "Save && Exit" does, and the program ends as
// after a power-off. Before start-up loaded anything (the display could not
// be opened) there is nothing to save, and the status tells the failure.
static void display_lost(const char *format, ...)
{
    static uint8_t once;
    va_list ap;
    va_start(ap, format);
    char text[256];
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    if (once++)
        _exit(1);   // failed again while saving: nothing more can be done
    if (!MAIN_settings_loaded) {
        tfp_printf("Window: %s\n", text);
        exit(1);
    }
    tfp_printf("Window: %s: saving what changed and switching off\n", text);
    save_settings();
    exit(0);
}

// Text widths depend on the fonts of the machine, so the boxes are measured
// to hold the widest read-out, and each column starts past the labels of its
// own. Where the measures allow it the window keeps its usual layout.
static int text_width(const char *text)
{
    return (int)ceil(fl_width(text));
}

static int label_width(char (*labels)[INPUT_NAME_LEN], int first, int count)
{
    int w = 0;
    for (int i = first; i < first + count; i++) {
        int lw = text_width(labels[i]);
        if (lw > w)
            w = lw;
    }
    return w + LABEL_GAP;
}

static int create_readouts(void)
{
    char name[INPUT_NAME_LEN];
    fl_font(FL_HELVETICA, READOUT_TEXT);
    int fit = text_width(READOUT_WIDEST) + Fl::box_dw(FL_DOWN_BOX) + READOUT_PAD;
    int raw_w = fit > 60 ? fit : 60;
    int final_w = fit > 50 ? fit : 50;
    for (int i = 0; i < GUI_NUM_RAW; i++) {
        if (i < NUM_STICK_INPUTS)
            snprintf(raw_labels[i], sizeof(raw_labels[i]), "%s", tx_stick_names[i]);
        else
            snprintf(raw_labels[i], sizeof(raw_labels[i]), "%s", INPUT_SourceName(name, i + 1));
    }
    int raw_col[2];
    raw_col[0] = IMAGE_W + label_width(raw_labels, 0, 7);
    if (raw_col[0] < IMAGE_W + 90)
        raw_col[0] = IMAGE_W + 90;
    raw_col[1] = raw_col[0] + raw_w + label_width(raw_labels, 7, 7);
    if (raw_col[1] < IMAGE_W + 230)
        raw_col[1] = IMAGE_W + 230;
    for (int i = 0; i < GUI_NUM_RAW; i++) {
        int row = 5 + 20 * (i % 7);
        gui.raw[i] = new Fl_Output(raw_col[i / 7], row, raw_w, READOUT_H, raw_labels[i]);
        gui.raw[i]->textsize(READOUT_TEXT);
        gui.raw[i]->labelsize(READOUT_TEXT);
    }
    int right = raw_col[1] + raw_w;

    static const int cols[3] = {IMAGE_W + 50, IMAGE_W + 150, IMAGE_W + 260};
    int final_label = text_width("Ch12") + LABEL_GAP;
    int col = IMAGE_W;
    for (int group = 0; group < 3; group++) {
        col += final_label;
        if (col < cols[group])
            col = cols[group];
        for (int i = 0; i < 4; i++) {
            int ch = group * 4 + i;
            snprintf(final_labels[ch], sizeof(final_labels[ch]), "Ch%d", ch + 1);
            gui.final[ch] = new Fl_Output(col, WINDOW_H - 5 - 80 + 20 * i, final_w, READOUT_H,
                                          final_labels[ch]);
            gui.final[ch]->textsize(READOUT_TEXT);
            gui.final[ch]->labelsize(READOUT_TEXT);
        }
        col += final_w;
    }
    return (col > right ? col : right) + 5;
}

static void window_lcd_init(void)
{
    Fl::visual(FL_RGB);
    main_window = new mywin(WINDOW_W, WINDOW_H > IMAGE_H ? WINDOW_H : IMAGE_H);
    image_ypos = (WINDOW_H - IMAGE_H) / 2;
    image = new image_box(0, image_ypos, IMAGE_W, IMAGE_H);
    int width = create_readouts();
    if (width > WINDOW_W)
        main_window->size(width, main_window->h());
    main_window->label(WINDOW_TITLE);
    main_window->end();
    main_window->show();
    main_window->callback(close_window);
    Fl::add_check(update_channels);
    Fl::add_check(stop_in_dialog);
    Fl::check();
    GAMEPAD_Init();
}

static void window_lcd_show(void)
{
    // redraw() merely marks the image as damaged; the check that follows does the painting.
    image->redraw();
    Fl::check();
}

// ------------------------------------------------------------ time
static uint32_t window_getms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock is not moved by changes to the system time. The result wraps after about
    // 49.7 days, so times have to be compared by their difference.
    return (uint32_t)ts.tv_sec * 1000u + (uint32_t)(ts.tv_nsec / 1000000);
}

static void _ALARMhandler(int sig)
{
    (void)sig;
    // The signal can arrive between a failing call and its errno test, so the interrupted code
    // must find errno unchanged.
    int saved = errno;
    ALARMhandler();
    errno = saved;
}

static void window_tick_start(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = _ALARMhandler;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes resume by themselves; nanosleep does not, which is why
    // window_usleep loops.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &sa, nullptr);
    struct itimerval it;
    it.it_value.tv_sec = 0;
    it.it_value.tv_usec = 100000;
    it.it_interval.tv_sec = 0;
    it.it_interval.tv_usec = 1000;
    setitimer(ITIMER_REAL, &it, nullptr);
}

static void window_tick_stop(void)
{
    struct itimerval it;
    memset(&it, 0, sizeof(it));
    // A zero it_value disarms the timer. Ignoring the signal afterwards also discards one that is
    // already pending, so no late tick runs.
    setitimer(ITIMER_REAL, &it, nullptr);
    signal(SIGALRM, SIG_IGN);
}

// The SDL side of the window, from the main loop only.
static void service_devices(void)
{
    GAMEPAD_Poll();
    TONE_Service();
}

static void window_sleep(void)
{
    Fl::wait(0.1);
    service_devices();
    take_stop_request();
}

// A busy wait: show what was drawn (the USB logo), wait for events or the tick.
static void window_wait_tick(void)
{
    LCD_ForceUpdate();
    Fl::wait(0.002);
    service_devices();
    take_stop_request();
}

static void window_poll(void)
{
    static uint32_t last_ms;
    uint32_t now = window_getms();
    take_stop_request();
    if (now == last_ms)   // drawing calls this often: once per millisecond is plenty
        return;
    last_ms = now;
    Fl::check();
    service_devices();
}

static void window_usleep(uint32_t usec)
{
    // The split keeps tv_nsec below one second, as nanosleep requires: 2500000 becomes 2 s and
    // 500000000 ns.
    struct timespec req = {(time_t)(usec / 1000000), (long)(usec % 1000000) * 1000};
    struct timespec rem;
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

// The entries are matched by position to the fields of EmuPlatform. Several share one signature,
// so swapping them would still compile.
static const struct EmuPlatform window_platform = {
    window_getms, window_tick_start, window_tick_stop, window_sleep, window_wait_tick,
    window_poll, window_lcd_init, window_lcd_show, window_usleep,
};

static const struct EmuBuzzer window_buzzer = {
    TONE_Init, TONE_SetFrequency, TONE_Start, TONE_Stop,
};

void WINDOW_Install(void)
{
    Fl::fatal = display_lost;
    install_stop_handlers();
    EMU_SetPlatform(&window_platform);
    SOUND_SetOutput(&window_buzzer);
    SCREENSHOT_Init();
}
