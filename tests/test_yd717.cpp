// YD717 and its formats over the nRF24L01: set-up with and without
// automatic acknowledgement, the address of an id, the acknowledgement test
// of the model's own address (passed on the desktop chip, timed out on a
// scripted one, skipped with "USE A.ACK" off), the fall-back bind, stick and
// trim bytes of every format at and beyond the ends, flags, the per-packet
// line, and the headless handset. Values worked out here.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

enum Format { YD717 = 0, SKYWLKR, XINXUN, NIHUI, SYMAX4 };
const char *const format_names[] = {"YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4"};

const uint8_t TIMED_OUT = 0x1E;      // STATUS with MAX_RT alone
const uint8_t SENT = 0x2E;

class Yd717 : public NrfProtocolTest {
protected:
    Yd717() : NrfProtocolTest(PROTOCOL_YD717, YD717_Cmds, 9) {}
    void start_format(Format f, uint32_t fixed_id = 0, const char *ack = "Yes")
    {
        ASSERT_TRUE(radio::set_option("Format", format_names[f]));
        ASSERT_TRUE(radio::set_option("USE A.ACK", ack));
        start(fixed_id);
    }
    // Started and past the acknowledged first packet.
    void fly(Format f)
    {
        start_format(f);
        run(2);
    }
};

// Generator (0xB2C54A2F, fixed_id bytes, four zero steps): the state high
// byte first, then 0xC1.
const Bytes addr0 = {0xAD, 0x92, 0x44, 0xD5, 0xC1};
const Bytes addr123456 = {0xC6, 0xCF, 0x01, 0x0F, 0xC1};

// The eight bytes as the format lays them out, the complemented sum after
// them for all but YD717.
Bytes finish(Format f, Bytes p)
{
    if (f != YD717) {
        uint8_t s = 0;
        for (uint8_t b : p)
            s += b;
        p.push_back((uint8_t)~s);
    }
    return p;
}

// c = (value * 255 / 10000 + 256) >> 1 of each stick.
struct Sticks {
    uint8_t ail = 128, ele = 128, thr = 128, rud = 128;   // the c values
    uint8_t flags = 0;
};

Bytes flight(Format f, const Sticks &s)
{
    uint8_t ail = 255 - s.ail, ail_trim = ail >> 1;
    uint8_t ele = s.ele, ele_trim = ele >> 1;
    uint8_t rud = f == XINXUN ? s.rud : 255 - s.rud, rud_trim = (uint8_t)(255 - s.rud) >> 1;
    if (f == YD717)
        return finish(f, {s.thr, rud, ele_trim, ele, ail, ail_trim, rud_trim, s.flags});
    return finish(f, {s.thr, rud, rud_trim, ele, ail, ele_trim, ail_trim, s.flags});
}

Bytes bind_packet(Format f, const Bytes &addr)
{
    return finish(f, {addr[0], addr[1], addr[2], addr[3], 0x56, 0xAA, (uint8_t)(f == NIHUI ? 0 : 0x32), 0});
}

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

struct SetupCase {
    const char *ack;
    uint8_t en_aa;
};

class Yd717Setup : public Yd717, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(Yd717Setup, StartSetsTheAddressOneMegabitAcknowledgementAndBank1Set1)
{
    start_format(YD717, 0, GetParam().ack);
    EXPECT_EQ(radio::first_delay(), 500u);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x20, 0x0A}, {0x21, GetParam().en_aa}, {0x22, 0x3F}, {0x23, 0x03}, {0x24, 0x1A}, {0x25, 60},
        {0x26, 0x07}, {0x26, 0x03}, {0x27, 0x70}, {0x2C, 0xC3}, {0x2D, 0xC4}, {0x2E, 0xC5}, {0x2F, 0xC6},
        {0x31, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8}, {0x35, 8}, {0x36, 8}, {0x37, 0x00}, {0x3C, 0x3F},
        {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x3F}, {0x3D, 0x07},
        with_command(0x2A, addr0), with_command(0x30, addr0),
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
}

INSTANTIATE_TEST_SUITE_P(Ack, Yd717Setup, ::testing::Values(SetupCase{"Yes", 0x3F}, SetupCase{"No", 0x00}));

