// The model file list: one list page that loads a model, copies the current
// model to a slot, applies a template, chooses the model's icon (with a
// preview) or loads a main-page layout from a layout file or another model.
// Enter on a row acts and goes back; Exit goes back without acting.
#include "pages/128x64x1/pages.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "config/display.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "misc.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/fs.h"
#include "target/common/filesystems/tfp_printf.h"

#define OBJ (gui_objs.u.modelload)
#define MP (pagemem.u.model_page)
#define ICON_LIST_W 75
#define PREVIEW_X 75
#define PREVIEW_Y 20
#define PREVIEW_W 52
#define PREVIEW_H 36
#define NAME_MATCH_LEN 13
#define FOLDER_PATH_LEN (sizeof("template/") + FS_NAME_MAX)

// ------------------------------------------------------------- files
static const char *slot_path(char *buf, int len, int n)
{
    return CONFIG_ModelFilename(buf, len, n);
}

// A slot counts when its file is there, readable or not: a file that cannot
// be read is listed, so that it is not hidden together with every slot after it.
static int slot_exists(int n)
{
    char path[MODEL_PATH_LEN];
    return access(slot_path(path, sizeof(path), n), F_OK) == 0;
}

// The slot's file is there but cannot be read: it is never replaced.
static int slot_unreadable(int n)
{
    char path[MODEL_PATH_LEN];
    FILE *fh = fopen(slot_path(path, sizeof(path), n), "r");
    if (!fh)
        return errno != ENOENT;
    int bad = fgetc(fh) == EOF && ferror(fh);
    fclose(fh);
    return bad;
}

// Slots 1, 2, ... up to the first gap, at most MODEL_MAX_SLOTS.
static int count_model_slots(void)
{
    int n = 0;
    while (n < MODEL_MAX_SLOTS && slot_exists(n + 1)) {
        n++;
        CLOCK_ResetWatchdog();
    }
    return n;
}

// The last four characters of name are ext, in any case.
static int has_ext(const char *name, const char *ext)
{
    size_t len = strlen(name);
    return len >= 4 && strcasecmp(name + len - 4, ext) == 0;
}

// Counts the ext files of dir into total_items; the result is the position
// (from 1) of the last one named find, or 0.
static int count_files(const char *dir, const char *ext, const char *find)
{
    int count = 0, found = 0;
    char name[FS_NAME_MAX + 1];
    if (FS_OpenDir(dir)) {
        while (FS_ReadDir(name)) {
            if (!has_ext(name, ext))
                continue;
            count++;
            if (find && strncasecmp(name, find, NAME_MATCH_LEN) == 0)
                found = count;
        }
        FS_CloseDir();
    }
    MP.total_items = (uint8_t)(count > 255 ? 255 : count);
    return found;
}

// The name of the ext file at position pos (from 0) of dir into name
// (FS_NAME_MAX + 1 bytes); 0 and name untouched if there is none.
static int file_at(char *name, const char *dir, const char *ext, int pos)
{
    int found = 0;
    char entry[FS_NAME_MAX + 1];
    if (!FS_OpenDir(dir))
        return 0;
    while (FS_ReadDir(entry)) {
        if (has_ext(entry, ext) && pos-- == 0) {
            strlcpy(name, entry, FS_NAME_MAX + 1);
            found = 1;
            break;
        }
    }
    FS_CloseDir();
    return found;
}

struct name_read {
    char *text;
    int n;
};

static int name_key(void *user, const char *section, const char *name, const char *value)
{
    struct name_read *r = (struct name_read *)user;
    if (section[0] || (strcasecmp(name, "name") != 0 && strcasecmp(name, "template") != 0))
        return 1;
    tfp_snprintf(r->text, LOADSAVE_TEXT_LEN, "%d: %s", r->n, value);
    return -1;
}

// "n: " and the file's name, "n: NONE" when it has none or cannot be read.
static void file_name(char *text, const char *path, int n)
{
    tfp_snprintf(text, LOADSAVE_TEXT_LEN, "%d: NONE", n);
    struct name_read r = { text, n };
    CONFIG_IniParse(path, name_key, &r);
}

// "folder/name" of the ext file at pos; 0 if none.
static int folder_file(char *path, const char *dir, const char *ext, int pos)
{
    char name[FS_NAME_MAX + 1];
    if (!file_at(name, dir, ext, pos))
        return 0;
    tfp_snprintf(path, (int)FOLDER_PATH_LEN, "%s/%s", dir, name);
    return 1;
}

