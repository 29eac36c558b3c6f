// Reading back what page objects show.
#include "page_text.h"

// Reads the text of a label, selector or button through the object's own callback, and tests flags
// for visibility. A null result becomes an empty string, because std::string must not be built
// from a null pointer.
std::string LabelText(guiLabel_t *label)
{
    // Without a callback, cb_data is itself the C string.
    const char *s = label->strCallback ? label->strCallback(&label->header, label->cb_data)
                                       : (const char *)label->cb_data;
    return s ? s : "";
}

std::string SelectText(guiTextSelect_t *select)
{
    const char *s = select->ValueCB ? select->ValueCB(&select->header, 0, select->cb_data) : "";
    return s ? s : "";
}

std::string ButtonText(guiButton_t *button)
{
    const char *s = button->strCallback ? button->strCallback(&button->header, button->cb_data)
                                        : "";
    return s ? s : "";
}

bool Shown(const guiObject_t *obj)
{
    return (obj->flags & OBJ_USED) && !(obj->flags & OBJ_HIDDEN);
}

bool Selectable(const guiObject_t *obj)
{
    return Shown(obj) && (obj->flags & OBJ_SELECTABLE);
}
