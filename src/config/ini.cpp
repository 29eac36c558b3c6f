// The reader of every settings file: sections, key/value pairs, comments.
#include "config/ini.h"

#include <string.h>

#include "misc.h"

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

int ini_parse_file(FILE *file, ini_handler handler, void *user)
{
    char line[INI_MAX_LINE];
    char section[INI_MAX_SECTION] = "";
    int lineno = 0;
    int error = 0;

    while (fgets(line, sizeof(line), file)) {
        lineno++;
        char *start = line;
        if (lineno == 1 && (unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB &&
            (unsigned char)start[2] == 0xBF)
            start += 3;
        start = lskip(rstrip(start));

        bool failed = false;
        bool stop = false;
        if (*start == ';' || *start == '#') {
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
        if (failed && !error)
            error = lineno;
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