TEST_F(Yd717, DesktopChipCountsAsAcknowledgedSoFlightFollowsTheFirstPacket)
{
    start_format(YD717, 123456);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x27, 0x30}, {0xE1}, with_command(0xA0, flight(YD717, Sticks()))}));
    t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x07, 0xFF}}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(sent(3, &d), std::vector<Bytes>(3, flight(YD717, Sticks())));
    EXPECT_EQ(d, std::vector<unsigned>(5, 1000));
}

TEST_F(Yd717, WithoutAcknowledgementTheStatusIsNotEvenRead)
{
    start_format(SKYWLKR, 0, "No");
    run(1);
    EXPECT_TRUE(run(1).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

class Yd717Formats : public Yd717, public ::testing::WithParamInterface<Format> {};

TEST_P(Yd717Formats, NoAnswerOnTheOwnAddressBindsOnTheFormatsBindAddressThenTriesAgain)
{
    Format f = GetParam();
    start_format(f, 123456);
    run(1);
    radio::answer(NRF24L01, 0x07, {TIMED_OUT});
    std::vector<Bytes> t = run(1);
    Bytes bind_addr(5, f == NIHUI ? 0x64 : f == SYMAX4 ? 0x60 : 0x65);
    std::vector<Bytes> expect = {{0x07, 0xFF}, with_command(0x2A, bind_addr), with_command(0x30, bind_addr),
                                 {0x27, 0x30}, {0xE1}, with_command(0xA0, bind_packet(f, addr123456))};
    EXPECT_EQ(t, expect);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
    EXPECT_EQ(sent(5), std::vector<Bytes>(5, bind_packet(f, addr123456)));
    // the own address again, a flight packet, and this time an answer
    t = run(1);
    EXPECT_EQ(std::vector<Bytes>(t.begin(), t.begin() + 2),
              (std::vector<Bytes>{with_command(0x2A, addr123456), with_command(0x30, addr123456)}));
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{flight(f, Sticks())}));
    radio::answer(NRF24L01, 0x07, {SENT});
    EXPECT_TRUE(payloads(run(1)).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(f, Sticks())}));
}

INSTANTIATE_TEST_SUITE_P(All, Yd717Formats, ::testing::Values(YD717, SKYWLKR, XINXUN, NIHUI, SYMAX4),
                         [](const ::testing::TestParamInfo<Format> &i) {
                             std::string n = format_names[i.param];
                             n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                             return n;
                         });

TEST_F(Yd717, CentredSticksGive128And127)
{
    // throttle and elevator 128, aileron and rudder 127 (XinXun's rudder 128)
    EXPECT_EQ(flight(YD717, Sticks()), (Bytes{128, 127, 64, 128, 127, 63, 63, 0}));
    Bytes x = flight(XINXUN, Sticks());
    EXPECT_EQ(Bytes(x.begin(), x.begin() + 8), (Bytes{128, 128, 63, 128, 127, 64, 63, 0}));
    fly(XINXUN);
    EXPECT_EQ(sent(1), (std::vector<Bytes>{x}));
}

struct StickCase {
    const char *name;
    Format format;
    int ch;
    int32_t value;
    Sticks s;
};

Sticks stick(uint8_t Sticks::*f, uint8_t v)
{
    Sticks s;
    s.*f = v;
    return s;
}

class Yd717Sticks : public Yd717, public ::testing::WithParamInterface<StickCase> {};

TEST_P(Yd717Sticks, SticksTrimsAndFlagsGoIntoTheFormatsBytes)
{
    const StickCase &c = GetParam();
    fly(c.format);
    Channels[c.ch - 1] = c.value;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(c.format, c.s)}));
}

