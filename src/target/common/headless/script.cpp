// The key script of the headless handset: read and checked whole before the
// firmware starts, then run line by line as the virtual clock reaches each.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/spi/bus.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/spi.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/common/headless/headless.h"

#define PRESS_DEFAULT_MS 100
#define PRESS_AFTER_MS 100
#define POWER_GRACE_MS 10000   // the power-off path may still run this long
#define SCRIPT_MAX_NUMBER 100000000UL
#define STATUS_WRITE_FAILED 3   // a screen or trace file could not be written

enum Op { OP_WAIT, OP_PRESS, OP_HOLD, OP_RELEASE, OP_KEY, OP_SCREEN_PBM, OP_SCREEN_PNG,
          OP_CHANNELS, OP_TRACE, OP_POWER };

struct Line {
    Op op;
    unsigned long n;     // ms, or a count
    int arg;             // button bit or key code
    std::string path;
};

static std::vector<Line> script;
static size_t next_line;
static uint8_t loaded;
static uint8_t running;      // re-entry guard
static uint32_t due_ms;
static int release_bit = -1; // a press waiting for its release
static uint8_t ending;       // script done, power-off path still running
static FILE *trace_fh;
static int trace_errno;      // a trace write failed (in the tick): the run ends
static std::string why;      // why the line being read makes no sense

// ------------------------------------------------------------ parsing
// A button by its name as the firmware prints it; its bit of the button mask.
static int parse_button(const std::string &s)
{
    for (unsigned b = BUT_NONE + 1; b < BUT_LAST; b++)
        if (strcasecmp(s.c_str(), INPUT_ButtonName(b)) == 0)
            return (int)b - 1;
    why = "'" + s + "' is not a button (";
    for (unsigned b = BUT_NONE + 1; b < BUT_LAST; b++)
        why += std::string(b > BUT_NONE + 1 ? ", " : "") + INPUT_ButtonName(b);
    why += ")";
    return -1;
}

static int read_number(const std::string &s, unsigned long *out)
{
    if (s.empty() || s.size() > 9)
        return 0;
    for (char c : s)
        if (!isdigit((unsigned char)c))
            return 0;
    *out = strtoul(s.c_str(), nullptr, 10);
    return *out <= SCRIPT_MAX_NUMBER;
}

static int parse_number(const std::string &s, unsigned long *out)
{
    if (read_number(s, out))
        return 1;
    why = "'" + s + "' is not a number from 0 to " + std::to_string(SCRIPT_MAX_NUMBER);
    return 0;
}

static std::string absolute(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    return std::string(cwd) + "/" + path;
}

