#pragma once
// GUI objects of the page under test named by what they show, for tables of
// navigation cases:
//   "sel:Timer1"      a value selector and its text
//   "btn:Save"        a button and its text
//   "lbl:2@70,12"     a selectable label, its text and its place
//   "img:media/toggle0.bmp+32"   an image, its file and x offset
//   "none"            nothing selected
#include <string>

#include "gui/gui.h"

std::string DescribeObject(guiObject_t *obj);
std::string DescribeSelected();
// Whether obj is linked on the page or in one of its lists.
bool ObjectIsShown(guiObject_t *obj);
