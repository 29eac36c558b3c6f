// Headless runs of a test's own model. See headless_model.h.
#include "headless_model.h"

#include <stdlib.h>
#include <sstream>

HeadlessRun RunModelHeadless(const std::string &model_ini, const std::string &script, int slot)
{
    HeadlessOptions opt;
    // Runs after the data directory copy is in place, and WriteFile truncates, so tx.ini ends up
    // holding the current_model line alone. Slot 7 gives models/model7.ini and current_model=7.
    opt.prepare = [model_ini, slot](const std::string &dir) {
        std::string data = dir + "/filesystem/rara7z/";
        WriteFile(data + "models/model" + std::to_string(slot) + ".ini", model_ini);
        WriteFile(data + "tx.ini", "current_model=" + std::to_string(slot) + "\n");
    };
    return RunHeadless(script, opt);
}

std::vector<int32_t> ParseChannels(const std::string &line)
{
    std::vector<int32_t> ch;
    std::istringstream in(line);
    std::string item;
    // For "CH2=-50" find returns 3, so atoi starts at index 4 and yields -50.
    while (in >> item)
        ch.push_back(atoi(item.c_str() + item.find('=') + 1));
    return ch;
}
