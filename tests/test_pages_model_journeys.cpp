// The model setup pages end to end: the headless handset on a copy of the
// shipped data directory, driven through the menus by key scripts and
// switched off, judged by every file it saved (the writer's whole form) and
// by every file it did not touch.
#include <gtest/gtest.h>
#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include "headless_run.h"
#include "model_pages.h"
#include "protocol/protocol.h"
#include "shipped_data.h"

namespace {

std::string Fixture(const std::string &name)
{
    return ReadFile(std::string(TEST_SOURCE_DIR) + "/fixtures/pages/" + name);
}

// text with its first "from" replaced by "to" (which must be there).
std::string With(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\"";
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The model setup page reached through the menus, then keys ("Down*6" for
// six presses, "Enter:1000" for a held press), then the power switch.
std::string Script(const std::string &keys)
{
    std::string s = "wait 4000\npress Enter\npress Enter\npress Enter\n";
    for (const std::string &k : { modelpages::Repeat(keys) }) {
        size_t pos = 0;
        while (pos < k.size()) {
            size_t end = k.find(' ', pos);
            if (end == std::string::npos)
                end = k.size();
            std::string word = k.substr(pos, end - pos);
            pos = end + 1;
            size_t colon = word.find(':');
            if (colon != std::string::npos)
                s += "press " + word.substr(0, colon) + " " + word.substr(colon + 1) + "\n";
            else if (!word.empty())
                s += "press " + word + "\n";
        }
    }
    return s + "power\n";
}

std::vector<std::string> ModelFiles(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The hardware and settings of the shipped data directory are loaded, so
// that the saved files are read back as the handset reads them.
class Journeys : public ShippedDataTest {
  protected:
    HeadlessRun Run(const std::string &keys,
                    std::function<void(const std::string &data)> prepare = nullptr)
    {
        HeadlessOptions opt;
        if (prepare)
            opt.prepare = [prepare](const std::string &dir) { prepare(dir + "/filesystem/rara7z"); };
        HeadlessRun r = RunHeadless(Script(keys), opt);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r;
    }
    std::string Shipped(const std::string &rel) { return ReadFile(TestDataDir() + "/" + rel); }

    // Every model file is the shipped one or, for the names in saved, the text
    // given there; tx.ini is absent unless saved names it; every file that
    // changed reads back without a word from the reader.
    void ExpectFiles(const HeadlessRun &r, std::map<std::string, std::string> saved,
                     const std::map<std::string, std::string> &before = {})
    {
        for (const std::string &name : ModelFiles(r.Data() + "/models")) {
            std::string rel = "models/" + name;
            std::string text = ReadFile(r.Data() + "/" + rel);
            auto it = saved.find(rel);
            if (it != saved.end()) {
                EXPECT_EQ(text, it->second) << rel;
                EXPECT_EQ(modelpages::ReadBackProblems(r.Data() + "/" + rel), "") << rel;
                saved.erase(it);
            } else {
                auto b = before.find(rel);
                EXPECT_EQ(text, b != before.end() ? b->second : Shipped(rel)) << rel << " changed";
            }
        }
        auto tx = saved.find("tx.ini");
        if (tx != saved.end()) {
            EXPECT_EQ(ReadFile(r.Data() + "/tx.ini"), tx->second);
            saved.erase(tx);
        } else {
            EXPECT_EQ(ReadFile(r.Data() + "/tx.ini"), "") << "tx.ini written";
        }
        for (const auto &s : saved)
            ADD_FAILURE() << s.first << " was not saved";
    }
};

// ------------------------------------------------------------- journeys
TEST_F(Journeys, RenameTheModelWithTheKeyboard)
{
    // Down to the name; on the keyboard: to DEL, held (the text goes), then
    // j, e, t and DONE.
    HeadlessRun r = Run("Down Enter Down*2 Left Enter:1000 Up Left*2 Enter Up Left*4 Enter "
                        "Right*2 Enter Down*3 Enter");
    ExpectFiles(r, {{"models/model1.ini", With(Shipped("models/model1.ini"), "name=VUZE heli\n",
                                               "name=jet\n")}});
}

TEST_F(Journeys, CopyModel1ToSlot2)
{
    HeadlessRun r = Run("Right Enter Down Enter");
    ExpectFiles(r, {{"models/model2.ini", Shipped("models/model1.ini")},
                    {"tx.ini", Fixture("tx_current_model2.ini")}});
}

TEST_F(Journeys, LoadModel2AndTxIniNamesItAfterPowerOff)
{
    HeadlessRun r = Run("Enter Down Enter");
    ExpectFiles(r, {{"tx.ini", Fixture("tx_current_model2.ini")}});
    EXPECT_NE(ReadFile(r.Data() + "/tx.ini").find("current_model=2\n"), std::string::npos);
}

TEST_F(Journeys, ResetTheModel)
{
    HeadlessRun r = Run("Right*3 Enter");
    // The default model named after its slot, at the power of a protocol
    // without amplifier, with the default main-page layout.
    std::string layout = Shipped("layout/default.ini");
    std::string elements = layout.substr(layout.find("[gui-128x64]\n") + 13);
    std::string expect = Shipped("models/default.ini");
    expect = With(expect, "name=\n", "name=Model1\n");
    expect = With(expect, "tx_power=100uW\n", "tx_power=150mW\n");
    expect = With(expect, "[gui-128x64]\n", "[gui-128x64]\n" + elements);
    ExpectFiles(r, {{"models/model1.ini", expect}});
}

TEST_F(Journeys, ApplyTheAirplaneTemplate)
{
    // The airplane alone in the template folder: its row is the first (the
    // list's order is the file system's; the page suite covers longer lists).
    HeadlessRun r = Run("Right*2 Enter Enter", [](const std::string &data) {
        std::remove((data + "/template/heli_std.ini").c_str());
        std::remove((data + "/template/multi.ini").c_str());
    });
    // Mixing and trims from the template, everything else kept.
    std::string expect = Shipped("models/model1.ini");
    expect = With(expect, "mixermode=Advanced\n", "mixermode=Advanced\ntype=plane\n");
    for (const char *ch : {"[channel1]\ntemplate=simple", "[channel2]\ntemplate=simple",
                           "[channel4]\ntemplate=simple"}) {
        std::string from(ch);
        expect = With(expect, from, from.substr(0, 11) + "template=expo_dr");
    }
    expect = With(expect,
                  "\n[channel6]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch6\n"
                  "\n[channel7]\ntemplate=simple\n[mixer]\nsrc=FMODE1\ndest=Ch7\n", "");
    ExpectFiles(r, {{"models/model1.ini", expect}});
}

TEST_F(Journeys, ChangeTheProtocolAndTheChannelOrderFollows)
{
    // Model 2 flies DSMX (throttle, aileron, elevator on channels 1-3); Left
    // steps down through the protocols offered to VUZE (elevator, aileron,
    // throttle).
    int lefts = 1;
    for (int j = PROTOCOL_VUZE + 1; j < (int)PROTOCOL_DSMX; j++)
        lefts += PROTOCOL_HasModule(j);
    HeadlessRun r = Run("Enter Down Enter Down*6 Left*" + std::to_string(lefts));
    ExpectFiles(r, {{"models/model2.ini", Fixture("model2_vuze.ini")},
                    {"tx.ini", Fixture("tx_current_model2.ini")}});
}

TEST_F(Journeys, ChangeAProtocolOption)
{
    // VUZE's first option is a choice; Right picks its second value.
    Model.protocol = PROTOCOL_VUZE;
    PROTOCOL_Load(1);
    struct ProtoOption opt;
    ASSERT_TRUE(PROTOCOL_GetOption(PROTOCOL_GetOptions(), 0, &opt));
    ASSERT_FALSE(opt.numeric);
    ASSERT_GE(opt.count, 2);
    std::string was = std::string(opt.name) + "=" + opt.values[0] + "\n";
    std::string now = std::string(opt.name) + "=" + opt.values[1] + "\n";
    HeadlessRun r = Run("Down*6 Enter Right Exit");
    ExpectFiles(r, {{"models/model1.ini", With(Shipped("models/model1.ini"), was, now)}});
}

// ----------------------------------------------------- cancelled journeys
struct Cancelled {
    const char *name;
    const char *keys;
};

class CancelledJourney : public Journeys, public ::testing::WithParamInterface<Cancelled> {};

TEST_P(CancelledJourney, SavesNothing)
{
    HeadlessRun r = Run(GetParam().keys);
    ExpectFiles(r, {});
}

INSTANTIATE_TEST_SUITE_P(EachPage, CancelledJourney, ::testing::Values(
    // Keyboards left with Exit, values stepped and stepped back.
    Cancelled{"ModelSetup", "Down Enter Enter Enter Exit Down*7 Enter Enter Exit "
                            "Up*5 Right Left Down Left Right Exit"},
    Cancelled{"Swash", "Down*3 Enter Right Left Down Right Left Down Enter Enter "
                       "Down*3 Left Right Exit"},
    Cancelled{"ProtocolOptions", "Down*6 Enter Down Up Left Exit"},
    Cancelled{"FileList", "Enter Down Exit Right Enter Down Exit Right*2 Enter Exit "
                          "Down*2 Enter Down Exit"}),
    [](const ::testing::TestParamInfo<Cancelled> &info) { return std::string(info.param.name); });

TEST_F(Journeys, CancelledTrainerPageSavesNothing)
{
    // A model whose trainer input the page set to "Channel" and saved.
    HeadlessRun first = Run("Down*5 Right");
    std::string model1 = ReadFile(first.Data() + "/models/model1.ini");
    ASSERT_NE(model1.find("[ppm-in]\nmode=channel\n"), std::string::npos) << model1;
    HeadlessRun r = Run("Down*5 Enter Down*3 Right Left Down Left Right Exit",
                        [&](const std::string &data) { WriteFile(data + "/models/model1.ini", model1); });
    ExpectFiles(r, {}, {{"models/model1.ini", model1}});
}

}  // namespace
