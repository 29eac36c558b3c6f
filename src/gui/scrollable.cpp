// Scrollable lists: the page builds only the rows that fit; moving past the
// first or last built row rebuilds them.
#include "gui/gui_internal.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// Keeps a window of a longer list as real objects: create_scrollable_objs picks the first row,
// removes the old rows and has row_cb build new ones from there down. These objects hang on head,
// apart from the main objHEAD list, so building and removing swap objHEAD for a while and then put
// it back. The selection calls turn an object into a row and column before they scroll, because a
// rebuild removes the old objects. cur_row and visible_rows describe the window that head holds.
#define SCROLLBAR_WIDTH 4

// Height of a row in multiples of row_height, not in pixels. Without size_cb each row counts as
// one unit.
static int row_units(const guiScrollable_t *scrl, int absrow)
{
    return scrl->size_cb ? scrl->size_cb(absrow, scrl->cb_data) : 1;
}

static int bottom_of(const guiScrollable_t *scrl)
{
    return scrl->header.box.y + scrl->header.box.height;
}

// Whether rows first..last all show when first is the first row: they stack
// into the box and fit the row slots the page provides.
static int rows_fit(const guiScrollable_t *scrl, int first, int last)
{
    // The slot limit is tested apart from the height, since low rows could fit the box and still
    // outnumber the slots. With row_height 12 and a box of 40, three single rows take 36 and fit,
    // while four would take 48.
    if (last - first + 1 > scrl->max_visible_rows)
        return 0;
    int total = 0;
    for (int r = first; r <= last; r++)
        total += row_units(scrl, r) * scrl->row_height;
    return total <= scrl->header.box.height;
}

static int adjust_row(const guiScrollable_t *scrl, int target)
{
    if (target > scrl->item_count - 1)
        target = scrl->item_count - 1;
    // Comes after the upper limit, because an empty list has just made target -1 and this turns it
    // into 0.
    if (target < 0)
        target = 0;
    if (target <= scrl->cur_row)
        return target;
    for (int first = scrl->cur_row; first < target; first++)
        if (rows_fit(scrl, first, target))
            return first;
    // No earlier row leaves enough space, so target goes to the top even if it is higher than the
    // box.
    return target;
}

// The first row of the last full page: a first row past it would leave
// empty rows at the bottom.
static int last_first_row(const guiScrollable_t *scrl)
{
    int last = scrl->item_count - 1;
    if (last < 0)
        return 0;
    int first = last;
    // Walks back from the last row while the page still holds all rows to the end. With 10 items
    // and three to a page it goes 9, 8, 7 and stops, because rows 6..9 are four.
    while (first > 0 && rows_fit(scrl, first - 1, last))
        first--;
    return first;
}

// Tests against the counted rows, so a row cut at the bottom is not built in this sense although
// its objects exist. Asking for such a row therefore scrolls it fully into view.
static int is_built(const guiScrollable_t *scrl, int row)
{
    return scrl->head && row >= scrl->cur_row && row < scrl->cur_row + scrl->visible_rows;
}

static int is_visible_selectable(const guiObject_t *o)
{
    return !OBJ_IS_HIDDEN(o) && OBJ_IS_SELECTABLE(o);
}

