#pragma once
// What a page's objects show, read the way drawing reads it (a selector's
// value callback with no step), and whether they are shown at all.
#include <string>

#include "gui/gui.h"

std::string LabelText(guiLabel_t *label);
std::string SelectText(guiTextSelect_t *select);
std::string ButtonText(guiButton_t *button);
// Created, not hidden.
bool Shown(const guiObject_t *obj);
// Shown and selectable.
bool Selectable(const guiObject_t *obj);
