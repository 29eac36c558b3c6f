// The language page: English and every "language/lang*" file, named by the
// first line of the file.
#include "pages/128x64x1/pages.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "config/display.h"
#include "config/language.h"
#include "config/tx_record.h"
#include "misc.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/fs.h"
#include "target/common/filesystems/tfp_printf.h"

// Offers the languages as a list in which row 0 is English and row r is the r-th matching file in
// directory order. That number is the only link between the parts: the text callback finds and
// reads the file by it, and a press hands it to CONFIG_ReadLang and stores it in Transmitter.
// Counting and lookup must therefore use the same name test and the same order.
#define LANG_DIR "language"
// sizeof already counts the terminator, so the extra one is for the slash and the longest file
// name fits exactly.
#define LANG_PATH_LEN (sizeof(LANG_DIR) + FS_NAME_MAX + 1)
#define OBJ (gui_objs.u.lang)

static int is_lang_file(const char *name)
{
    // Upper and lower case are equal and only the first four characters count, so "LANG.FR"
    // matches as well.
    return strncasecmp(name, "lang", 4) == 0;
}

static int count_languages(void)
{
    // A directory that cannot be opened leaves just the English row.
    int count = 1;   // English
    char name[FS_NAME_MAX + 1];
    if (FS_OpenDir(LANG_DIR)) {
        while (FS_ReadDir(name))
            if (is_lang_file(name))
                count++;
        FS_CloseDir();
    }
    return count;
}

// Name of the r-th (from 1) language file into name; 0 if there is none.
static int lang_file(int r, char *name)
{
    int found = 0;
    if (!FS_OpenDir(LANG_DIR))
        return 0;
    while (FS_ReadDir(name)) {
        // The counter moves only on language files, and stopping at the r-th leaves its name in
        // the caller's buffer. When the directory ends first, the result is 0 and the buffer must
        // not be used.
        if (is_lang_file(name) && ++found == r)
            break;
    }
    FS_CloseDir();
    return found == r;
}

// Whether text is readable UTF-8 without control characters.
static int is_text(const char *s)
{
    const unsigned char *p = (const unsigned char *)s;
    while (*p) {
        unsigned c = *p;
        // The lead byte gives the number of bytes that must follow: 0x41 none, 0xC3 one, 0xE2 two,
        // 0xF0 three. A stray continuation byte such as 0x80 gives -1 and is refused, as are 0xC0
        // and 0xC1, which could only encode ASCII the long way.
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || (c < 0x20 && c != '\t') || c == 0x7F || (more == 1 && c < 0xC2))
            return 0;
        p++;
        // The terminator is no continuation byte, so a sequence cut short ends here before p can
        // pass the end of the string.
        for (; more > 0; more--, p++)
            if ((*p & 0xC0) != 0x80)
                return 0;
    }
    return 1;
}

// The first line of a language file into tempstring: at most
// TEMPSTRING_SIZE - 1 characters, its line end not included. 0 when the file
// holds a NUL byte in that line (a binary file).
static int read_first_line(FILE *fh)
{
    int n = 0, c;
    while (n < TEMPSTRING_SIZE - 1 && (c = fgetc(fh)) != EOF) {
        if (c == '\0')
            return 0;
        tempstring[n++] = (char)c;
        if (c == '\n')
            break;
    }
    tempstring[n] = '\0';
    // Removes "\r\n" as well as "\n"; a blank line becomes an empty string.
    while (n > 0 && (tempstring[n - 1] == '\n' || tempstring[n - 1] == '\r'))
        tempstring[--n] = '\0';
    return 1;
}

// The name may point into tempstring, which the next call overwrites, so the caller must use it at
// once.
static const char *lang_name(int r)
{
    if (r == 0)
        return _tr("English");
    char name[FS_NAME_MAX + 1];
    char path[LANG_PATH_LEN];
    if (!lang_file(r, name))
        return _tr("Unknown");
    tfp_snprintf(path, sizeof(path), "%s/%s", LANG_DIR, name);
    FILE *fh = fopen_regular(path, "rb");
    if (!fh)
        return _tr("Unknown");
    int ok = read_first_line(fh);
    fclose(fh);
    const char *s = tempstring;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the name.
    if (strncmp(s, "\xEF\xBB\xBF", 3) == 0)
        s += 3;
    // The read result is tested first because a failed read returns before it terminates
    // tempstring.
    if (!ok || tempstring[0] == '\0' || tempstring[0] == ':' || s[0] == '\0' || !is_text(s))
        return _tr("Unknown");
    return s;
}

static const char *lang_text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    return lang_name((int)(intptr_t)data);
}

static void lang_pressed(guiObject_t *obj, int8_t press_type, const void *data)
{
    (void)obj;
    if (press_type != -1)
        return;
    int r = (int)(intptr_t)data;
    CONFIG_ReadLang((uint8_t)r);
    Transmitter.language = (uint8_t)r;   // kept in tx.ini
    PAGE_Pop();
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    // Labels exist for PAGE_ROWS rows; refusing others keeps the write inside the array.
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    GUI_CreateLabelBox(&OBJ.label[relrow], 0, y, 0, Display.metrics.line_height, &LISTBOX_FONT,
                       lang_text_cb, lang_pressed, (const void *)(intptr_t)absrow);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    return (relrow >= 0 && relrow < PAGE_ROWS) ? &OBJ.label[relrow].header : nullptr;
}

void PAGE_LanguageInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    int count = count_languages();
    // The list takes its row count as a byte, where 256 would turn into 0. The limit also keeps
    // each row number within the byte stored in Transmitter.
    if (count > 255)
        count = 255;
    PAGE_ShowHeader(_tr("Press ENT to change"));
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         Display.metrics.line_space, (uint8_t)count, row_cb, getobj_cb, nullptr,
                         nullptr);
    // Opens the list at the language in use; without a row object to select, the selection is left
    // alone.
    guiObject_t *obj = GUI_ShowScrollableRowOffset(&OBJ.scrollable, Transmitter.language);
    if (obj)
        GUI_SetSelected(obj);
}
