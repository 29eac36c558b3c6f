// Word tables of the layout elements, transmit powers and swash types: one
// spelling for the model file and the pages.
#include "config/layout.h"

const char *const ELEM_Names[ELEM_LAST] = {
    "Small-box", "Big-box", "Toggle", "Bargraph", "V-trim", "H-trim", "Model", "Battery", "TxPower",
};

const char *const TXPOWER_Names[TXPOWER_LAST] = {
    "100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW",
};

const char *const SWASH_Names[SWASH_TYPE_LAST] = { "None", "120", "120X", "140", "90" };
