#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/ini.h"

namespace {

// Works both ways: it collects what the parser delivers and holds the answers to give back. The
// defaults accept each pair.
struct Seen {
    std::vector<std::string> lines;  // "section|key|value" per delivered pair
    int reject_call = 0;             // the call number (from 1) answered by `answer`
    int answer = 0;
    std::vector<int> reject_all;     // further call numbers answered 0
};

int record(void *user, const char *section, const char *name, const char *value)
{
    Seen *seen = (Seen *)user;
    seen->lines.push_back(std::string(section) + "|" + name + "|" + value);
    // Taken after the push, so calls count from 1 and a reject_call of 0 matches none.
    int call = (int)seen->lines.size();
    // Tested before reject_all, because this answer may be -1 or 2 while the list can just give 0.
    if (call == seen->reject_call)
        return seen->answer;
    for (int r : seen->reject_all)
        if (r == call)
            return 0;
    return 1;
}

int parse_text(const std::string &text, Seen *seen)
{
    FILE *fh = tmpfile();
    fwrite(text.data(), 1, text.size(), fh);
    // The stream was just written: it has to be repositioned before reading, and the parser must
    // start at the first byte.
    rewind(fh);
    int result = ini_parse_file(fh, record, seen);
    // Closing a tmpfile() stream also deletes the file.
    fclose(fh);
    return result;
}

}  // namespace

TEST(Ini, SplitsKeysValuesSectionsAndComments)
{
    struct Case { const char *text; int result; std::vector<std::string> pairs; };
    const Case cases[] = {
        {"key = value ; note\n", 0, {"|key|value"}},
        {"key=a;b\n", 0, {"|key|a;b"}},
        {"key = ;note\n", 0, {"|key|"}},    // the ";" follows the blank after "="
        {"key=;note\n", 0, {"|key|;note"}},
        {"a:b=c\n", 0, {"|a:b|c"}},
        {"name: x\n", 0, {"|name|x"}},
        {"[ mixer ]\nk=1\n", 0, {" mixer |k|1"}},
        {"[radio]\nk=1\n[radio\nj=2\n", 3, {"radio|k|1", "radio|j|2"}},
        {"\xEF\xBB\xBF[radio]\nk=1\n", 0, {"radio|k|1"}},
        {"; comment\n# other\n\n   \n\tk\t=\t v w \t\r\n", 0, {"|k|v w"}},
        {"[a] ; note\nk=\n", 0, {"a|k|"}},
        {"[a;b]\nk=1\n", 0, {"a;b|k|1"}},
        {"[a ;b]\nk=1\n", 1, {"|k|1"}},     // "]" hidden behind an inline comment
        {"novalue\nk=1\n", 1, {"|k|1"}},
        {"k ;x=1\n", 1, {}},              // the separator is inside the comment
        {"k=1", 0, {"|k|1"}},              // last line without a line feed
        {"[abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz]\nk=1\n", 0,
         {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvw|k|1"}},  // 49 kept
        {"k=1\nk=2\n[s]\n[s]\nk=3\n", 0, {"|k|1", "|k|2", "s|k|3"}},
    };
    for (const Case &c : cases) {
        Seen seen;
        EXPECT_EQ(parse_text(c.text, &seen), c.result) << c.text;
        EXPECT_EQ(seen.lines, c.pairs) << c.text;
    }
}

TEST(Ini, ALongLineFailsWholeAndItsRestIsNeverASetting)
{
    struct Case { std::string text; int result; std::vector<std::string> lines; };
    const std::string v248(248, 'v'), c199(199, 'c'), c198(198, 'c'), k197(197, 'k');
    const Case cases[] = {
        // A long value: neither half reaches the handler; the next line does.
        {"k=" + v248 + "\nnext=1\n", 1, {"|next|1"}},
        // A long comment followed by a setting on the same line: nothing of
        // it becomes a setting (once "name=Surprise" renamed a model).
        {"; " + c198 + "name=Surprise\nkeep=1\n", 1, {"|keep|1"}},
        // Exactly the buffer: 199 characters and the line end fit.
        {"k=" + k197 + "\nnext=1\n", 0, {"|k|" + k197, "|next|1"}},
        {"k=" + k197, 0, {"|k|" + k197}},               // no line end at the end
        {"#" + c199 + "\n", 1, {}},                      // one too many: fails
        // A long line counts as one line: the failure is reported as line 3.
        {"ok=1\nok=2\nk=" + v248 + "\n", 3, {"|ok|1", "|ok|2"}},
    };
    for (const Case &c : cases) {
        Seen seen;
        EXPECT_EQ(parse_text(c.text, &seen), c.result) << c.text.substr(0, 40);
        EXPECT_EQ(seen.lines, c.lines) << c.text.substr(0, 40);
    }
}

TEST(Ini, HandlerResultsFailLinesAndStopReading)
{
    // The number of pairs delivered tells a failure that stops the parser from one that is just
    // noted.
    struct Case { int reject_call; int answer; std::vector<int> reject_all; int result; size_t delivered; };
    const Case cases[] = {
        {3, -1, {}, 3, 3},    // -1 on the third line: no fourth line
        {7, 0, {9}, 7, 10},   // first failure wins, reading goes on
        {2, 2, {}, 2, 10},    // anything but 1 is a failure
        {0, 0, {}, 0, 10},
    };
    std::string text;
    // One pair per line, so call number and line number agree and the result can be compared with
    // reject_call directly.
    for (int i = 1; i <= 10; i++)
        text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (const Case &c : cases) {
        Seen seen;
        seen.reject_call = c.reject_call;
        seen.answer = c.answer;
        seen.reject_all = c.reject_all;
        EXPECT_EQ(parse_text(text, &seen), c.result) << c.reject_call;
        EXPECT_EQ(seen.lines.size(), c.delivered) << c.reject_call;
    }
}

TEST(Ini, MissingFileGivesMinusOneWithoutCallingTheHandler)
{
    Seen seen;
    // -1 cannot be mistaken for a line number, since those start at 1.
    EXPECT_EQ(CONFIG_IniParse("no-such-dir/no-such-file.ini", record, &seen), -1);
    EXPECT_TRUE(seen.lines.empty());
}

TEST(Ini, ParsesAFileByName)
{
    // A writable array, because mkstemp replaces the X's in place with the name it picked.
    char path[] = "/tmp/ini_testXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "[general]\nname=Heli 1\nmixer_mode : advanced\n";
    // One less than sizeof, to keep the string's terminator out of the file.
    ASSERT_EQ(write(fd, text, sizeof(text) - 1), (ssize_t)(sizeof(text) - 1));
    close(fd);
    Seen seen;
    EXPECT_EQ(CONFIG_IniParse(path, record, &seen), 0);
    unlink(path);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"general|name|Heli 1",
                                                    "general|mixer_mode|advanced"}));
}
