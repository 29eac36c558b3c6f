// Headless journeys judged by the saved model file.
#include "journey.h"

#include <gtest/gtest.h>

std::string Boot()
{
    return "wait 4000\n";
}

std::string Presses(const std::string &keys)
{
    std::string script;
    size_t pos = 0;
    while (pos < keys.size()) {
        size_t end = keys.find(' ', pos);
        if (end == std::string::npos)
            end = keys.size();
        std::string k = keys.substr(pos, end - pos);
        // After the last word this lies past the end of keys, which stops the loop.
        pos = end + 1;
        if (k.empty())
            continue;
        // True only when the word begins with "Long": "LongExit" becomes "press Exit 1000".
        if (k.rfind("Long", 0) == 0)
            script += "press " + k.substr(4) + " 1000\n";
        else
            script += "press " + k + "\n";
    }
    return script;
}

void ExpectSavedModel(const HeadlessRun &r, int model,
                      const std::vector<std::pair<std::string, std::string>> &changes)
{
    std::string name = "/models/model" + std::to_string(model) + ".ini";
    std::string expected = ReadFile(TestDataDir() + name);
    // ReadFile gives empty text for a missing file, so without this check two missing files would
    // compare equal.
    ASSERT_FALSE(expected.empty());
    for (const auto &c : changes) {
        // Each search starts at the top of the text as already edited, and only the first match is
        // replaced, so the order of changes can matter.
        size_t at = expected.find(c.first);
        ASSERT_NE(at, std::string::npos) << "the shipped file has no \"" << c.first << "\"";
        expected.replace(at, c.first.size(), c.second);
    }
    EXPECT_EQ(ReadFile(r.Data() + name), expected);
}

void ExpectRanWell(const HeadlessRun &r)
{
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(r.timed_out);
}