// row >= 0: make that row visible; row < 0: make -row the first row.
static void create_scrollable_objs(guiScrollable_t *scrl, int row)
{
    if (!scrl->row_cb)
        return;
    int first;
    if (row < 0) {
        first = -row;
        // Limits the request to the last full page. Row 9 of 10 with three to a page becomes first
        // row 7.
        int limit = last_first_row(scrl);
        if (first > limit)
            first = limit;
    } else {
        first = adjust_row(scrl, row);
    }
    // The window is already right, so the objects stay and pointers to them remain valid. A NULL
    // head forces a build even when the row number is the same.
    if (scrl->head && first == scrl->cur_row)
        return;
    scrl->cur_row = first;
    GUI_RemoveScrollableObjs(&scrl->header);

    // Set aside until the rows are built; objects created by row_cb would otherwise join the
    // page's own list.
    guiObject_t *main_head = objHEAD;
    objHEAD = NULL;   // the rows connect into a list of their own
    const guiBox_t *box = &scrl->header.box;
    int bottom = bottom_of(scrl);
    int y = box->y, slot = 0, counted = 0, absrow = first;
    guiObject_t *last = NULL;
    while (y < bottom && absrow < scrl->item_count && slot < scrl->max_visible_rows) {
        scrl->row_cb(absrow, slot, y, scrl->cb_data);
        // New objects are expected at the tail of the list, so the one after the previous row's
        // last object begins this row. The mark set on it is what find_row_col, obj_at and
        // nth_selectable count rows by.
        guiObject_t *row_first = last ? last->next : objHEAD;
        if (row_first) {
            row_first->flags |= OBJ_ROW_START;
            for (last = row_first; last->next; last = last->next) {}
        }
        y += row_units(scrl, absrow) * scrl->row_height;
        // A row may hang over the bottom by up to row_height - 4 pixels and still count. With
        // row_height 12 and bottom 64, a row that ends at 72 counts and one that ends at 73 does
        // not.
        if (y > bottom + scrl->row_height - 4)
            break;   // a row cut at the bottom is built but not counted
        counted++;
        absrow++;
        slot++;
    }
    scrl->visible_rows = scrl->selectable_rows = counted;
    scrl->head = objHEAD;
    // The page's list must be back before this function returns, as the rest of the GUI walks
    // objHEAD.
    objHEAD = main_head;
    for (guiObject_t *o = scrl->head; o; o = o->next)
        o->flags |= OBJ_SCROLLABLE;

    guiScrollbar_t *bar = &scrl->scrollbar;
    GUI_SetHidden(&bar->header, counted >= scrl->item_count);
    if (counted < scrl->item_count) {
        int pos;
        // The two end cases put the thumb right at the ends of the bar, which the middle row alone
        // would not reach. With 20 items and 5 counted, cur_row 0 gives 0, 6 gives 6 + 2 = 8, and
        // 15 gives 19.
        if (scrl->cur_row == 0)
            pos = 0;
        else if (scrl->cur_row + counted >= scrl->item_count)
            pos = scrl->item_count - 1;
        else
            pos = scrl->cur_row + counted / 2;
        GUI_SetScrollbar(bar, pos);
    }
}

guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, uint8_t row_height, uint8_t item_count,
    int (*row_cb)(int absrow, int relrow, int y, void *data),
    guiObject_t *(*getobj_cb)(int relrow, int col, void *data),
    int (*size_cb)(int absrow, void *data), void *data)
{
    guiObject_t *obj = &scrollable->header;
    memset(scrollable, 0, sizeof(*scrollable));
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->row_height = row_height;
    scrollable->item_count = item_count;
    scrollable->cb_data = data;
    // At most the row slots a page provides, and no division by a 0 row height.
    int rows = row_height ? (row_height / 2 + height) / row_height : GUI_MAX_SCROLLABLE_ROWS;
    // The division rounds to the nearest row: with row_height 12, a height of 40 gives 46 / 12 = 3
    // slots and 42 gives 48 / 12 = 4. The count is then held to the slot maximum and to the number
    // of items.
    if (rows > GUI_MAX_SCROLLABLE_ROWS)
        rows = GUI_MAX_SCROLLABLE_ROWS;
    if (rows > item_count)
        rows = item_count;
    scrollable->max_visible_rows = rows;
    scrollable->cur_row = 0;
    scrollable->head = NULL;

    // The bar takes its width from the right of the list. A width of 4 or less leaves 0, since the
    // subtraction would wrap in an unsigned value.
    uint16_t list_w = width > SCROLLBAR_WIDTH ? width - SCROLLBAR_WIDTH : 0;
    place_object(obj, x, y, list_w, height, Scrollable);
    obj->flags |= OBJ_SELECTABLE;
    connect_object(obj);
    // Must come before the rows are built, because create_scrollable_objs hides or moves this bar.
    GUI_CreateScrollbar(&scrollable->scrollbar, x + list_w, y, height, item_count, obj, NULL,
                        NULL);
    if (row_cb)
        create_scrollable_objs(scrollable, 0);
    // A list of plain text has nothing in its rows to select, so the list itself takes the
    // selection and can receive the buttons that scroll it.
    int any = 0;
    for (guiObject_t *o = scrollable->head; o; o = o->next)
        if (is_visible_selectable(o))
            any = 1;
    if (!any)
        objSELECTED = obj;
    return obj;
}

