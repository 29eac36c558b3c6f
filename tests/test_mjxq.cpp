// MJXq over the nRF24L01 in its six formats: set-up (XN297 or plain),
// the fixed identities chosen by the fixed id, 20 bind packets on the bind
// channels then flight on the flight channels, two packets per hop channel
// every 150 us, sticks, trims, each format's flag bits, the pan and tilt
// blink, the checksum and the headless handset. XN297 frames are checked
// against the reference; every value is worked out here.
#include <gtest/gtest.h>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

const Bytes addr_77 = {0x6D, 0x6A, 0x77, 0x77, 0x77};
const Bytes addr_73 = {0x6D, 0x6A, 0x73, 0x73, 0x73};

// Bytes 10, 11 and 14 of a packet.
struct Flags {
    uint8_t b10, b11, b14;
};

// A packet: throttle, rudder, elevator, aileron bytes, trims, id, flags, sum.
Bytes packet(Bytes sticks, uint8_t trim_e, uint8_t trim_a, const Bytes &id, Flags f)
{
    Bytes p = sticks;
    p.insert(p.end(), {0x40, trim_e, trim_a});
    p.insert(p.end(), id.begin(), id.end());
    p.insert(p.end(), {f.b10, f.b11, 0, 0, f.b14});
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum += b;
    p.push_back(sum);
    return p;
}

// Centred: throttle 0x80, rudder 0, elevator 0 ^ 0x80, aileron 0; the trims
// from the elevator (bit 7 set: 0x80 >> 1) and aileron ((0x7F - 0) >> 1).
const Bytes centre = {0x80, 0x00, 0x80, 0x00};
Bytes centred(const Bytes &id, Flags f) { return packet(centre, 0x40, 0x3F, id, f); }

struct FormatCase {
    const char *format;
    uint32_t fixed_id;
    bool xn297;
    Bytes address;
    uint8_t rate;          // RF_SETUP after the bit rate
    Bytes bind_channels;
    Bytes flight_channels;
    Bytes txid;
    Flags flags;           // with every channel at 0
};

// WLH08, fixed id 0: generator 0xAD9244D5, id (s >> 16) & 0xF8, s >> 8, s.
const FormatCase wlh08 = {"WLH08", 0, true, addr_77, 0x07, {18, 34, 50, 66}, {18, 34, 50, 66},
                          {0x90, 0x44, 0xD5}, {0x00, 0x00, 0x04}};
const FormatCase formats[] = {
    wlh08,
    // 4 % 3 = row 1
    {"X600", 4, true, addr_73, 0x07, {10, 53, 66, 61}, {10, 60, 54, 63}, {0xC8, 0x6E, 0x02}, {0x00, 0x00, 0x02}},
    // 2 % 3 = row 2; byte 10 always has 0x10
    {"X800", 2, true, addr_73, 0x07, {10, 53, 66, 61}, {10, 67, 54, 63}, {0x48, 0x6A, 0x40}, {0x10, 0x00, 0x02}},
    // row 0's id, the format's own flight channels
    {"H26D", 0, false, addr_77, 0x07, {54, 62, 70, 46}, {50, 62, 66, 78}, {0xF8, 0x4F, 0x1C}, {0x00, 0x00, 0x04}},
    // byte 10 ORed with 0x40; byte 14 loses 0x04
    {"H26WH", 5, false, addr_77, 0x07, {54, 62, 70, 46}, {71, 66, 55, 50}, {0xA4, 0x03, 0x00}, {0x40, 0x00, 0x00}},
    // 9 & 7 = row 1, 250 kbps
    {"E010", 9, true, addr_77, 0x27, {54, 62, 70, 46}, {46, 54, 62, 70}, {0x90, 0x1C, 0x00}, {0x00, 0x00, 0x04}},
};

class Mjxq : public NrfProtocolTest {
protected:
    Mjxq() : NrfProtocolTest(PROTOCOL_MJXQ, MJXq_Cmds, 12) {}
    void start(const FormatCase &c, ProtoCmds cmd = PROTOCMD_INIT)
    {
        ASSERT_TRUE(radio::set_option("Format", c.format));
        printed();
        begin(c.fixed_id, cmd, 500);
    }
    // Started, the 20 bind packets sent and the flight channels set.
    void fly(const FormatCase &c)
    {
        start(c);
        run(1 + 20 + 1);
    }
    Bytes next_packet()
    {
        std::vector<Bytes> p = payloads(run(1));
        EXPECT_EQ(p.size(), 1u);
        return p.empty() ? Bytes() : p[0];
    }
    // What goes over the bus for packet msg in format c.
    static Bytes on_air(const FormatCase &c, const Bytes &msg)
    {
        if (!c.xn297)
            return msg;
        xn297::Frame f;
        f.address = c.address;
        return xn297::Plain(f, msg);
    }
};

