#pragma once
#include <stdio.h>

// Line-oriented INI reader. The handler gets (user, section, key, value); a
// result of 1 accepts the line, anything else fails it, -1 also stops reading.
// Returns -1 when the file cannot be opened, 0 when every line was accepted,
// else the number of the first failed line. A line longer than INI_MAX_LINE
// - 1 characters fails whole: no part of it reaches the handler.
typedef int (*ini_handler)(void *user, const char *section, const char *name, const char *value);

#define INI_MAX_LINE 200
#define INI_MAX_SECTION 50

int ini_parse(const char *filename, ini_handler handler, void *user);
int ini_parse_file(FILE *file, ini_handler handler, void *user);
int CONFIG_IniParse(const char *filename, ini_handler handler, void *user);
// "Line N: TEXT" for the first failed line of the last parse (its text cut
// to the line buffer); nothing when every line was accepted. It follows each
// "Failed to parse" diagnostic, so that a user can find the typo.
void CONFIG_PrintFailedLine(void);
