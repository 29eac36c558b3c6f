// The reader of every settings file: sections, key/value pairs, comments.
#include "config/ini.h"

#include <string.h>

#include "misc.h"
#include "target/common/filesystems/tfp_printf.h"

static bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

static char *rstrip(char *s)
{
    char *p = s + strlen(s);
    while (p > s && is_space(p[-1]))
        *--p = '\0';
    return s;
}

static char *lskip(char *s)
{
    while (*s && is_space(*s))
        s++;
    return s;
}

// First of `chars` (none when null), or a ';' right after white space (an
// inline comment), or the end of the text. `after_space` tells whether the
// character before `s` was white space.
static char *find_chars_or_comment(char *s, const char *chars, bool after_space)
{
    bool was_space = after_space;
    while (*s && !(chars && strchr(chars, *s)) && !(was_space && *s == ';')) {
        was_space = is_space(*s);
        s++;
    }
    return s;
}

// The first failed line of the last parse, for the diagnostic after it.
static int failed_lineno;
static char failed_text[INI_MAX_LINE];

// Reads one line into line; 0 at the end of the file. A line that does not
// fit is read to its end and *too_long set: none of it may become a setting
// (its rest, read as a line of its own, could rename a model).
static int read_line(FILE *file, char *line, int size, bool *too_long)
{
    *too_long = false;
    if (!fgets(line, size, file))
        return 0;
    if (strchr(line, '\n'))
        return 1;
    int c = fgetc(file);
    if (c == EOF || c == '\n')
        return 1;   // the line just fitted
    *too_long = true;
    while (c != EOF && c != '\n')
        c = fgetc(file);
    return 1;
}

int ini_parse_file(FILE *file, ini_handler handler, void *user)
{
    char line[INI_MAX_LINE];
    char raw[INI_MAX_LINE];
    char section[INI_MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;
    bool too_long;

    failed_lineno = 0;
    failed_text[0] = '\0';
    while (read_line(file, line, sizeof(line), &too_long)) {
        lineno++;
        strlcpy(raw, line, sizeof(raw));
        char *start = line;
        if (lineno == 1 && (unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB &&
            (unsigned char)start[2] == 0xBF)
            start += 3;
        start = lskip(rstrip(start));

        bool failed = false;
        bool stop = false;
        if (too_long) {
            failed = true;
        } else if (*start == ';' || *start == '#') {
            // comment
        } else if (*start == '[') {
            char *end = find_chars_or_comment(start + 1, "]", false);
            if (*end == ']') {
                *end = '\0';
                strlcpy(section, start + 1, sizeof(section));
            } else {
                failed = true;
            }
        } else if (*start) {
            char *end = find_chars_or_comment(start, "=", false);
            if (*end != '=')
                end = find_chars_or_comment(start, ":", false);
            if (*end == '=' || *end == ':') {
                *end = '\0';
                char *name = rstrip(start);
                char *value = lskip(end + 1);
                // A ";" right after the blanks that follow the separator
                // starts a comment too: "key = ; note" has an empty value.
                *find_chars_or_comment(value, nullptr, value != end + 1) = '\0';
                rstrip(value);
                int r = handler(user, section, name, value);
                failed = r != 1;
                stop = r == -1;
            } else {
                failed = true;
            }
        }
        if (failed && !error) {
            error = lineno;
            failed_lineno = lineno;
            strlcpy(failed_text, rstrip(raw), sizeof(failed_text));
        }
        if (stop)
            break;
    }
    return error;
}

int ini_parse(const char *filename, ini_handler handler, void *user)
{
    FILE *file = fopen_regular(filename, "r");
    if (!file)
        return -1;
    int error = ini_parse_file(file, handler, user);
    fclose(file);
    return error;
}

int CONFIG_IniParse(const char *filename, ini_handler handler, void *user)
{
    return ini_parse(filename, handler, user);
}

void CONFIG_PrintFailedLine(void)
{
    if (failed_lineno)
        tfp_printf("Line %d: %s\n", failed_lineno, failed_text);
}