Bytes with_cmd(uint8_t cmd, const Bytes &data)
{
    Bytes b = {cmd};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// ------------------------------------------------------------ formats

class MjxqFormat : public Mjxq, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(MjxqFormat, SetUpWritesTheFormatsAddressBitRateAndBank1Set1)
{
    const FormatCase &c = GetParam();
    start(c);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    if (c.xn297)
        expect.insert(expect.end(), {{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}});
    else
        expect.push_back(with_cmd(0x30, c.address));
    std::vector<Bytes> regs = {
        {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01}, {0x24, 0x00}, {0x31, 16},
        {0x26, c.rate}, {0x26, (uint8_t)(c.rate & ~0x04)},          // 10 mW: power field 1
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x00}, {0x50, 0x73},
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    EXPECT_GT(PROTOCOL_Binding(), 0u);
}

TEST_P(MjxqFormat, TwentyBindPacketsThenFlightTwoPerHopChannelEvery150Us)
{
    const FormatCase &c = GetParam();
    start(c);
    EXPECT_LE(PROTOCOL_Binding(), 3u);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);           // the first call only moves on
    EXPECT_TRUE(payloads(t).empty());

    t = run(20, &d);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 20u);
    Bytes bind = centred(c.txid, c.flags);
    bind[14] = 0xC0;
    bind[15] = (uint8_t)(bind[15] - c.flags.b14 + 0xC0);
    Bytes channels;
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(p[i], on_air(c, bind)) << i;
        channels.push_back(c.bind_channels[(i / 2) % 4]);
    }
    EXPECT_EQ(radio::nrf::channels(t), channels);
    EXPECT_GT(PROTOCOL_Binding(), 0u);

    t = run(1, &d);                               // the end of the bind
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    t = run(16, &d);
    p = payloads(t);
    ASSERT_EQ(p.size(), 16u);
    channels.clear();
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(p[i], on_air(c, centred(c.txid, c.flags))) << i;
        // twenty bind packets left the hop step at 4 (the third channel)
        channels.push_back(c.flight_channels[((20 + i) / 2) % 4]);
    }
    EXPECT_EQ(radio::nrf::channels(t), channels);
    EXPECT_EQ(d, std::vector<unsigned>(1 + 20 + 1 + 16, 150));
}

TEST_P(MjxqFormat, EachPacketGoesThroughItsFormatsPath)
{
    const FormatCase &c = GetParam();
    fly(c);
    std::vector<Bytes> t = run(1);
    std::vector<Bytes> expect = {{0x25, c.flight_channels[2]}, {0x27, 0x70}, {0xE1}};
    if (c.xn297) {
        expect.push_back({0x20, 0x02});         // XN297 CRC in software: the chip's own off
    } else {
        std::vector<Bytes> tx = radio::nrf::tx_mode();
        expect.insert(expect.end(), tx.begin(), tx.end());
    }
    expect.push_back(with_cmd(0xA0, on_air(c, centred(c.txid, c.flags))));
    EXPECT_EQ(t, expect);
}

INSTANTIATE_TEST_SUITE_P(Formats, MjxqFormat, ::testing::ValuesIn(formats),
    [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.format); });

// ------------------------------------------------------- sticks, trims

struct StickCase {
    const char *name;
    int32_t ch[4];         // aileron, elevator, throttle, rudder
    Bytes sticks;          // throttle, rudder, elevator, aileron bytes
    uint8_t trim_e, trim_a;
};

class MjxqSticks : public Mjxq, public ::testing::WithParamInterface<StickCase> {};

TEST_P(MjxqSticks, SignAndMagnitudeBytesWithTrimsFollowingTheSticks)
{
    const StickCase &c = GetParam();
    fly(wlh08);
    for (int i = 0; i < 4; i++)
        Channels[i] = c.ch[i];
    EXPECT_EQ(next_packet(), on_air(wlh08, packet(c.sticks, c.trim_e, c.trim_a, wlh08.txid, wlh08.flags)));
}