static void row_text(char *text, int r)
{
    int n = r + 1;
    char path[MODEL_PATH_LEN];
    strlcpy(text, _tr("Unknown"), LOADSAVE_TEXT_LEN);
    switch (MP.menu_type) {
    case LOAD_ICON:
        if (r == 0)
            strlcpy(text, _tr("Default"), LOADSAVE_TEXT_LEN);
        else
            file_at(text, "modelico", ".bmp", r - 1);
        break;
    case LOAD_TEMPLATE:
        if (folder_file(path, "template", ".ini", r))
            file_name(text, path, n);
        break;
    case LOAD_LAYOUT:
        if (r < MP.file_state) {
            if (folder_file(path, "layout", ".ini", r))
                file_name(text, path, n);
        } else {
            file_name(text, slot_path(path, sizeof(path), n - MP.file_state), n);
            size_t len = strlen(text);
            strlcpy(text + len, "(M)", LOADSAVE_TEXT_LEN - len);
        }
        break;
    default:
        if (n == CONFIG_GetCurrentModel()) {
            char name[MODEL_NAME_LEN];
            memcpy(name, Model.name, sizeof(name) - 1);
            name[sizeof(name) - 1] = '\0';
            tfp_snprintf(text, LOADSAVE_TEXT_LEN, "%d: %s%s", n, name,
                         CONFIG_IsModelChanged() ? _tr(" (unsaved)") : "");
        } else {
            file_name(text, slot_path(path, sizeof(path), n), n);
        }
        break;
    }
}

// ------------------------------------------------------------- actions
static void warn(const char *fmt, int n)
{
    tfp_snprintf(tempstring, sizeof(tempstring), fmt, n);
    PAGE_ShowWarning(nullptr, tempstring);
}

static void load_model(int n)
{
    if (n == CONFIG_GetCurrentModel())
        return;
    CONFIG_SaveModelIfNeeded();
    PROTOCOL_DeInit();
    CONFIG_ReadModel(n);
    CONFIG_SaveTxIfNeeded();   // it names the model now current
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
}

// The copy becomes the current model. 0 when it was refused or failed (and
// reported): the model and every file stay as they were.
static int copy_model(int n)
{
    if (n == CONFIG_GetCurrentModel()) {
        warn(_tr("Model %d is the\ncurrent model:\nnothing copied"), n);
        return 0;
    }
    if (slot_unreadable(n)) {
        warn(_tr("Model %d can't\nbe read: it is\nnot replaced"), n);
        return 0;
    }
    if (!CONFIG_WriteModel(n)) {
        warn(_tr("Couldn't write\nmodel %d:\nnothing copied"), n);
        return 0;
    }
    CONFIG_ReadModel(n);
    return 1;
}

// The icon of row r into MP.iconstr: the default icon of the model's type for
// row 0, else the r-th bitmap of "modelico". 0 (and iconstr empty) if there
// is none or its name cannot be a model's icon.
static int icon_of_row(int r)
{
    if (r == 0) {
        strlcpy(MP.iconstr, CONFIG_GetIcon((ModelType)MP.modeltype), sizeof(MP.iconstr));
        return 1;
    }
    char name[FS_NAME_MAX + 1];
    if (!file_at(name, "modelico", ".bmp", r - 1)) {
        memset(MP.iconstr, 0, sizeof(MP.iconstr));
        return 0;
    }
    return CONFIG_ParseIconName(MP.iconstr, name);
}

static void choose_icon(int r)
{
    if (r == 0) {
        memset(Model.icon, 0, sizeof(Model.icon));
        return;
    }
    if (icon_of_row(r))
        memcpy(Model.icon, MP.iconstr, sizeof(Model.icon));
}

