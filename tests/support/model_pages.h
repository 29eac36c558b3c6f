#pragma once
// The model setup pages in the page suites: which object of a list is
// selected, key sequences with repeats, and whether a saved model file reads
// back without a word from the reader.
#include <string>

#include "gui/gui.h"

namespace modelpages {

struct Cell {
    int row = -1, col = -1;
    bool operator==(const Cell &o) const { return row == o.row && col == o.col; }
};
// Row and column (as the list's object lookup numbers them) of the selected
// object; {-1, -1} when it is not an object of the list's built rows.
Cell Selected(guiScrollable_t *list);
// "Down*6 Enter" as "Down Down Down Down Down Down Enter".
std::string Repeat(const std::string &seq);
// The model reader on path: "" when the file opens, every line is accepted
// and nothing is printed; else what went wrong. Model is left as it was.
std::string ReadBackProblems(const std::string &path);

}  // namespace modelpages