INSTANTIATE_TEST_SUITE_P(Sticks, MjxqSticks, ::testing::Values(
    // m = |v| * 127 / 10000, bit 7 the sign; throttle unsigned 127 - m or 128 + m;
    // elevator XOR 0x80; trims e >> 1 with bit 7 set, else (0x7F - e) >> 1
    StickCase{"Centred", {0, 0, 0, 0}, {0x80, 0x00, 0x80, 0x00}, 0x40, 0x3F},
    StickCase{"FullUp", {10000, 10000, 10000, 10000}, {0xFF, 0x7F, 0xFF, 0x7F}, 0x7F, 0x00},
    StickCase{"FullDown", {-10000, -10000, -10000, -10000}, {0x00, 0xFF, 0x7F, 0xFF}, 0x00, 0x7F},
    // 5000 -> 63 (63.5 truncated)
    StickCase{"Half", {5000, -5000, -5000, 5000}, {0x40, 0x3F, 0x3F, 0x3F}, 0x20, 0x20},
    StickCase{"BeyondFullIsClamped", {-25000, 25000, 25000, -25000}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x7F, 0x7F},
    // 79 -> 1; -78 -> 0 with the sign bit: 0x80
    StickCase{"SmallestStep", {79, -79, 79, -78}, {0x81, 0x80, 0x01, 0x01}, 0x3F, 0x3F}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Mjxq, Channel9AbovePinsBothTrimsAtTheCentre)
{
    fly(wlh08);
    Channels[0] = 10000;
    Channels[1] = -7000;
    Channels[8] = 1;
    // channel 9 is also byte 10's 0x01 in WLH08
    EXPECT_EQ(next_packet(),
              on_air(wlh08, packet({0x80, 0x00, 0x58, 0x7F}, 0x40, 0x40, wlh08.txid, {0x01, 0x00, 0x04})));
}

// -------------------------------------------------------------- flags

struct FlagCase {
    const char *name;
    const FormatCase *format;
    int32_t ch[12];
    Flags flags;
};

class MjxqFlags : public Mjxq, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(MjxqFlags, SwitchChannelsSetTheFormatsBits)
{
    const FlagCase &c = GetParam();
    fly(*c.format);
    for (int i = 4; i < 12; i++)
        Channels[i] = c.ch[i];
    uint8_t trim_a = c.ch[8] > 0 ? 0x40 : 0x3F;
    EXPECT_EQ(next_packet(), on_air(*c.format, packet(centre, 0x40, trim_a, c.format->txid, c.flags)));
}

const FormatCase &fmt(int i) { return formats[i]; }

INSTANTIATE_TEST_SUITE_P(Formats, MjxqFlags, ::testing::Values(
    // channel 5 < 0: 0x20; 6: 0x01, 7: 0x08, 8: 0x10 of byte 14 (with 0x04); 9: 0x01, 10: 0x02 of byte 10
    FlagCase{"Wlh08All", &fmt(0), {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1}, {0x03, 0x00, 0x3D}},
    FlagCase{"Wlh08Channel5High", &fmt(0), {0, 0, 0, 0, 10000, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x00, 0x04}},
    FlagCase{"E010All", &fmt(5), {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1}, {0x03, 0x00, 0x3D}},
    // channel 5 < 0: byte 10 0x02; 10: byte 11 0x01; 6: 0x04, 11: 0x10, 9: 0x20 of byte 14 (with 0x02)
    FlagCase{"X600All", &fmt(1), {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1}, {0x02, 0x01, 0x36}},
    FlagCase{"X600Channels7And8DoNothing", &fmt(1), {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, {0x00, 0x00, 0x02}},
    // 0x10, channel 5 < 0: 0x02, 11: 0x01 of byte 10; 6: 0x04, 7: 0x08, 8: 0x10 of byte 14 (with 0x02)
    FlagCase{"X800All", &fmt(2), {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1}, {0x13, 0x00, 0x1E}},
    // H26D as WLH08 (pan and tilt centred)
    FlagCase{"H26dAll", &fmt(3), {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 0, 0}, {0x03, 0x00, 0x3D}},
    // H26WH: byte 10 | 0x40; byte 14 without 0x20 and 0x04, 0x02 when channel 5 > 0
    FlagCase{"H26whChannel5Low", &fmt(4), {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 0, 0}, {0x43, 0x00, 0x19}},
    FlagCase{"H26whChannel5High", &fmt(4), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0x40, 0x00, 0x02}}),
    [](const ::testing::TestParamInfo<FlagCase> &i) { return std::string(i.param.name); });

TEST_F(Mjxq, ABindPacketsByte14IsC0WhateverTheFlags)
{
    Channels[4] = -1;
    Channels[8] = Channels[9] = 1;
    start(formats[1]);                            // X600
    run(1);
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    // X600: byte 10 0x02 (channel 5 < 0), byte 11 0x01 (channel 10)
    EXPECT_EQ(p[0], on_air(formats[1], packet(centre, 0x40, 0x40, formats[1].txid, {0x02, 0x01, 0xC0})));
}

struct PanTiltCase {
    const char *name;
    int32_t ch11, ch12;
    uint8_t bits;          // byte 10 while the blink is on
};

class MjxqPanTilt : public Mjxq, public ::testing::WithParamInterface<PanTiltCase> {};

TEST_P(MjxqPanTilt, H26PanAndTiltBlinkSixteenPacketsInThirtyTwo)
{
    const PanTiltCase &c = GetParam();
    for (int f : {3, 4}) {
        fly(formats[f]);
        Channels[10] = c.ch11;
        Channels[11] = c.ch12;
        std::vector<Bytes> p = payloads(run(64));
        ASSERT_EQ(p.size(), 64u);
        uint8_t base = f == 4 ? 0x40 : 0x00;
        int on = 0, runs = 0;
        for (int i = 0; i < 64; i++) {
            uint8_t b10 = p[i][10];
            ASSERT_TRUE(b10 == base || b10 == (base | c.bits)) << f << " " << i;
            on += b10 != base;
            if (i > 0 && b10 != p[i - 1][10])
                runs++;
        }
        if (c.bits) {
            EXPECT_EQ(on, 32) << f;
            EXPECT_GE(runs, 3) << f;     // changes every 16 packets
            for (int i = 1; i < 64; i++) {
                if (p[i][10] != p[i - 1][10]) {
                    for (int k = 1; k < 16 && i + k < 64; k++)
                        EXPECT_EQ(p[i + k][10], p[i][10]) << f << " " << i << " " << k;
                }
            }
        } else {
            EXPECT_EQ(on, 0) << f;
        }
        MJXq_Cmds(PROTOCMD_DEINIT);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, MjxqPanTilt, ::testing::Values(
    // channel 11 negative 0x08, positive 0x04; channel 12 negative 0x20, positive 0x10
    PanTiltCase{"PanLowTiltHigh", -10000, 10000, 0x18},
    PanTiltCase{"PanHighTiltLow", 5001, -5001, 0x24},
    PanTiltCase{"AtTheLimitNothing", 5000, -5000, 0x00}),
    [](const ::testing::TestParamInfo<PanTiltCase> &i) { return std::string(i.param.name); });

// -------------------------------------------------- checksum, lines, power

TEST_F(Mjxq, ChecksumIsTheSumOfTheFifteenBytesModulo256)
{
    fly(formats[3]);                              // H26D: the packet is on the bus as it is
    Channels[2] = 10000;
    Channels[5] = Channels[6] = Channels[7] = 1;
    Bytes p = next_packet();
    ASSERT_EQ(p.size(), 16u);
    // FF 00 80 00 40 40 3F F8 4F 1C 00 00 00 00 1D add up to 0x3BE
    EXPECT_EQ(p, (Bytes{0xFF, 0x00, 0x80, 0x00, 0x40, 0x40, 0x3F, 0xF8, 0x4F, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x1D,
                        0xBE}));
}

TEST_F(Mjxq, EachPacketPrintsTheNextChannelTheBindFlagAndItsBytes)
{
    start(formats[3]);
    run(1);
    printed();
    run(2);
    // bind packets 1 and 2 on 54, the next on 62
    Bytes b = centred(formats[3].txid, formats[3].flags);
    b[14] = 0xC0;
    b[15] = (uint8_t)(b[15] - 0x04 + 0xC0);
    std::string bytes;
    char hex[4];
    for (int i = 1; i < 16; i++) {
        snprintf(hex, sizeof(hex), " %02x", b[i]);
        bytes += hex;
    }
    EXPECT_EQ(printed(), "next chan 0x36, bind 1, data 80" + bytes + "\n" +
                         "next chan 0x3e, bind 1, data 80" + bytes + "\n");
}

TEST_F(Mjxq, APowerChangeIsWrittenWithTheNextPacket)
{
    fly(wlh08);
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x07}));
    EXPECT_TRUE(radio::nrf::reg_writes(run(1), 0x06).empty());
}