// Draws the row objects alone; the bar was connected as an object of its own.
void GUI_DrawScrollable(guiObject_t *obj)
{
    GUI_DrawObjectList(((guiScrollable_t *)obj)->head);
}

void GUI_RemoveScrollableObjs(guiObject_t *obj)
{
    guiScrollable_t *scrl = (guiScrollable_t *)obj;
    if (!scrl->head)
        return;
    guiObject_t *main_head = objHEAD;
    // GUI_RemoveObj is made to work on the row list by putting that list in objHEAD. The loop
    // takes the head each time, so it never follows the next pointer of a removed object.
    objHEAD = scrl->head;
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    // An empty head makes is_built fail and lets the next create_scrollable_objs build even at the
    // same first row.
    scrl->head = NULL;
    objHEAD = main_head;
    FullRedraw = REDRAW_EVERYTHING;
}

// Row (absolute) and column of a row object; 0 when the list does not hold it.
static int find_row_col(const guiScrollable_t *scrl, const guiObject_t *obj, int *row, int *col)
{
    // Starts one row early because the first object carries a row mark and steps it to cur_row.
    // Columns count visible selectable objects: with cur_row 5, the second such object of the
    // second row is row 6, column 1.
    int r = scrl->cur_row - 1, c = 0;
    for (guiObject_t *o = scrl->head; o; o = o->next) {
        if (OBJ_IS_ROWSTART(o)) {
            r++;
            c = 0;
        }
        if (o == obj) {
            *row = r;
            *col = c;
            return 1;
        }
        if (is_visible_selectable(o))
            c++;
    }
    return 0;
}

// Object at column col (-1: the last one) of a built row, or none.
static guiObject_t *obj_at(const guiScrollable_t *scrl, int row, int col)
{
    // Rows are counted from the top of the window here, so the absolute row is made relative
    // first. A col of -1 never equals c, so the scan runs through the whole row and last ends up
    // as its final selectable object.
    int rel = row - scrl->cur_row, r = -1, c = 0;
    guiObject_t *last = NULL;
    for (guiObject_t *o = scrl->head; o; o = o->next) {
        if (OBJ_IS_ROWSTART(o)) {
            r++;
            c = 0;
            if (r > rel)
                break;
        }
        if (r != rel || !is_visible_selectable(o))
            continue;
        if (c == col)
            return o;
        last = o;
        c++;
    }
    return col < 0 ? last : NULL;
}

// Searches from a position on, scrolling as it goes. A col of 0 or more searches forward, and a
// column past the row's end moves on to column 0 of the next row. A negative col searches backward
// and leaves out the given row itself, so a caller passes the row after the one to try first. Rows
// without a selectable object are passed over; NULL means the end of the list was reached.
static guiObject_t *get_selectable(guiScrollable_t *scrl, int row, int col)
{
    if (col < 0) {
        // the last column of the previous row, or of the rows before it
        for (row--; row >= 0 && row < scrl->item_count; row--) {
            if (!is_built(scrl, row))
                create_scrollable_objs(scrl, row);
            // Scrolling did not bring the row in, for instance because there is no row_cb, so the
            // search ends here.
            if (!is_built(scrl, row))
                return NULL;
            guiObject_t *obj = obj_at(scrl, row, -1);
            if (obj)
                return obj;
        }
        return NULL;
    }
    for (; row >= 0 && row < scrl->item_count; row++, col = 0) {
        if (!is_built(scrl, row))
            create_scrollable_objs(scrl, row);
        if (!is_built(scrl, row))
            return NULL;
        guiObject_t *obj = obj_at(scrl, row, col);
        if (obj)
            return obj;
    }
    return NULL;
}

static int has_selectable(const guiScrollable_t *scrl)
{
    for (guiObject_t *o = scrl->head; o; o = o->next)
        if (is_visible_selectable(o))
            return 1;
    return 0;
}

// With an object, gives the one after it, or NULL behind the last. Without one, starts at the top
// of the list and scrolls there.
guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj)
{
    int row, col;
    if (!scrollable->item_count)
        return NULL;
    if (obj) {
        if (!find_row_col(scrollable, obj, &row, &col))
            return NULL;
        return get_selectable(scrollable, row, col + 1);
    }
    if (!has_selectable(scrollable)) {
        // With nothing to select, the call scrolls text instead. The target is the row just below
        // the counted ones: with cur_row 2 and three single rows to a page it is row 5, and the
        // window becomes 3..5.
        int target = scrollable->cur_row + scrollable->visible_rows;
        if (target > scrollable->item_count - 1)
            target = scrollable->item_count - 1;
        create_scrollable_objs(scrollable, target);
        return NULL;
    }
    return get_selectable(scrollable, 0, 0);
}

guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj)
{
    int row, col;
    if (!scrollable->item_count)
        return NULL;
    if (obj) {
        if (!find_row_col(scrollable, obj, &row, &col))
            return NULL;
        // Column 0 has nothing before it in its row, so that case goes on to the end of the row
        // above.
        if (col > 0)
            return get_selectable(scrollable, row, col - 1);
        return get_selectable(scrollable, row, -1);
    }
    if (!has_selectable(scrollable)) {
        // Scrolls text up by one row. At the top, first is 0 and the window stays where it is.
        int first = scrollable->cur_row > 0 ? scrollable->cur_row - 1 : 0;
        create_scrollable_objs(scrollable, -first);
        return NULL;
    }
    // item_count is one past the last row, which a backward search leaves out, so the search
    // begins at the last row.
    return get_selectable(scrollable, scrollable->item_count, -1);
}

// Compares pointers in the row list of each Scrollable on the page. An object of the main list,
// the scrollable itself included, gives NULL.
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj)
{
    for (guiObject_t *s = objHEAD; s; s = s->next) {
        if (s->Type != Scrollable)
            continue;
        for (guiObject_t *o = ((guiScrollable_t *)s)->head; o; o = o->next)
            if (o == obj)
                return (guiScrollable_t *)s;
    }
    return NULL;
}

guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int absrow, int col)
{
    if (!scrollable->getobj_cb || !is_built(scrollable, absrow))
        return NULL;
    // The callback knows rows by slot, as row_cb received them: absolute row 7 with cur_row 5 is
    // slot 2.
    return scrollable->getobj_cb(absrow - scrollable->cur_row, col, scrollable->cb_data);
}

guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col)
{
    // absrow must not be negative here, because create_scrollable_objs takes a negative number as
    // a request for the first row.
    create_scrollable_objs(scrollable, absrow);
    if (scrollable->getobj_cb)
        return GUI_GetScrollableObj(scrollable, absrow, col);
    return is_built(scrollable, absrow) ? obj_at(scrollable, absrow, col) : NULL;
}

// The idx-th selectable object of the counted rows (the last one when idx is
// too large), or none.
static guiObject_t *nth_selectable(const guiScrollable_t *scrl, int idx)
{
    int r = -1, i = 0;
    guiObject_t *last = NULL;
    for (guiObject_t *o = scrl->head; o; o = o->next) {
        // Stops at the first row beyond the counted ones, so an object in a row cut at the bottom
        // is not chosen. The increment happens on row marks only.
        if (OBJ_IS_ROWSTART(o) && ++r >= scrl->visible_rows)
            break;
        if (!is_visible_selectable(o))
            continue;
        if (i == idx)
            return o;
        last = o;
        i++;
    }
    return last;
}

guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, int row_idx)
{
    if (row_idx < 0)
        row_idx = 0;
    // The position is packed, with the first row above bit 7 and the object index in the low 8
    // bits. 770 is 3 * 256 + 2, so row 3 goes to the top and the third selectable object is
    // returned. The minus sign asks for a first row, which is limited to the last full page.
    create_scrollable_objs(scrollable, -(row_idx >> 8));
    return nth_selectable(scrollable, row_idx & 0xFF);
}

// Packs the window and the place of obj in the form GUI_ShowScrollableRowOffset takes, so a page
// can return to it. An object not found among the counted rows gives index 0.
int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj)
{
    int r = -1, i = 0, idx = 0;
    for (guiObject_t *o = scrollable->head; o; o = o->next) {
        if (OBJ_IS_ROWSTART(o) && ++r >= scrollable->visible_rows)
            break;
        if (!is_visible_selectable(o))
            continue;
        if (o == obj) {
            idx = i;
            break;
        }
        i++;
    }
    return (scrollable->cur_row << 8) | (idx & 0xFF);
}

int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable)
{
    return scrollable->cur_row;
}

int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable)
{
    return scrollable->visible_rows;
}
