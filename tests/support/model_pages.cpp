/*
 * Finds the selected object's place in a list, expands shorthand key sequences and checks that a
 * saved model file reads back cleanly. The first two only compute a result; the read-back check
 * borrows the global Model, then restores it and loads the protocol again before returning.
 */
#include "model_pages.h"

#include <gtest/gtest.h>

#include <sstream>

#include "config/ini.h"
#include "config/model.h"
#include "protocol/protocol.h"

namespace modelpages {

Cell Selected(guiScrollable_t *list)
{
    guiObject_t *sel = GUI_GetSelected();
    // Rows are counted from the list's current row, not from 0, and two columns are tried in each.
    int first = GUI_ScrollableCurrentRow(list);
    for (int row = first; row < first + GUI_ScrollableVisibleRows(list); row++)
        for (int col = 0; col < 2; col++)
            if (sel && GUI_GetScrollableObj(list, row, col) == sel)
                return Cell{row, col};
    return Cell{};
}

std::string Repeat(const std::string &seq)
{
    std::istringstream in(seq);
    std::string word, out;
    while (in >> word) {
        // A word without '*' is used once; "Up*0" drops the word.
        int n = 1;
        size_t star = word.find('*');
        if (star != std::string::npos) {
            n = std::stoi(word.substr(star + 1));
            word = word.substr(0, star);
        }
        for (int i = 0; i < n; i++)
            out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

std::string ReadBackProblems(const std::string &path)
{
    static ModelRecord saved;
    saved = Model;
    // Clearing first keeps values of the current model from mixing with what the file sets. The
    // capture covers the parser alone, and as googletest allows one stdout capture at a time, the
    // caller must not have one running.
    clear_model(1);
    testing::internal::CaptureStdout();
    int r = CONFIG_IniParse(path.c_str(), CONFIG_ModelIniHandler, &Model);
    std::string out = testing::internal::GetCapturedStdout();
    Model = saved;
    PROTOCOL_Load(1);
    // The protocol layer's word on a protocol this handset cannot run is
    // about the handset, not the file.
    const std::string no_module = "Module is not defined!\n";
    for (size_t at; (at = out.find(no_module)) != std::string::npos;)
        out.erase(at, no_module.size());
    if (r == -1)
        return "cannot be opened";
    if (r != 0)
        return "line " + std::to_string(r) + " refused: " + out;
    return out;
}

}  // namespace modelpages