static int ends_with(const std::string &s, const char *suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// One line into *line; 0 when it makes no sense.
static int parse_line(const std::vector<std::string> &w, Line *line)
{
    const std::string &cmd = w[0];
    size_t argc = w.size() - 1;
    line->n = 0;
    line->arg = 0;
    if (cmd == "wait" && argc == 1) {
        line->op = OP_WAIT;
        return parse_number(w[1], &line->n);
    }
    if (cmd == "press" && (argc == 1 || argc == 2)) {
        line->op = OP_PRESS;
        line->n = PRESS_DEFAULT_MS;
        line->arg = parse_button(w[1]);
        return line->arg >= 0 && (argc == 1 || parse_number(w[2], &line->n));
    }
    if ((cmd == "hold" || cmd == "release") && argc == 1) {
        line->op = cmd == "hold" ? OP_HOLD : OP_RELEASE;
        line->arg = parse_button(w[1]);
        return line->arg >= 0;
    }
    if (cmd == "key" && (argc == 1 || argc == 2)) {
        line->op = OP_KEY;
        line->n = 1;
        if (w[1].size() != 1 || !GUI_IsControlKey((unsigned char)w[1][0])) {
            why = "'" + w[1] + "' is not a stick or switch key of the window";
            return 0;
        }
        line->arg = (unsigned char)w[1][0];
        return argc == 1 || parse_number(w[2], &line->n);
    }
    if (cmd == "screen" && argc == 1) {
        line->path = absolute(w[1]);
        if (ends_with(w[1], ".pbm"))
            line->op = OP_SCREEN_PBM;
        else if (ends_with(w[1], ".png"))
            line->op = OP_SCREEN_PNG;
        else {
            why = "'" + w[1] + "' ends neither in .pbm nor in .png";
            return 0;
        }
        return 1;
    }
    if (cmd == "trace-spi" && argc == 1) {
        line->op = OP_TRACE;
        line->path = absolute(w[1]);
        return 1;
    }
    if (cmd == "channels" && argc == 0) {
        line->op = OP_CHANNELS;
        return 1;
    }
    if (cmd == "power" && argc == 0) {
        line->op = OP_POWER;
        return 1;
    }
    return 0;
}

// Each command as a user writes it, for a line of the wrong shape.
struct Usage {
    const char *cmd;
    size_t min_args, max_args;
    const char *form;
};
static const struct Usage usages[] = {
    {"wait", 1, 1, "wait MS"},
    {"press", 1, 2, "press BUTTON [MS]"},
    {"hold", 1, 1, "hold BUTTON"},
    {"release", 1, 1, "release BUTTON"},
    {"key", 1, 2, "key K [N]"},
    {"screen", 1, 1, "screen FILE (a file name without spaces)"},
    {"channels", 0, 0, "channels"},
    {"trace-spi", 1, 1, "trace-spi FILE (a file name without spaces)"},
    {"power", 0, 0, "power"},
};

static std::string shape_error(const std::vector<std::string> &w)
{
    size_t argc = w.size() - 1;
    for (const struct Usage &u : usages) {
        if (w[0] != u.cmd)
            continue;
        if (argc < u.min_args)
            return std::string("a word is missing: ") + u.form;
        if (argc <= u.max_args)
            break;
        const std::string &extra = w[u.max_args + 1];
        if (extra[0] == '#')
            return "'" + extra + "': a comment takes a line of its own";
        return "'" + extra + "' is a word too many: " + u.form;
    }
    return "'" + w[0] + "' is not a command";
}

static std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isspace((unsigned char)text[i]))
            i++;
        size_t start = i;
        while (i < text.size() && !isspace((unsigned char)text[i]))
            i++;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

int HEADLESS_LoadScript(const char *path)
{
    FILE *fh = strcmp(path, "-") == 0 ? stdin : fopen(path, "r");
    if (!fh) {
        tfp_printf("Script: cannot open '%s': %s\n", path, strerror(errno));
        return 0;
    }
    script.clear();
    std::string text;
    int number = 0;
    int ok = 1;
    int power_line = 0, after_first = 0, after_last = 0;
    for (;;) {
        int c = fgetc(fh);
        if (c != EOF && c != '\n') {
            text.push_back((char)c);
            continue;
        }
        if (c == EOF && ferror(fh)) {   // a directory, say
            tfp_printf("Script: cannot read '%s': %s\n", path, strerror(errno));
            ok = 0;
            break;
        }
        if (c == EOF && text.empty())
            break;
        number++;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::vector<std::string> words = split(text);
        if (!words.empty() && words[0][0] != '#') {
            Line line;
            why.clear();
            if (!parse_line(words, &line)) {
                if (why.empty())
                    why = shape_error(words);
                tfp_printf("Script line %d: unknown line: %s: %s\n", number, text.c_str(),
                           why.c_str());
                ok = 0;
                break;
            }
            if (power_line) {
                after_first = after_first ? after_first : number;
                after_last = number;
            } else if (line.op == OP_POWER) {
                power_line = number;
            }
            script.push_back(line);
        }
        text.clear();
        if (c == EOF)
            break;
    }
    if (fh != stdin)
        fclose(fh);
    if (!ok)
        return 0;
    if (after_first == after_last && after_first)
        tfp_printf("Script: line %d comes after 'power' (line %d) and is not run\n", after_first,
                   power_line);
    else if (after_first)
        tfp_printf("Script: lines %d to %d come after 'power' (line %d) and are not run\n",
                   after_first, after_last, power_line);
    next_line = 0;
    release_bit = -1;
    ending = 0;
    due_ms = CLOCK_getms();
    loaded = 1;
    HEADLESS_SetScriptRunner(HEADLESS_RunDue);
    return 1;
}

// ------------------------------------------------------------ SPI trace
static int trace_open_line;   // a line is open in the trace file