static void row_pressed(guiObject_t *obj, int8_t press_type, const void *data)
{
    (void)obj;
    if (press_type != -1)
        return;
    int r = (int)(intptr_t)data;
    int n = r + 1;
    char path[MODEL_PATH_LEN];
    char name[FS_NAME_MAX + 1];
    switch (MP.menu_type) {
    case LOAD_MODEL:
        load_model(n);
        break;
    case SAVE_MODEL:
        if (!copy_model(n))
            return;   // the warning is shown over the list
        break;
    case LOAD_TEMPLATE:
        if (file_at(name, "template", ".ini", r))
            CONFIG_ReadTemplate(name);
        break;
    case LOAD_ICON:
        choose_icon(r);
        break;
    case LOAD_LAYOUT:
        if (r < MP.file_state) {
            if (folder_file(path, "layout", ".ini", r))
                CONFIG_ReadLayout(path);
        } else {
            CONFIG_ReadLayout(slot_path(path, sizeof(path), n - MP.file_state));
        }
        break;
    }
    PAGE_Pop();
}

// ---------------------------------------------------------------- list
static void preview_notify(guiObject_t *obj)
{
    if (!obj || GUI_FindScrollableParent(obj) != &OBJ.scrollable)
        return;
    icon_of_row((int)(intptr_t)((guiLabel_t *)obj)->cb_data);
    GUI_ReplaceImage(&OBJ.image, MP.iconstr[0] ? MP.iconstr : nullptr, 0, 0);
}

// A row's text is read once, when the row is built.
static const char *text_cb(guiObject_t *obj, const void *data)
{
    (void)data;
    ptrdiff_t slot = (guiLabel_t *)obj - OBJ.name;
    return slot >= 0 && slot < PAGE_ROWS ? OBJ.text[slot] : "";
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (relrow < 0 || relrow >= PAGE_ROWS)
        return 0;
    row_text(OBJ.text[relrow], absrow);
    GUI_CreateLabelBox(&OBJ.name[relrow], 0, y, 0, Display.metrics.line_height, &LISTBOX_FONT,
                       text_cb, row_pressed, (const void *)(intptr_t)absrow);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    return (relrow >= 0 && relrow < PAGE_ROWS) ? &OBJ.name[relrow].header : nullptr;
}

void PAGE_LoadSaveInit(int page)
{
    memset(&MP, 0, sizeof(MP));
    MP.menu_type = (uint8_t)page;
    MP.modeltype = Model.type;
    int rows = 0, start = 0;
    switch (page) {
    case LOAD_MODEL:
    case SAVE_MODEL:
        rows = count_model_slots();
        start = CONFIG_GetCurrentModel() - 1;
        break;
    case LOAD_TEMPLATE:
        count_files("template", ".ini", nullptr);
        rows = MP.total_items;
        break;
    case LOAD_ICON: {
        strlcpy(MP.iconstr, CONFIG_GetIcon(Model.type), sizeof(MP.iconstr));
        char own[MODEL_NAME_LEN];
        memcpy(own, Model.icon, sizeof(own) - 1);
        own[sizeof(own) - 1] = '\0';
        const char *name = strlen(own) > 9 ? own + 9 : nullptr;
        start = count_files("modelico", ".bmp", name);
        rows = 1 + MP.total_items;
        break;
    }
    case LOAD_LAYOUT: {
        int found = count_files("layout", ".ini", "default.ini");
        MP.file_state = MP.total_items;
        rows = MP.file_state + count_model_slots();
        start = found ? found - 1 : 0;
        break;
    }
    default:
        break;
    }
    if (rows > 255)
        rows = 255;
    MP.total_items = (uint8_t)rows;
    if (start >= rows)
        start = rows - 1;
    if (start < 0)
        start = 0;

    uint16_t list_w = LCD_WIDTH;
    if (page == LOAD_ICON) {
        GUI_CreateImageOffset(&OBJ.image, PREVIEW_X, PREVIEW_Y, PREVIEW_W, PREVIEW_H, 0, 0,
                              MP.iconstr, nullptr, nullptr);
        GUI_SelectionNotify(preview_notify);
        list_w = ICON_LIST_W;
    }
    PAGE_ShowHeader(page == SAVE_MODEL ? _tr("Press ENT to copy to") : _tr("Press ENT to load"));
    uint8_t hh = Display.metrics.header_height;
    GUI_CreateScrollable(&OBJ.scrollable, 0, hh, list_w, LCD_HEIGHT - hh,
                         Display.metrics.line_space, MP.total_items, row_cb, getobj_cb, nullptr,
                         nullptr);
    guiObject_t *obj = GUI_ShowScrollableRowCol(&OBJ.scrollable, start, 0);
    if (obj)
        GUI_SetSelected(obj);
}