INSTANTIATE_TEST_SUITE_P(Values, Yd717Sticks, ::testing::Values(
    StickCase{"AileronHigh", YD717, 1, 10000, stick(&Sticks::ail, 255)},
    StickCase{"ElevatorLow", YD717, 2, -10000, stick(&Sticks::ele, 0)},
    StickCase{"ThrottleBeyondHigh", YD717, 3, 13000, stick(&Sticks::thr, 255)},
    StickCase{"RudderHigh", YD717, 4, 10000, stick(&Sticks::rud, 255)},
    StickCase{"RudderStep", SKYWLKR, 4, 40, stick(&Sticks::rud, 128)},        // (1 + 256) >> 1
    StickCase{"XinXunRudderHigh", XINXUN, 4, 10000, stick(&Sticks::rud, 255)},
    StickCase{"NiHuiElevatorHigh", NIHUI, 2, 10000, stick(&Sticks::ele, 255)},
    StickCase{"SymaX4AileronLow", SYMAX4, 1, -10000, stick(&Sticks::ail, 0)},
    StickCase{"Channel5SetsTheLowNibble", YD717, 5, 1, stick(&Sticks::flags, 0x0F)},
    StickCase{"Channel6", SKYWLKR, 6, 1, stick(&Sticks::flags, 0x80)},
    StickCase{"Channel7", YD717, 7, 1, stick(&Sticks::flags, 0x40)},
    StickCase{"Channel8", YD717, 8, 1, stick(&Sticks::flags, 0x20)},
    StickCase{"Channel9", YD717, 9, 1, stick(&Sticks::flags, 0x10)}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Yd717, FlagsAreKeptAndClearedChannelByChannel)
{
    fly(YD717);
    Channels[4] = 1;
    Channels[5] = 1;
    Sticks s;
    s.flags = 0x8F;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(YD717, s)}));
    Channels[4] = 0;
    s.flags = 0x80;
    EXPECT_EQ(sent(1), (std::vector<Bytes>{flight(YD717, s)}));
}

TEST_F(Yd717, EveryFlightPacketPrintsItsSticks)
{
    fly(YD717);
    printed();
    Channels[0] = 10000;
    run(1);
    EXPECT_EQ(printed(), "ail   0+  0, ele 128+ 64, thr 128, rud 127+ 63, flags 0x00\n");
}

TEST_F(Yd717, PowerChangeIsWrittenAfterTheNextPacket)
{
    fly(YD717);
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(run(1).back(), (Bytes{0x26, 0x07}));
}

TEST_F(Yd717, CommandsAnswerNineChannelsFiveByDefaultAndTheOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 9u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 5u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 1u);
    const char *const *o = (const char *const *)cmd(PROTOCMD_GETOPTIONS);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o[0], "Format");
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(o[1 + i], format_names[i]);
    EXPECT_EQ(o[6], nullptr);
    EXPECT_STREQ(o[7], "USE A.ACK");
    EXPECT_STREQ(o[8], "Yes");
    EXPECT_STREQ(o[9], "No");
    EXPECT_EQ(o[10], nullptr);
    EXPECT_EQ(o[11], nullptr);
}

TEST(Yd717Handset, ModelIsAcknowledgedThenSendsItsSticksEveryMillisecond)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("YD717", 5, "AETR", {"Format=YD717"}));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto from = [](const std::vector<int32_t> &ch) {
        auto c = [&](int n) {
            int32_t v = ch[n - 1];
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            return (uint8_t)((v * 255 / 10000 + 256) >> 1);
        };
        Sticks s;
        s.ail = c(1), s.ele = c(2), s.thr = c(3), s.rud = c(4);
        return flight(YD717, s);
    };
    Bytes before = from(h.channels[0]), after = from(h.channels[1]);
    ASSERT_NE(before, after);
    ASSERT_GT(h.payloads.size(), 1000u);
    EXPECT_EQ(h.payloads.back().bytes, after);
    for (const auto &p : h.payloads)
        EXPECT_EQ(p.bytes.size(), 8u);
    size_t first = 0;      // the first packets go before the sticks are centred
    while (first < h.payloads.size() && h.payloads[first].bytes != before)
        first++;
    ASSERT_LT(first, 20u);
    for (size_t k = first; k < h.payloads.size(); k++)
        EXPECT_TRUE(h.payloads[k].bytes == before || h.payloads[k].bytes == after) << k;
    unsigned span = h.payloads.back().ms - h.payloads.front().ms;
    EXPECT_NEAR((double)h.payloads.size(), (double)span, 2.0);   // one call without a packet
    EXPECT_EQ(LinesStartingWith(h.run.out, "ail ").size(), h.payloads.size());
}

}  // namespace