TEST_F(Mjxq, BindCommandStartsLikeInit)
{
    start(wlh08, PROTOCMD_BIND);
    std::vector<Bytes> p = payloads(run(22));
    EXPECT_EQ(p.size(), 20u);
}

// ---------------------------------------------------------- commands

TEST_F(Mjxq, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 12u);
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ((intptr_t)MJXq_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 0;
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_CURRENT_ID), 0u);
    Model.fixed_id = 77;
    EXPECT_EQ(MJXq_Cmds(PROTOCMD_CURRENT_ID), 77u);
    const char *const *opts = (const char *const *)MJXq_Cmds(PROTOCMD_GETOPTIONS);
    const char *expect[] = {"Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", nullptr, nullptr};
    for (int i = 0; i < 9; i++) {
        if (expect[i]) {
            EXPECT_STREQ(opts[i], expect[i]) << i;
        } else {
            EXPECT_EQ(opts[i], nullptr) << i;
        }
    }
}

TEST_F(Mjxq, StopAndResetStopTheTimerAndResetTheChip)
{
    start(wlh08);
    radio::take();
    EXPECT_EQ((intptr_t)MJXq_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)MJXq_Cmds(PROTOCMD_RESET), 1);
}

TEST_F(Mjxq, AFormatOutOfRangeIsWlh08)
{
    for (int16_t v : {-1, 6, 300}) {
        Model.proto_opts[0] = v;
        Model.fixed_id = 0;
        radio::take();
        MJXq_Cmds(PROTOCMD_INIT);
        run(1);
        std::vector<Bytes> t = run(1);
        EXPECT_EQ(radio::nrf::channels(t), (Bytes{18})) << v;
        Bytes bind = centred(wlh08.txid, wlh08.flags);
        bind[14] = 0xC0;
        bind[15] = (uint8_t)(bind[15] - 0x04 + 0xC0);
        EXPECT_EQ(payloads(t), std::vector<Bytes>{on_air(wlh08, bind)}) << v;
    }
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_model.h"

namespace {

const char *const mjxq_model =
    "name=MJX quad\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=MJXq\n"
    "num_channels=12\n"
    "tx_power=150mW\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

TEST(MjxqHandset, ModelBindsThenSendsItsSticksEvery150Us)
{
    HeadlessRun r = RunModelHeadless(mjxq_model, "trace-spi trace.txt\n"
                                                 "wait 1000\n"
                                                 "channels\n"
                                                 "key q 3\n"
                                                 "wait 100\n"
                                                 "channels\n"
                                                 "wait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    ASSERT_NE(before[2], after[2]);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    xn297::Frame f;
    f.address = addr_77;
    // the generator's id of fixed id 0 and the sticks of a `channels` line
    auto expected = [&](const std::vector<int32_t> &ch, bool bind) {
        auto m = [](int32_t v) {
            v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
            uint8_t mag = (uint8_t)((v < 0 ? -v : v) * 127 / 10000);
            return (uint8_t)(v < 0 ? 0x80 | mag : mag);
        };
        uint8_t t = m(ch[2]);
        uint8_t e = m(ch[1]) ^ 0x80, a = m(ch[0]);
        Bytes p = packet({(uint8_t)(t & 0x80 ? 0x7F - (t & 0x7F) : 0x80 + t), m(ch[3]), e, a},
                         e & 0x80 ? e >> 1 : (0x7F - e) >> 1, a & 0x80 ? a >> 1 : (0x7F - a) >> 1, wlh08.txid,
                         {0x00, 0x00, (uint8_t)(bind ? 0xC0 : 0x04)});
        return xn297::Plain(f, p);
    };
    std::vector<unsigned> times;
    std::vector<Bytes> packets;
    for (const auto &t : trace) {
        if (t.bytes[0] == 0xA0) {
            packets.push_back(Bytes(t.bytes.begin() + 1, t.bytes.end()));
            times.push_back(t.ms);
        }
    }
    ASSERT_GT(packets.size(), 6000u);
    // twenty bind packets, then flight (the sticks settle in the first
    // mixer passes, during the bind)
    EXPECT_EQ(packets[19], expected(before, true));
    EXPECT_EQ(packets[20], expected(before, false));
    // 1000 / 150 packets a millisecond
    double per_ms = (packets.size() - 21) / (double)(times.back() - times[21]);
    EXPECT_NEAR(per_ms, 1000.0 / 150, 0.05);
    size_t mid = 0;
    while (mid < times.size() && times[mid] < 1000)
        mid++;
    ASSERT_LT(mid, times.size());
    EXPECT_EQ(packets[mid - 1], expected(before, false));
    EXPECT_EQ(packets.back(), expected(after, false));
    EXPECT_EQ(LinesStartingWith(r.out, "next chan ").size(), packets.size());
}

}  // namespace