static void trace_sink(enum SPI_TraceEvent event, int module, uint8_t byte)
{
    if (!trace_fh)
        return;
    switch (event) {
    case SPI_TRACE_SELECT:
        if (trace_open_line)
            fputc('\n', trace_fh);
        fprintf(trace_fh, "%u %s:", (unsigned)CLOCK_getms(),
                module >= 0 && module < TX_MODULE_LAST ? MODULE_NAME[module] : "-");
        trace_open_line = 1;
        break;
    case SPI_TRACE_BYTE:
        if (!trace_open_line) {
            fprintf(trace_fh, "%u -:", (unsigned)CLOCK_getms());
            trace_open_line = 1;
        }
        fprintf(trace_fh, " %02X", byte);
        break;
    case SPI_TRACE_RELEASE:
        if (trace_open_line)
            fputc('\n', trace_fh);
        trace_open_line = 0;
        fflush(trace_fh);   // whole lines reach the file as they end
        break;
    }
    if (ferror(trace_fh) && !trace_errno)
        trace_errno = errno ? errno : EIO;   // the script runner ends the run
}

static std::string trace_path;

[[noreturn]] static void write_failed(void)
{
    CLOCK_Stop();
    exit(STATUS_WRITE_FAILED);
}

[[noreturn]] static void trace_failed(int err)
{
    SPI_TraceSink = nullptr;
    tfp_printf("Trace: cannot write '%s': %s\n", trace_path.c_str(), strerror(err));
    write_failed();
}

// 0 when the file's last lines could not be written.
static int trace_close(void)
{
    if (!trace_fh)
        return 1;
    if (trace_open_line)
        fputc('\n', trace_fh);
    trace_open_line = 0;
    int ok = !ferror(trace_fh);
    ok = fclose(trace_fh) == 0 && ok;
    trace_fh = nullptr;
    return ok;
}

static void trace_start(const std::string &path)
{
    int err = trace_close() ? 0 : (errno ? errno : EIO);
    if (err)
        trace_failed(err);
    trace_path = path;
    trace_fh = fopen(path.c_str(), "a");
    if (!trace_fh)
        trace_failed(errno);
    SPI_TraceSink = trace_sink;
}

// ------------------------------------------------------------ running
static void print_channels(void)
{
    char text[TFP_LINE_MAX];
    int len = 0;
    text[0] = '\0';
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        tfp_snprintf(text + len, (int)sizeof(text) - len, "%sCH%d=%d", i ? " " : "", i + 1,
                     (int)Channels[i]);
        len += (int)strlen(text + len);
    }
    tfp_printf("%s\n", text);
}

[[noreturn]] static void finish(void)
{
    CLOCK_Stop();
    if (!trace_close())
        trace_failed(errno ? errno : EIO);
    exit(0);
}

static void run_line(const Line &line, uint32_t now)
{
    switch (line.op) {
    case OP_WAIT:
        due_ms = now + (uint32_t)line.n;
        break;
    case OP_PRESS:
        gui.buttons |= 1u << line.arg;
        release_bit = line.arg;
        due_ms = now + (uint32_t)line.n;
        break;
    case OP_HOLD:
        gui.buttons |= 1u << line.arg;
        break;
    case OP_RELEASE:
        gui.buttons &= ~(1u << line.arg);
        break;
    case OP_KEY:
        for (unsigned long i = 0; i < line.n; i++)
            GUI_KeyDown(line.arg, nullptr, 0);
        break;
    case OP_SCREEN_PBM:
        if (!HEADLESS_WritePBM(line.path.c_str()))
            write_failed();
        break;
    case OP_SCREEN_PNG:
        if (!HEADLESS_WritePNG(line.path.c_str()))
            write_failed();
        break;
    case OP_CHANNELS:
        print_channels();
        break;
    case OP_TRACE:
        trace_start(line.path);
        break;
    case OP_POWER:
        gui.powerdown = 1;
        next_line = script.size();   // the firmware switches off: nothing after it runs
        break;
    }
}

void HEADLESS_RunDue(void)
{
    if (trace_errno)
        trace_failed(trace_errno);
    if (!loaded || running)
        return;
    running = 1;
    uint32_t now = CLOCK_getms();
    while ((int32_t)(now - due_ms) >= 0) {
        if (ending)
            finish();   // the power-off path did not end the program
        if (release_bit >= 0) {
            gui.buttons &= ~(1u << release_bit);
            release_bit = -1;
            due_ms = now + PRESS_AFTER_MS;
            continue;
        }
        if (next_line == script.size()) {
            if (!gui.powerdown)
                finish();
            ending = 1;   // let the firmware save and play its shutdown tune
            due_ms = now + POWER_GRACE_MS;
            continue;
        }
        run_line(script[next_line++], now);
    }
    running = 0;
}
