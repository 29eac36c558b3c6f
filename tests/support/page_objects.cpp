// GUI objects named by what they show.
#include "page_objects.h"

#include "gui/gui_internal.h"

// The Type tag decides which struct the pointer may be cast to, so each case must match its own
// type.
std::string DescribeObject(guiObject_t *obj)
{
    if (!obj)
        return "none";
    switch (obj->Type) {
    case TextSelect: {
        guiTextSelect_t *s = (guiTextSelect_t *)obj;
        return std::string("sel:") + (s->ValueCB ? s->ValueCB(obj, 0, s->cb_data) : "");
    }
    case Button: {
        guiButton_t *b = (guiButton_t *)obj;
        // Without a strCallback, cb_data itself is the text. A null text leaves just "btn:", as a
        // std::string must not be built from a null pointer.
        const char *t = b->strCallback ? b->strCallback(obj, b->cb_data) : (const char *)b->cb_data;
        return std::string("btn:") + (t ? t : "");
    }
    case Label: {
        guiLabel_t *l = (guiLabel_t *)obj;
        const char *t = l->strCallback ? l->strCallback(obj, l->cb_data) : (const char *)l->cb_data;
        return std::string("lbl:") + (t ? t : "") + "@" + std::to_string(obj->box.x) + "," +
               std::to_string(obj->box.y);
    }
    case Image: {
        guiImage_t *i = (guiImage_t *)obj;
        return std::string("img:") + (i->file ? i->file : "") + "+" + std::to_string(i->x_off);
    }
    case Scrollable:
        return "list";
    default:
        return "other";
    }
}

std::string DescribeSelected()
{
    return DescribeObject(GUI_GetSelected());
}

// Only compares addresses and never reads through obj, so it can also be asked about an object
// that has since been removed.
bool ObjectIsShown(guiObject_t *obj)
{
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o == obj)
            return true;
        // Objects in a list hang on its own chain, not on the page's. The search goes one level
        // deep.
        if (o->Type == Scrollable)
            for (guiObject_t *r = ((guiScrollable_t *)o)->head; r; r = r->next)
                if (r == obj)
                    return true;
    }
    return false;
}
