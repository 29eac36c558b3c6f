// DSM2 and DSMX over the CYRF6936: the start-up and bind register sets, the
// DSM2 channel pair and the DSMX hop list, the channel, CRC seed and codes
// before every packet, bind and data packets, the 22 ms frame, telemetry
// frames into the Telemetry record, and the shipped DSMX plane flown on the
// headless handset. Every expected value is worked out here from the packet
// format; the protocol's callback is called directly.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <set>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "headless_model.h"
#include "headless_run.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "misc.h"
#include "telemetry.h"
#include "target/common/emu/gui_state.h"

using radio::Bytes;
using radio::run;
using radio::with;
using radio::append;
using radio::bytes_of;
using radio::count;
using radio::cyrf::channel_writes;
using radio::cyrf::packets;
using Traffic = std::vector<Bytes>;

// The handset's transmitter id; its first four bytes are on the air.
static const uint8_t M[4] = {0x4F, 0x73, 0x14, 0xA6};
// NOT(m0 * 256 + m1), and its complement for every second packet.
static const uint16_t CRC = 0xB08C;
// The id bytes 0x4F and 0x73 make 0x4F73 and NOT of that is 0xB08C, so the complement brings the
// two id bytes back unchanged.
static const uint16_t CRC_INV = 0x4F73;
// SOP column (m0 + m1 + m2 + 2) AND 7 = 216 AND 7 = 0; data column 7 - 0 = 7.

// The codes of each PN row that column 0 (SOP) and columns 7, 8 (data) give.
struct RowCodes {
    // Eight bytes each. The data code is loaded as two such halves, data1 before data2.
    Bytes sop, data1, data2;
};
// Indexed by PN row. DSMX takes (channel - 2) mod 5 and DSM2 takes channel mod 5, so the same
// channel gives different codes in the two protocols.
static const RowCodes ROWS[5] = {
    {{0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8}, {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
     {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86}},
    {{0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3}, {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
     {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97}},
    {{0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97}, {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
     {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E}},
    {{0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E}, {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
     {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93}},
    {{0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93}, {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
     {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8}},
};
// Stands in for data2 of row 3 when the OrangeRx option is on. It is that code moved along by one
// byte, with 0x88 in front and the last byte dropped.
static const Bytes ORANGERX = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

// The DSMX hop list of this id: id = NOT 0x4F7314A6 = 0xB08CEB59 (odd, so
// every channel is even), t = t * 0x19660D + 0x3C6EF35F, channel
// (t >> 8) mod 73 + 3, at most 8 / 7 / 8 in the three bands.
static const Bytes DSMX_HOPS = {68, 6, 16, 54, 56, 8, 12, 14, 40, 38, 52, 70,
                                10, 48, 58, 30, 64, 34, 46, 60, 22, 4, 32};

// The ten quiet channels the desktop scan gives (every reading equal):
// from 4, each pick blocks itself, the four below and the four above.
static const Bytes DSM2_QUIET = {4, 9, 14, 19, 24, 29, 34, 39, 44, 49};

// Channel, CRC seed, SOP code and the two data codes before a packet.
static Traffic rf_setup(uint8_t ch, uint16_t seed, int row, bool orangerx = false)
{
    // The order matters, as the tests compare it exactly. The seed goes low byte first, and the
    // two halves of the data code go to the same register one after the other. A CYRF6936 write
    // sets the top bit of the register number, so 0x80 is the channel register.
    return {{0x80, ch}, {0x95, (uint8_t)(seed & 0xFF)}, {0x96, (uint8_t)(seed >> 8)},
            with(0xA2, ROWS[row].sop), with(0xA3, ROWS[row].data1),
            with(0xA3, orangerx ? ORANGERX : ROWS[row].data2)};
}

// Ten transfers, ending with the preamble. They are sent at start, and again when a telemetry
// error restarts the chip.
static Traffic startup_set()
{
    return {{0x83, 0x3F}, {0x86, 0x4A}, {0x92, 0x0A}, {0x9B, 0x55}, {0x9C, 0x05},
            {0xB2, 0x3C}, {0xB5, 0x14}, {0x81, 0x10}, {0xA8, 0x02}, {0xA4, 0x04, 0x33, 0x33}};
}
// Replaces the bind-time settings of the same registers, so it has to follow the bind packet. A
// start without binding sends it too, in the channel selection step.
static const Traffic TRANSFER_SET = {{0x83, 0x2F}, {0x90, 0xEA}, {0x9E, 0x00}, {0x9F, 0x00}};
// Follows a register set and also ends a listening window, before the next packet's channel is set
// up.
static const Traffic TX_MODE = {{0x8F, 0x28}, {0x8E, 0x80}};
// Written after the second packet of a frame when telemetry is on; the receive start follows it.
static const Traffic RX_MODE = {{0x8F, 0x2C}, {0x8E, 0x20}};

// Gives the length 16, clears the transmit buffer, fills it and only then sets the go bit. With
// the go bit first, the chip would start on old contents.
static Traffic send(const Bytes &packet)
{
    return {{0x81, 0x10}, {0x82, 0x40}, with(0xA0, packet), {0x82, 0x80}};
}

// A register read appears in the traffic as the register number and one zero byte that clocks the
// answer in.
static Traffic polls(uint8_t reg, int n)
{
    return Traffic(n, Bytes{reg, 0x00});
}

// Bind packet: NOT m0..m3 twice, 0x170 plus their sum, 1, the channel count,
// the format byte, 0, then the first sum plus bytes 8-13.
static Bytes bind_packet(uint8_t num_channels, uint8_t format)
{
    // Worked through in DsmBindSums below for seven channels. The cast on ~M[i] is needed because
    // ~ works on an int and would leave high bits set.
    Bytes p(16, 0);
    for (int i = 0; i < 4; i++)
        p[i] = p[i + 4] = (uint8_t)~M[i];
    unsigned s1 = 0x170;
    for (int i = 0; i < 8; i++)
        s1 += p[i];
    p[8] = s1 >> 8;
    p[9] = s1 & 0xFF;
    p[10] = 0x01;
    p[11] = num_channels;
    p[12] = format;
    // The second sum goes on from the first and covers the first sum's own two bytes as well.
    unsigned s2 = s1;
    for (int i = 8; i < 14; i++)
        s2 += p[i];
    p[14] = (s2 >> 8) & 0xFF;
    p[15] = s2 & 0xFF;
    return p;
}

// A slot word: the channel number above the value, half + value * (p / 2) / 10000
// with p = 2^bits * 100 / 150, kept within 0 .. 2^bits - 1.
static uint16_t word(int c, int32_t value, int bits)
{
    // The integer steps must stay in this order. For 11 bits, 2048 * 100 / 150 = 1365 and half of
    // that is 682; for 10 bits, 682 and then 341.
    int32_t max = 1 << bits, half = max / 2, p2 = (max * 100 / 150) / 2;
    int32_t v = half + value * p2 / 10000;
    // Limits before the channel number is joined on; a value past the top would otherwise spill
    // into the channel bits. DSM2 at 20000 gives 512 + 682 = 1194, which is cut to 1023.
    v = std::min(std::max(v, 0), max - 1);
    return (uint16_t)(c << bits | v);
}

static uint16_t word_at(const Bytes &packet, int slot)
{
    // Slots start after the two header bytes, high byte first, so slot 1 is bytes 4 and 5.
    return (uint16_t)(packet[2 + 2 * slot] << 8 | packet[3 + 2 * slot]);
}

// Calls the protocol directly on a machine with only the CYRF6936 fitted. The default is DSMX with
// seven channels at 10 mW; a test that needs something else changes it before start().
class Dsm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the recorded state before the module is fitted. The protocol is loaded after the
        // model is filled in.
        radio::reset();
        radio::fit_cyrf6936_only();
        clear_model(1);
        Model.num_channels = 7;
        Model.tx_power = TXPOWER_10mW;
        use(PROTOCOL_DSMX);
        MIXER_Init();
        // The bind state is global and outlives a test, so it is cleared here and again in
        // TearDown.
        PROTOCOL_SetBindState(0);
        // A fixed seed makes the random DSM2 channel pair repeatable: 14, then 19.
        rand_seed = 0xB2C54A2F;
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;   // centred
    }
    void TearDown() override { PROTOCOL_SetBindState(0); }
    // Loads the protocol into the framework (its options, the telemetry record).
    void use(Protocols p)
    {
        // The protocol is set in the model first, as PROTOCOL_Load gets no other word of which one
        // is meant.
        Model.protocol = p;
        PROTOCOL_Load(1);
    }
    // Options belong to the loaded protocol, so this is called after use(). The assertion checks
    // that the label and value are known; on failure it leaves only this helper, not the test.
    void option(const char *label, const char *value) { ASSERT_TRUE(radio::set_option(label, value)) << label; }
    // Either command leaves the timer armed with a first delay of 10000 us. The callback has not
    // run yet when this returns.
    void start(ProtoCmds cmd = PROTOCMD_INIT)
    {
        DSM2_Cmds(cmd);
        ASSERT_TRUE(radio::timer_armed());
        ASSERT_EQ(radio::first_delay(), 10000u);
    }
    // Starts and takes the callback through the channel selection step.
    void fly()
    {
        // The selection step also sets up the first channel. A test that runs on from here
        // therefore sees a packet first, and the second hop as its first channel write.
        start();
        std::vector<unsigned> d;
        run(1, &d);
        ASSERT_EQ(d, (std::vector<unsigned>{10000}));
    }
};

// ------------------------------------------------------------------ start

struct StartCase {
    // A protocol and the command that starts it, covering DSM2 and DSMX both with and without
    // binding.
    const char *name;
    Protocols protocol;
    ProtoCmds cmd;
};
class DsmStart : public Dsm, public ::testing::WithParamInterface<StartCase> {};

// Builds the expected traffic piece by piece: the common registers, the band scan for DSM2 only,
// the bind registers for a bind only, and transmit mode at the end.
TEST_P(DsmStart, ResetsSetsUpChoosesChannelsAndArmsTheTimer)
{
    const StartCase &c = GetParam();
    use(c.protocol);
    start(c.cmd);
    Traffic expect = startup_set();
    // DSMX computes its hop list from the id and needs no scan, so the scan traffic must be absent
    // there.
    if (c.protocol == PROTOCOL_DSM2)
        append(expect, radio::cyrf::band_scan_traffic());   // ten channels 4-74, at least 5 apart
    if (c.cmd == PROTOCMD_BIND) {
        // Binding has a register set and a channel of its own, 13. Both halves of the data code
        // are loaded with the same eight bytes here, unlike the pairs used for flight.
        append(expect, {{0x83, 0x3F}, {0x90, 0x4A}, {0x9E, 0x14}, {0x9F, 0x04}, {0x94, 0x02},
                        {0x80, 13}, with(0xA3, ROWS[0].data2), with(0xA3, ROWS[0].data2)});
    }
    append(expect, TX_MODE);
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(CYRF6936), 1);
    // A bind opens the bind state with a long countdown; a plain start must leave it at 0.
    if (c.cmd == PROTOCMD_BIND)
        EXPECT_GT(PROTOCOL_Binding(), 1900u);
    else
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Starts, DsmStart, ::testing::Values(
    StartCase{"Dsmx", PROTOCOL_DSMX, PROTOCMD_INIT},
    StartCase{"DsmxBind", PROTOCOL_DSMX, PROTOCMD_BIND},
    StartCase{"Dsm2ScansTheBand", PROTOCOL_DSM2, PROTOCMD_INIT},
    StartCase{"Dsm2Bind", PROTOCOL_DSM2, PROTOCMD_BIND}),
    [](const ::testing::TestParamInfo<StartCase> &i) { return std::string(i.param.name); });

// The first DSMX channel is 68, so its row is (68 - 2) % 5 = 1, and the first packet uses the
// plain seed, not its complement.
TEST_F(Dsm, ChannelSelectionSetsTheTransferRegistersAndTheFirstChannel)
{
    start();
    std::vector<unsigned> d;
    Traffic t = run(1, &d);
    Traffic expect = TRANSFER_SET;
    append(expect, TX_MODE);
    append(expect, rf_setup(68, CRC, (68 - 2) % 5));
    EXPECT_EQ(t, expect);
    EXPECT_EQ(d, (std::vector<unsigned>{10000}));
}

// ------------------------------------------------------------- hop lists

static Bytes hops_of(const Traffic &t)
{
    return channel_writes(t);
}

// Forty-eight set-ups go through the list of 23 twice and two further, so the wrap is covered.
TEST_F(Dsm, DsmxHopsOverItsTwentyThreeChannelsWithAlternatingSeeds)
{
    fly();
    Traffic t = run(4 * 24);      // 24 frames of 4 steps: 48 set-ups, the first was in fly()
    Bytes hops = hops_of(t);
    ASSERT_EQ(hops.size(), 48u);
    // Shifted by one because fly() already used index 0: k = 0 expects 6, and k = 22 expects 68
    // again.
    for (size_t k = 0; k < hops.size(); k++)
        EXPECT_EQ(hops[k], DSMX_HOPS[(k + 1) % 23]) << k;

    // The list itself: distinct, even (the id is odd), within 3-75 and the band limits.
    std::set<uint8_t> distinct(DSMX_HOPS.begin(), DSMX_HOPS.end());
    EXPECT_EQ(distinct.size(), 23u);
    // Counts the channels up to 27, from 28 to 51 and above. The limits 8 + 7 + 8 add up to 23, so
    // a full list fills each band exactly.
    int low = 0, mid = 0, high = 0;
    for (uint8_t c : DSMX_HOPS) {
        EXPECT_EQ(c % 2, 0) << (int)c;
        EXPECT_GE(c, 3);
        EXPECT_LE(c, 75);
        (c <= 27 ? low : c <= 51 ? mid : high)++;
    }
    EXPECT_LE(low, 8);
    EXPECT_LE(mid, 7);
    EXPECT_LE(high, 8);

    // Seeds alternate CRC, NOT CRC from the first set-up on; so do the PN rows with the channel.
    Bytes lsb = radio::writes_of(t, 0x95);
    // Channel 68 took the plain seed in fly(), so k = 0 here is the complement, low byte 0x73,
    // then 0x8C, and so on.
    for (size_t k = 0; k < lsb.size(); k++)
        EXPECT_EQ(lsb[k], (k % 2 ? CRC : CRC_INV) & 0xFF) << k;
    std::vector<Bytes> sops = radio::bursts(t, 0xA2, 8);
    ASSERT_EQ(sops.size(), hops.size());
    // Channel 6, the first one seen here, gives (6 - 2) % 5 = 4.
    for (size_t k = 0; k < hops.size(); k++)
        EXPECT_EQ(sops[k], ROWS[(hops[k] - 2) % 5].sop) << k;
}

// A random seed and the two channels it must draw from the quiet list.
struct PairCase {
    uint32_t seed;
    uint8_t first, second;   // picks of the ten quiet channels by rand32() mod 10
};
class DsmPair : public Dsm, public ::testing::WithParamInterface<PairCase> {};

// The pair is drawn in the channel selection step, so the seed has to be set before fly(). The
// first channel is already set up there, which is why the loop starts with the second.
TEST_P(DsmPair, Dsm2AlternatesTwoDifferentScannedChannels)
{
    use(PROTOCOL_DSM2);
    rand_seed = GetParam().seed;
    fly();
    Bytes hops = hops_of(run(4 * 3));
    Bytes expect;
    for (int k = 0; k < 6; k++)
        expect.push_back(k % 2 ? GetParam().first : GetParam().second);
    EXPECT_EQ(hops, expect);
    EXPECT_NE(std::find(DSM2_QUIET.begin(), DSM2_QUIET.end(), GetParam().first), DSM2_QUIET.end());
}

// The LFSR from each seed: 0xB2C54A2F draws 0x9DBF054A (2 -> 14) then 0x8A95F705 (3 -> 19);
// seed 1 draws indexes 1 and 9; 0x12345678 draws 1 and 8.
INSTANTIATE_TEST_SUITE_P(Seeds, DsmPair, ::testing::Values(
    PairCase{0xB2C54A2F, 14, 19}, PairCase{1, 9, 49}, PairCase{0x12345678, 9, 44}));

// With seed 0xB2C54A2F both channels give row 4, as 19 % 5 and 14 % 5 are 4. The DSMX rule would
// give (19 - 2) % 5 = 2, so the two rules cannot be mixed up unnoticed.
TEST_F(Dsm, Dsm2UsesThePnRowOfTheChannelNumberItself)
{
    use(PROTOCOL_DSM2);
    fly();
    Traffic t = run(4);
    // Seed 0xB2C54A2F: channels 14 then 19, both PN row 4; the second packet's seed is NOT CRC.
    Traffic setups;
    // Keeps only the channel, seed and code writes; the packets and status polls of the same frame
    // are checked elsewhere.
    for (const Bytes &b : t) {
        if (b[0] == 0x80 || b[0] == 0x95 || b[0] == 0x96 || b[0] == 0xA2 || b[0] == 0xA3)
            setups.push_back(b);
    }
    // fly() has used channel 14 with the plain seed, so this frame sets up 19 with the complement
    // and then returns to 14 with the plain seed.
    Traffic expect = rf_setup(19, CRC_INV, 19 % 5);
    append(expect, rf_setup(14, CRC, 14 % 5));
    EXPECT_EQ(setups, expect);
}

// Channel 40 gives (40 - 2) % 5 = 3, the one row the option changes. The other rows must keep
// their normal second half.
TEST_F(Dsm, OrangeRxReplacesTheSecondDataCodeOfRowThree)
{
    option("OrangeRx", "Yes");
    fly();
    Traffic t = run(4 * 5);       // channels 6 .. 38: the ninth of the list, 40, is row 3
    std::vector<Bytes> data = radio::bursts(t, 0xA3, 8);
    Bytes hops = hops_of(t);
    // There are two data code writes to a channel write, so set-up k owns bursts 2k and 2k + 1.
    ASSERT_EQ(hops.size() * 2, data.size());
    for (size_t k = 0; k < hops.size(); k++) {
        int row = (hops[k] - 2) % 5;
        EXPECT_EQ(data[2 * k], ROWS[row].data1);
        EXPECT_EQ(data[2 * k + 1], row == 3 ? ORANGERX : ROWS[row].data2) << (int)hops[k];
    }
    // Makes sure the run met row 3; without it the replacement might never have been tried.
    EXPECT_NE(std::find(hops.begin(), hops.end(), 40), hops.end());
}

// ---------------------------------------------------------------- packets

struct BindCase {
    // Model settings on one side and, on the other, the channel count and format byte that the
    // bind packet must carry for them.
    const char *name;
    Protocols protocol;
    uint8_t model_channels;
    const char *telemetry;
    uint8_t sent_channels, format;
};
class DsmBindPacket : public Dsm, public ::testing::WithParamInterface<BindCase> {};

// Three calls take the bind apart: the packet with 8500 us after it, one status check with 1500
// us, and the channel selection with 10000 us. The protocol then goes on to normal frames without
// a second start.
TEST_P(DsmBindPacket, OneBindPacketOnChannelThirteenThenTheFrames)
{
    const BindCase &c = GetParam();
    use(c.protocol);
    option("Telemetry", c.telemetry);
    // Set before start(), as the bind packet is built from the model.
    Model.num_channels = c.model_channels;
    start(PROTOCMD_BIND);
    std::vector<unsigned> d;
    Traffic t = run(3, &d);
    Traffic expect = send(bind_packet(c.sent_channels, c.format));
    append(expect, {{0x04, 0x00}});                    // one look at the transmit status
    append(expect, TRANSFER_SET);
    append(expect, TX_MODE);
    // Compares only the leading part; the selection step goes on to set up the first channel.
    EXPECT_EQ(Traffic(t.begin(), t.begin() + expect.size()), expect);
    EXPECT_EQ(d, (std::vector<unsigned>{8500, 1500, 10000}));
    Bytes bind = bind_packet(c.sent_channels, c.format);
    std::vector<Bytes> later = packets(run(4 * 6));
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(std::count(later.begin(), later.end(), bind), 0);   // one bind packet per bind
}

// The channel count is raised to 6 and capped at 12. For DSMX, either telemetry or an eighth
// channel turns 0xA2 into 0xB2; for DSM2, seven channels give 1 and twelve give 2.
INSTANTIATE_TEST_SUITE_P(Formats, DsmBindPacket, ::testing::Values(
    BindCase{"Dsmx7", PROTOCOL_DSMX, 7, "Off", 7, 0xA2},
    BindCase{"Dsmx7Telemetry", PROTOCOL_DSMX, 7, "On", 7, 0xB2},
    BindCase{"Dsmx8", PROTOCOL_DSMX, 8, "Off", 8, 0xB2},
    BindCase{"DsmxFourSendsSix", PROTOCOL_DSMX, 4, "Off", 6, 0xA2},
    BindCase{"Dsm2Seven", PROTOCOL_DSM2, 7, "Off", 7, 0x01},
    BindCase{"Dsm2FourteenSendsTwelve", PROTOCOL_DSM2, 14, "Off", 12, 0x02}),
    [](const ::testing::TestParamInfo<BindCase> &i) { return std::string(i.param.name); });

// The sums of the bind packet worked out once in full: NOT 4F 73 14 A6 is
// B0 8C EB 59; 0x170 + 2 * 0x280 = 0x670; 0x670 + 0x06 + 0x70 + 1 + 7 + 0xA2 = 0x790.
TEST(DsmBindSums, SevenChannelDsmxBindPacket)
{
    EXPECT_EQ(bind_packet(7, 0xA2), (Bytes{0xB0, 0x8C, 0xEB, 0x59, 0xB0, 0x8C, 0xEB, 0x59,
                                           0x06, 0x70, 0x01, 0x07, 0xA2, 0x00, 0x07, 0x90}));
}

// One output value and the number it must become in the slot word, before the channel number is
// added.
struct ValueCase {
    Protocols protocol;
    int32_t value;
    uint16_t v;      // the value part of the word, worked out by hand
};
class DsmValue : public Dsm, public ::testing::WithParamInterface<ValueCase> {};

// The division cuts towards zero: for DSM2 at -15000, 15000 * 341 / 10000 is 511, and 512 - 511 =
// 1, so the limit at 0 is not reached. DSMX at -20000 would be 1024 - 1364, below zero, and is
// held at 0.
TEST_P(DsmValue, ChannelValueScalesIntoTheSlotWord)
{
    const ValueCase &c = GetParam();
    use(c.protocol);
    Channels[1] = c.value;        // the first slot carries channel index 1
    fly();
    std::vector<Bytes> p = packets(run(1));
    ASSERT_EQ(p.size(), 1u);
    int bits = c.protocol == PROTOCOL_DSMX ? 11 : 10;
    // Channel index 1 sits just above the value bits: for DSMX at centre the word is 2048 + 1024 =
    // 3072.
    EXPECT_EQ(word_at(p[0], 0), (uint16_t)(1 << bits | c.v));
}

// DSM2: 512 +- 341 at +-100 %; DSMX: 1024 +- 682.
INSTANTIATE_TEST_SUITE_P(Edges, DsmValue, ::testing::Values(
    ValueCase{PROTOCOL_DSM2, 0, 512}, ValueCase{PROTOCOL_DSM2, 10000, 853},
    ValueCase{PROTOCOL_DSM2, -10000, 171}, ValueCase{PROTOCOL_DSM2, 15000, 1023},
    ValueCase{PROTOCOL_DSM2, -15000, 1}, ValueCase{PROTOCOL_DSM2, 20000, 1023},
    ValueCase{PROTOCOL_DSMX, 0, 1024}, ValueCase{PROTOCOL_DSMX, 10000, 1706},
    ValueCase{PROTOCOL_DSMX, -10000, 342}, ValueCase{PROTOCOL_DSMX, 15000, 2047},
    ValueCase{PROTOCOL_DSMX, -20000, 0}, ValueCase{PROTOCOL_DSMX, 25000, 2047}));

// Marks an empty slot in the tables below. It cannot clash with a channel index, as those end at
// 11.
#define NO 0xFF
// Which channel travels in which slot, for a channel count and HighSpeed setting. With {NO} as b,
// only its first entry is looked at.
struct MapCase {
    const char *name;
    Protocols protocol;
    uint8_t model_channels;
    const char *highspeed;
    uint8_t a[7], b[7];      // channel index per slot (NO: empty); b[0] == NO: one packet per frame
};
class DsmMap : public Dsm, public ::testing::WithParamInterface<MapCase> {};

// Gives the channels different values, from -8000 in steps of 1500, so a channel in the wrong slot
// shows in its value as well as in its number.
TEST_P(DsmMap, SlotsCarryTheirChannelsInEachHalf)
{
    const MapCase &c = GetParam();
    use(c.protocol);
    option("HighSpeed", c.highspeed);
    Model.num_channels = c.model_channels;
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = 1500 * ch - 8000;
    fly();
    // Eight calls give four packets: two frames of a seven-slot model, or both halves of one frame
    // of a larger one.
    std::vector<Bytes> p = packets(run(8));
    ASSERT_EQ(p.size(), 4u);
    int bits = c.protocol == PROTOCOL_DSMX ? 11 : 10;
    // DSMX sends the last two id bytes as they are, DSM2 sends them inverted.
    uint8_t h0 = c.protocol == PROTOCOL_DSMX ? M[2] : (uint8_t)~M[2];
    uint8_t h1 = c.protocol == PROTOCOL_DSMX ? M[3] : (uint8_t)~M[3];
    auto expect = [&](const uint8_t *slots, bool upper) {
        Bytes e = {h0, h1};
        for (int i = 0; i < 7; i++) {
            // An empty slot goes out as 0xFFFF, not as channel 0 at some position.
            uint16_t w = slots[i] == NO ? 0xFFFF : word(slots[i], Channels[slots[i]], bits);
            // The top bit of the first slot tells the upper half from the lower. It is free even
            // with 11 value bits, because the highest channel, 11, shifted left by 11 stays below
            // 0x8000.
            if (upper && i == 0 && slots[i] != NO)
                w |= 0x8000;
            e.push_back(w >> 8);
            e.push_back(w & 0xFF);
        }
        return e;
    };
    Bytes a = expect(c.a, false);
    EXPECT_EQ(p[0], a);
    EXPECT_EQ(p[1], a);                           // the same packet on the second channel
    if (c.b[0] == NO) {
        EXPECT_EQ(p[2], a);                       // the next frame
    } else {
        Bytes b = expect(c.b, true);
        EXPECT_EQ(p[2], b);
        EXPECT_EQ(p[3], b);
    }
}

// Up to seven channels share one packet, and channel 7 is filled even when the model has six. From
// eight on, the channels split over two halves, and slots beyond the model's count stay empty.
// HighSpeed with nine or ten channels repeats indexes 1, 5, 2 and 3 in both halves, so they are
// sent twice as often; with eleven the normal split returns.
INSTANTIATE_TEST_SUITE_P(Maps, DsmMap, ::testing::Values(
    MapCase{"Seven", PROTOCOL_DSMX, 7, "Off", {1, 5, 2, 3, 0, 4, 6}, {NO}},
    MapCase{"SixSendsChannelSevenToo", PROTOCOL_DSMX, 6, "Off", {1, 5, 2, 3, 0, 4, 6}, {NO}},
    MapCase{"FourCountsAsSix", PROTOCOL_DSM2, 4, "Off", {1, 5, 2, 3, 0, 4, 6}, {NO}},
    MapCase{"EightTwelveMap", PROTOCOL_DSMX, 8, "Off", {1, 5, 2, 4, 6, NO, NO}, {0, 7, 3, NO, NO, NO, NO}},
    MapCase{"TwelveDsm2", PROTOCOL_DSM2, 12, "Off", {1, 5, 2, 4, 6, 10, NO}, {0, 7, 3, 8, 9, 11, NO}},
    MapCase{"FourteenCountsAsTwelve", PROTOCOL_DSMX, 14, "Off", {1, 5, 2, 4, 6, 10, NO}, {0, 7, 3, 8, 9, 11, NO}},
    MapCase{"NineHighSpeed", PROTOCOL_DSMX, 9, "On", {1, 5, 2, 3, 4, 6, 8}, {1, 5, 2, 3, 0, 7, NO}},
    MapCase{"TenHighSpeed", PROTOCOL_DSM2, 10, "On", {1, 5, 2, 3, 4, 6, 8}, {1, 5, 2, 3, 0, 7, 9}},
    MapCase{"ElevenIgnoresHighSpeed", PROTOCOL_DSMX, 11, "On", {1, 5, 2, 4, 6, 10, NO}, {0, 7, 3, 8, 9, NO, NO}}),
    [](const ::testing::TestParamInfo<MapCase> &i) { return std::string(i.param.name); });

// Goes through three phases: failsafe positions during the bind, the same after the dialog is
// closed, and live values once the sticks move. Channel 2 has no failsafe and so sends its live
// value from the start.
TEST_F(Dsm, BindSendsFailsafePositionsUntilTheSticksMove)
{
    Model.limits[1].flags = CH_FAILSAFE_EN;
    Model.limits[1].failsafe = -100;      // 1024 + (-100) * 682 / 100 = 342
    Model.limits[5].flags = CH_FAILSAFE_EN;
    Model.limits[5].failsafe = 50;        // 1024 + 50 * 682 / 100 = 1365
    Channels[1] = 5000;                   // 1024 + 341
    Channels[5] = -5000;
    Channels[2] = 2000;                   // no failsafe: sent as it is
    start(PROTOCMD_BIND);
    run(3);                               // bind packet, its check, channel selection
    std::vector<Bytes> p = packets(run(4));
    ASSERT_EQ(p.size(), 2u);
    // 342 with channel 1 on top is 2048 + 342 = 2390. A live value of 5000 would have given 1024 +
    // 341 instead.
    EXPECT_EQ(word_at(p[0], 0), 1 << 11 | 342);
    EXPECT_EQ(word_at(p[0], 1), 5 << 11 | 1365);
    EXPECT_EQ(word_at(p[0], 2), 2 << 11 | (1024 + 2000 * 682 / 10000));

    // Closing the binding dialog leaves the failsafe positions on the air.
    PROTOCOL_SetBindState(0);
    // Shows that the bind state alone does not end the failsafe phase; the sticks are still
    // centred.
    p = packets(run(4));
    EXPECT_EQ(word_at(p[0], 0), 1 << 11 | 342);

    // Moving the simulated sticks is what releases the live values, which the next frame must
    // carry: channel index 5 at -5000 becomes 1024 - 341 = 683.
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 7;   // +4000 each
    p = packets(run(4));
    EXPECT_EQ(word_at(p[0], 0), 1 << 11 | (1024 + 341));
    EXPECT_EQ(word_at(p[0], 1), 5 << 11 | (1024 - 341));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// The counterpart of the test above with the dialog left open: a full frame with centred sticks
// keeps the bind state, and moving them clears it.
TEST_F(Dsm, BindStateEndsWhenTheSticksMove)
{
    Model.limits[1].flags = CH_FAILSAFE_EN;
    start(PROTOCMD_BIND);
    // Three calls for the bind packet, its check and the channel selection, and four for one whole
    // frame.
    run(3 + 4);
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 8;
    run(4);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ----------------------------------------------------------------- frames

struct CadenceCase {
    // Channel count and telemetry decide how the steps divide a frame; the delays are listed in
    // the order the callback returns them.
    const char *name;
    uint8_t model_channels;
    const char *telemetry;
    std::vector<unsigned> frame;    // delays of one 22 ms frame
    unsigned packets;               // packets per frame
};
class DsmCadence : public Dsm, public ::testing::WithParamInterface<CadenceCase> {};

// Runs five frames, so a step that is lost or repeated shows as shifted delays.
TEST_P(DsmCadence, EveryFrameLasts22MsAndSetsThePowerOnce)
{
    const CadenceCase &c = GetParam();
    option("Telemetry", c.telemetry);
    Model.num_channels = c.model_channels;
    fly();
    unsigned sum = 0;
    for (unsigned d : c.frame)
        sum += d;
    // Checks the table itself: a row that does not add up to 22 ms would be a mistake in the test,
    // not in the protocol.
    ASSERT_EQ(sum, 22000u);
    Model.tx_power = TXPOWER_100mW;       // taken up at the next frame
    std::vector<unsigned> d;
    Traffic t = run((int)c.frame.size() * 5, &d);
    for (size_t k = 0; k < d.size(); k++)
        EXPECT_EQ(d[k], c.frame[k % c.frame.size()]) << k;
    EXPECT_EQ(packets(t).size(), 5 * c.packets);
    // Five power writes in five frames. It is written once a frame, even where a frame holds two
    // halves and four packets.
    EXPECT_EQ(count(t, {0x83, 0x28 | TXPOWER_100mW}), 5);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYSTATE), strcmp(c.telemetry, "On") == 0 ? 1u : 0u);
}

// The second packet always starts 1550 + 2460 = 4010 us after the first. Without telemetry the
// last delay only fills up the frame: 22000 - 5560 = 16440. With twelve channels the same pattern
// fills two halves of 11000 us. When listening, the waiting time is split around the receive
// steps, 4840 + 11000 + 600 for seven channels.
INSTANTIATE_TEST_SUITE_P(Frames, DsmCadence, ::testing::Values(
    CadenceCase{"Seven", 7, "Off", {1550, 2460, 1550, 16440}, 2},
    CadenceCase{"Twelve", 12, "Off", {1550, 2460, 1550, 5440, 1550, 2460, 1550, 5440}, 4},
    CadenceCase{"SevenListening", 7, "On", {1550, 2460, 1550, 4840, 11000, 600}, 2},
    CadenceCase{"TwelveListening", 12, "On", {1550, 2460, 1550, 4840, 600, 1550, 2460, 1550, 4840, 600}, 4}),
    [](const ::testing::TestParamInfo<CadenceCase> &i) { return std::string(i.param.name); });

// Compares one frame transfer by transfer, so an added or missing bus access fails even if the
// packets are right.
TEST_F(Dsm, OneFrameOnTheBus)
{
    Channels[0] = -10000;
    fly();
    Traffic t = run(4);
    Bytes packet = {M[2], M[3]};
    // The seven-slot map. Channel 0 at -10000 travels in the fifth slot as 342.
    for (int c : {1, 5, 2, 3, 0, 4, 6}) {
        uint16_t w = word(c, Channels[c], 11);
        packet.push_back(w >> 8);
        packet.push_back(w & 0xFF);
    }
    Traffic expect = send(packet);
    // The poll therefore runs to its limit, 20 reads after the first packet and 21 after the
    // second, and the frame still goes on.
    append(expect, polls(0x04, 20));                  // the desktop chip never reports completion
    append(expect, rf_setup(6, CRC_INV, (6 - 2) % 5));
    append(expect, send(packet));
    append(expect, polls(0x04, 21));
    // The power is written between the second check and the set-up for the next frame.
    append(expect, {{0x83, 0x28 | TXPOWER_10mW}});
    append(expect, rf_setup(16, CRC, (16 - 2) % 5));
    EXPECT_EQ(t, expect);
}

// The same frame with telemetry on: four sending steps and two listening steps. The packet
// contents are taken from the traffic itself, as other tests check them.
TEST_F(Dsm, ListeningFrameOnTheBus)
{
    option("Telemetry", "On");
    fly();
    Traffic t = run(6);
    Traffic expect;
    std::vector<Bytes> p = packets(t);
    ASSERT_EQ(p.size(), 2u);
    append(expect, send(p[0]));
    append(expect, polls(0x04, 20));
    // Read only when telemetry is on. A go bit still set here would restart the chip, as
    // DsmRecovery shows.
    append(expect, {{0x02, 0x00}});                   // transmit go bit: clear
    append(expect, rf_setup(6, CRC_INV, 4));
    append(expect, send(p[0]));
    append(expect, polls(0x04, 21));
    append(expect, {{0x83, 0x28 | TXPOWER_10mW}});
    append(expect, RX_MODE);
    // Starts the receiver, after which nothing else touches the bus until the next step.
    append(expect, {{0x85, 0x80}});
    // First half of the window: nothing received; keep listening.
    append(expect, {{0x07, 0x00}, {0x0F, 0x00}, {0x8F, 0x20}, {0x0F, 0x00}, {0x85, 0x80}});
    // Second half: nothing again; back to transmit on the next channel.
    append(expect, {{0x07, 0x00}});
    // The radio must be back in transmit mode before the next channel is set up, or the following
    // packet could not go out.
    append(expect, TX_MODE);
    append(expect, rf_setup(16, CRC, 4));
    EXPECT_EQ(t, expect);
}

struct PollCase {
    // A check step and the answers it gets. An empty list leaves the reads at 0, so the poll runs
    // to its limit.
    const char *name;
    int step;                       // callback calls before the poll (after channel selection)
    Bytes status;                   // transmit status answers
    int reads;
};
class DsmPoll : public Dsm, public ::testing::WithParamInterface<PollCase> {};

// Bit 0x02 of the answer means complete. 0x80 alone does not stop the poll, but 0x82 does. The
// limit keeps a silent chip from holding up the callback for ever.
TEST_P(DsmPoll, TransmitStatusIsPolledUntilCompleteOrTheLimit)
{
    const PollCase &c = GetParam();
    fly();
    run(c.step);
    // Queued only after the packet has gone out, so the first answer meets the first read of the
    // check under test.
    radio::answer(CYRF6936, 0x04, c.status);
    EXPECT_EQ(count(run(1), {0x04, 0x00}), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Checks, DsmPoll, ::testing::Values(
    PollCase{"FirstCheckGivesUpAfter20", 1, {}, 20},
    PollCase{"SecondCheckGivesUpAfter21", 3, {}, 21},
    PollCase{"FirstCheckStopsAtCompletion", 1, {0x00, 0x00, 0x02}, 3},
    PollCase{"SecondCheckStopsAtCompletion", 3, {0x80, 0x82}, 2}),
    [](const ::testing::TestParamInfo<PollCase> &i) { return std::string(i.param.name); });

struct RecoveryCase {
    // What the chip reports after the first packet, and whether that must bring a restart.
    const char *name;
    const char *telemetry;
    uint8_t status;                 // last transmit status of the first check
    uint8_t tx_ctrl;
    bool reset;
};
class DsmRecovery : public Dsm, public ::testing::WithParamInterface<RecoveryCase> {};

// The chip is restarted only in telemetry mode. Without telemetry the same error bit is passed
// over and sending just goes on.
TEST_P(DsmRecovery, TransmitErrorOrStuckGoRestartsTheChipWhenListening)
{
    const RecoveryCase &c = GetParam();
    option("Telemetry", c.telemetry);
    fly();
    run(1);
    // Twenty copies, one for each read the check may make, so the status stays the same up to the
    // limit.
    radio::answer(CYRF6936, 0x04, Bytes(20, c.status));
    radio::answer(CYRF6936, 0x02, {c.tx_ctrl});
    Traffic t = run(1);
    Traffic expect = polls(0x04, (c.status & 0x02) ? 1 : 20);
    // The go bit is not looked at after an error, since the error alone already decides on the
    // restart. It is read after completion and after a poll that ran out.
    if (strcmp(c.telemetry, "On") == 0 && (c.status & 0x22) != 0x20)
        append(expect, {{0x02, 0x00}});
    if (c.reset) {
        // A restart repeats the start-up and transfer registers but leaves the place in the hop
        // list alone: the next set-up is channel 6 either way.
        append(expect, startup_set());
        append(expect, TRANSFER_SET);
        append(expect, TX_MODE);
    }
    append(expect, rf_setup(6, CRC_INV, 4));
    EXPECT_EQ(t, expect);
    // One reset belongs to the start, so a recovery makes two.
    EXPECT_EQ(radio::resets(CYRF6936), c.reset ? 2 : 1);
}

// 0x20 is the error bit and 0x80 in the control register is a go bit that never cleared. The last
// row has both and must still not restart, because telemetry is off.
INSTANTIATE_TEST_SUITE_P(Telemetry, DsmRecovery, ::testing::Values(
    RecoveryCase{"Error", "On", 0x20, 0x00, true},
    RecoveryCase{"StuckGo", "On", 0x00, 0x80, true},
    RecoveryCase{"Complete", "On", 0x02, 0x00, false},
    RecoveryCase{"ErrorWithoutTelemetryIsIgnored", "Off", 0x20, 0x80, false}),
    [](const ::testing::TestParamInfo<RecoveryCase> &i) { return std::string(i.param.name); });

// -------------------------------------------------------------- telemetry

// A telemetry frame: type, byte 1, then words (big-endian unless told).
static Bytes frame(uint8_t type, std::vector<uint16_t> words, bool little = false)
{
    Bytes f = {type, 0x00};
    // Missing words become 0 and not 0xFFFF, which would mean that the value is absent. Two bytes
    // and seven words make the full 16.
    words.resize(7, 0);
    for (uint16_t w : words) {
        f.push_back(little ? w & 0xFF : w >> 8);
        f.push_back(little ? w >> 8 : w & 0xFF);
    }
    return f;
}

// A stored value and whether it counts as fresh; the two are checked apart, because a value can be
// stored without being marked as updated.
struct Expect {
    int id;
    int32_t value;
    bool updated;
};
// The frames are fed one per 22 ms frame, and expect describes the record after the last of them.
struct FrameCase {
    const char *name;
    const char *filter;             // "F.Log filter"
    std::vector<Bytes> frames;      // received in successive listening slots
    std::vector<Expect> expect;
};

// GPS values live in their own struct, so their ids must not be used to index Telemetry.value.
static int32_t stored(int id)
{
    switch (id) {
    case TELEM_GPS_LAT: return Telemetry.gps.latitude;
    case TELEM_GPS_LONG: return Telemetry.gps.longitude;
    case TELEM_GPS_ALT: return Telemetry.gps.altitude;
    case TELEM_GPS_SPEED: return (int32_t)Telemetry.gps.velocity;
    case TELEM_GPS_TIME: return (int32_t)Telemetry.gps.time;
    case TELEM_GPS_SATCOUNT: return Telemetry.gps.satcount;
    case TELEM_GPS_HEADING: return Telemetry.gps.heading;
    default: return Telemetry.value[id];
    }
}

// Adds telemetry to the fixture and splits a frame around its first listening step, so that a test
// can feed in one received frame at a time.
class DsmListening : public Dsm {
protected:
    void SetUp() override
    {
        // The base set-up loads the protocol, and the option can only be set after that.
        Dsm::SetUp();
        option("Telemetry", "On");
    }
    // Starts and runs up to the first listening step.
    void listen_start()
    {
        fly();
        // Four calls send and check the two packets and switch to receiving; the next call is the
        // first to look for a frame.
        run(4);
    }
    // One listening step with this answer of the receiver; its traffic.
    Traffic listen(uint8_t status, uint8_t count, const Bytes &data)
    {
        // The status is given twice because the step reads it twice before it accepts a frame.
        radio::answer(CYRF6936, 0x07, {status, status});
        radio::answer(CYRF6936, 0x09, {count});
        radio::answer(CYRF6936, 0x21, data);
        Traffic t = run(1);
        // A refused frame leaves its count and data unread. Dropping them here keeps them from
        // answering a later step.
        radio::clear_answers();
        return t;
    }
    // Through the rest of the frame to the next listening step.
    void next_slot() { run(5); }
};

// The rows also fix the conversions. The rpm word is a period: 60000000 / 1000 = 60000, while 150
// and 0xFFFF give 0. The temperature goes from Fahrenheit to Celsius: (5 * 212 - 160) / 9 = 100,
// and 14 gives -10.
class DsmFrames : public DsmListening, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(DsmFrames, FramesFillTheTelemetryRecord)
{
    const FrameCase &c = GetParam();
    option("F.Log filter", c.filter);
    listen_start();
    for (const Bytes &f : c.frames) {
        // Clears only the fresh marks and keeps the values. Updated then speaks of the last frame
        // alone, while the filter can still compare with what earlier frames stored: from 400 to
        // 900 is a jump of 500 and passes.
        Telemetry.updated[0] = Telemetry.updated[1] = 0;
        listen(0x02, 16, f);
        next_slot();
    }
    for (const Expect &e : c.expect) {
        // An absent word, 0xFFFF, is still written to the record; only the missing fresh mark
        // tells it from a real value.
        EXPECT_EQ(stored(e.id), e.value) << "id " << e.id;
        EXPECT_EQ(TELEMETRY_IsUpdated(e.id) != 0, e.updated) << "id " << e.id;
    }
}

// Flight-log words in order: fades A, B, L, R, frame losses, holds, receiver volts.
INSTANTIATE_TEST_SUITE_P(Types, DsmFrames, ::testing::Values(
    FrameCase{"FlightLog", "Off", {frame(0x7F, {1, 2, 3, 4, 5, 6, 500})},
              {{TELEM_DSM_FLOG_FADESA, 1, true}, {TELEM_DSM_FLOG_FADESB, 2, true},
               {TELEM_DSM_FLOG_FADESL, 3, true}, {TELEM_DSM_FLOG_FADESR, 4, true},
               {TELEM_DSM_FLOG_FRAMELOSS, 5, true}, {TELEM_DSM_FLOG_HOLDS, 6, true},
               {TELEM_DSM_FLOG_VOLT1, 500, true}}},
    FrameCase{"FlightLogMissingWordsNotUpdated", "Off", {frame(0xFF, {0x0102, 0xFFFF, 7, 0xFFFF, 9, 0, 0x0203})},
              {{TELEM_DSM_FLOG_FADESA, 0x0102, true}, {TELEM_DSM_FLOG_FADESB, 0xFFFF, false},
               {TELEM_DSM_FLOG_FADESL, 7, true}, {TELEM_DSM_FLOG_FADESR, 0xFFFF, false},
               {TELEM_DSM_FLOG_VOLT1, 0x0203, true}}},
    FrameCase{"RpmVoltsTemperature", "Off", {frame(0x7E, {1000, 1234, 212})},
              {{TELEM_DSM_FLOG_RPM1, 60000, true}, {TELEM_DSM_FLOG_VOLT2, 1234, true},
               {TELEM_DSM_FLOG_TEMP1, 100, true}}},
    FrameCase{"SlowRpmAndColdSensor", "Off", {frame(0xFE, {150, 0, 14})},
              {{TELEM_DSM_FLOG_RPM1, 0, true}, {TELEM_DSM_FLOG_TEMP1, (5 * 14 - 160) / 9, true}}},
    FrameCase{"NoRpmNoTemperature", "Off", {frame(0x7E, {0xFFFF, 600, 0x7FFF})},
              {{TELEM_DSM_FLOG_RPM1, 0, true}, {TELEM_DSM_FLOG_VOLT2, 600, true},
               {TELEM_DSM_FLOG_TEMP1, 0, true}}},
    FrameCase{"RpmAt200", "Off", {frame(0x7E, {200, 0, 32})},
              {{TELEM_DSM_FLOG_RPM1, 300000, true}, {TELEM_DSM_FLOG_TEMP1, 0, true}}},
    FrameCase{"Current", "Off", {frame(0x03, {100})}, {{TELEM_DSM_AMPS1, 100, true}}},
    FrameCase{"CurrentMissing", "Off", {frame(0x03, {0xFFFF})}, {{TELEM_DSM_AMPS1, 0xFFFF, false}}},
    FrameCase{"Airspeed", "Off", {frame(0x11, {88})}, {{TELEM_DSM_AIRSPEED, 88, true}}},
    FrameCase{"Altitude", "Off", {frame(0x12, {1234, 0xFFFF})},
              {{TELEM_DSM_ALTITUDE, 1234, true}, {TELEM_DSM_ALTITUDE_MAX, 0xFFFF, false}}},
    FrameCase{"GForce", "Off", {frame(0x14, {100, 0xFF38, 981, 400, 0xFFFF, 1200, 0xFE0C})},
              {{TELEM_DSM_GFORCE_X, 100, true}, {TELEM_DSM_GFORCE_Y, 0xFF38, true},
               {TELEM_DSM_GFORCE_Z, 981, true}, {TELEM_DSM_GFORCE_XMAX, 400, true},
               {TELEM_DSM_GFORCE_YMAX, 0xFFFF, false}, {TELEM_DSM_GFORCE_ZMAX, 1200, true},
               {TELEM_DSM_GFORCE_ZMIN, 0xFE0C, true}}},
    FrameCase{"Vario", "Off", {frame(0x40, {3000, 1, 2, 3, 4, 5, 6})},
              {{TELEM_DSM_VARIO_ALTITUDE, 3000, true}, {TELEM_DSM_VARIO_CLIMBRATE1, 1, true},
               {TELEM_DSM_VARIO_CLIMBRATE6, 6, true}}},
    FrameCase{"OtherTypesStoreNothing", "Off",
              {frame(0x15, {1, 2}), frame(0x18, {1}), frame(0x34, {5}), frame(0x20, {7}), frame(0x00, {9})},
              {{TELEM_DSM_FLOG_FADESA, 0, false}, {TELEM_DSM_AMPS1, 0, false},
               {TELEM_DSM_ALTITUDE, 0, false}, {TELEM_GPS_LAT, 0, false}}},
    // Filter on: too many holds; fades A up by 511 (510 is still plausible);
    // a missing fades word passes; frame losses have no such exemption; new holds admit anything.
    FrameCase{"FilterDropsSixteenHolds", "On", {frame(0x7F, {1, 1, 1, 1, 1, 16, 500})},
              {{TELEM_DSM_FLOG_FADESA, 0, false}, {TELEM_DSM_FLOG_HOLDS, 0, false}, {TELEM_DSM_FLOG_VOLT1, 0, false}}},
    FrameCase{"FilterDropsAJumpOf511", "On", {frame(0x7F, {511, 0, 0, 0, 0, 0, 500})},
              {{TELEM_DSM_FLOG_FADESA, 0, false}, {TELEM_DSM_FLOG_VOLT1, 0, false}}},
    FrameCase{"FilterPassesAJumpOf510", "On", {frame(0x7F, {510, 0, 0, 510, 510, 0, 500})},
              {{TELEM_DSM_FLOG_FADESA, 510, true}, {TELEM_DSM_FLOG_FADESR, 510, true}, {TELEM_DSM_FLOG_VOLT1, 500, true}}},
    FrameCase{"FilterPassesMissingFades", "On", {frame(0x7F, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 3, 0, 500})},
              {{TELEM_DSM_FLOG_FRAMELOSS, 3, true}, {TELEM_DSM_FLOG_FADESA, 0xFFFF, false}}},
    FrameCase{"FilterDropsMissingFrameLosses", "On", {frame(0x7F, {0, 0, 0, 0, 0xFFFF, 0, 500})},
              {{TELEM_DSM_FLOG_VOLT1, 0, false}}},
    FrameCase{"FilterComparesWithTheStoredValues", "On",
              {frame(0x7F, {400, 0, 0, 0, 0, 0, 500}), frame(0x7F, {900, 0, 0, 0, 0, 0, 510})},
              {{TELEM_DSM_FLOG_FADESA, 900, true}, {TELEM_DSM_FLOG_VOLT1, 510, true}}},
    FrameCase{"FilterAdmitsJumpsWithNewHolds", "On", {frame(0x7F, {2000, 0, 0, 0, 2000, 1, 500})},
              {{TELEM_DSM_FLOG_FADESA, 2000, true}, {TELEM_DSM_FLOG_HOLDS, 1, true}}},
    FrameCase{"WithoutFilterEverythingIsTaken", "Off", {frame(0x7F, {2000, 0, 0, 0, 0, 16, 500})},
              {{TELEM_DSM_FLOG_FADESA, 2000, true}, {TELEM_DSM_FLOG_HOLDS, 16, true}}}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

// GPS frames: little-endian words, binary-coded decimal fields, flags in byte 15.
static Bytes gps_position(uint8_t flags)
{
    // Digits are packed two to a byte with the lowest pair first, so 0x45, 0x23 reads as 2345.
    Bytes f(16, 0);
    f[0] = 0x16;
    f[2] = 0x45, f[3] = 0x23;                       // altitude low digits 2345 (0.1 m)
    f[4] = 0x56, f[5] = 0x34, f[6] = 0x12, f[7] = 0x47;   // 47 deg, 12.3456 min
    f[8] = 0x65, f[9] = 0x87, f[10] = 0x09, f[11] = 0x22; // (1)22 deg, 09.8765 min
    f[12] = 0x78, f[13] = 0x09;                     // heading 0978 (0.1 deg)
    // From the cases below: 0x01 is north, 0x02 east, 0x04 adds 100 degrees of longitude and 0x80
    // makes the altitude negative. With north or east clear, the sign of that coordinate turns.
    f[15] = flags;
    return f;
}
static Bytes gps_speed_time()
{
    Bytes f(16, 0);
    f[0] = 0x17;
    f[2] = 0x50, f[3] = 0x01;                       // speed 0150 (0.1 knot)
    f[5] = 0x30, f[6] = 0x45, f[7] = 0x12;          // 12:45:30
    f[8] = 0x09;                                    // 9 satellites
    // A position frame has room for four altitude digits only. This pair is kept from here and
    // joined to them later: 01 and 2345 give 12345 tenths of a metre, stored as 1234500.
    f[9] = 0x01;                                    // altitude high digits
    return f;
}
// 47 * 3600000 + 123456 * 6; 22 * 3600000 + 98765 * 6 (+ 100 deg = 360000000).
static const int32_t LAT = 47 * 3600000 + 123456 * 6;
// A degree is 3600000 units and a ten-thousandth of a minute is 6, so 22 degrees 09.8765 minutes
// become 79200000 + 592590 = 79792590.
static const int32_t LON = 22 * 3600000 + 98765 * 6;

// A second set of rows for the same test. Speed 150 tenths of a knot becomes 150 * 5556 / 4 / 27 =
// 7716, and 12:45:30 is packed as 49152 + 2880 + 30 = 52062. In the last row the satellite count
// is still 9 but no longer fresh, as the position frame does not carry it.
INSTANTIATE_TEST_SUITE_P(Gps, DsmFrames, ::testing::Values(
    FrameCase{"PositionNorthEast", "Off", {gps_position(0x01 | 0x02)},
              {{TELEM_GPS_ALT, 2345 * 100, true}, {TELEM_GPS_LAT, LAT, true},
               {TELEM_GPS_LONG, LON, true}, {TELEM_GPS_HEADING, 978, true},
               {TELEM_GPS_SPEED, 0, false}}},
    FrameCase{"PositionSouthWestBeyond100DegreesBelowSea", "Off", {gps_position(0x04 | 0x80)},
              {{TELEM_GPS_ALT, -2345 * 100, true}, {TELEM_GPS_LAT, -LAT, true},
               {TELEM_GPS_LONG, -(LON + 360000000), true}}},
    FrameCase{"SpeedTimeSatellites", "Off", {gps_speed_time()},
              {{TELEM_GPS_SPEED, 150 * 5556 / 4 / 27, true}, {TELEM_GPS_TIME, (12 << 12) + (45 << 6) + 30, true},
               {TELEM_GPS_SATCOUNT, 9, true}, {TELEM_GPS_ALT, 0, false}}},
    FrameCase{"AltitudeTakesTheHighDigitsOfTheLastSpeedFrame", "Off", {gps_speed_time(), gps_position(0x03)},
              {{TELEM_GPS_ALT, 1234500, true}, {TELEM_GPS_SATCOUNT, 9, false}}}),
    [](const ::testing::TestParamInfo<FrameCase> &i) { return std::string(i.param.name); });

// Fixes the order of a successful receive: the status twice, a write of 0x80 to the same register,
// the byte count, and then the buffer in one burst. The count has to come before the buffer,
// because it sets the length of the burst.
TEST_F(DsmListening, ReceiveStepReadsStatusCountAndBuffer)
{
    listen_start();
    Bytes f = frame(0x03, {42});
    Traffic t = listen(0x02, 16, f);
    Bytes rx = {0x21};
    rx.insert(rx.end(), 16, 0x00);
    Traffic expect = {{0x07, 0x00}, {0x07, 0x00}, {0x87, 0x80}, {0x09, 0x00}, rx};
    // Only the first five transfers matter here; going on with the listening window follows them.
    EXPECT_EQ(Traffic(t.begin(), t.begin() + 5), expect);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 42);
}

// A status and byte count that must not lead to a stored value.
struct RejectCase {
    const char *name;
    uint8_t status, count;
    // -1 means that the buffer is not read at all; 0 is a read that fetches no bytes.
    int buffer_bytes;               // bytes read from the receive buffer
};
class DsmRejects : public DsmListening, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(DsmRejects, BadFramesAreNotCopiedOrNotParsed)
{
    const RejectCase &c = GetParam();
    listen_start();
    // A frame that would store 42 if it were accepted, so a 0 in the record proves the refusal.
    Bytes f = frame(0x03, {42});
    // Supplies as many bytes as the count announces, so a read that went too far would get real
    // data and show up in the length.
    f.resize(c.count > 16 ? c.count : 16, 0x7F);
    Traffic t = listen(c.status, c.count, f);
    int read = -1;
    for (const Bytes &b : t) {
        // Without the register number at the front, the rest of the transfer is the number of
        // bytes fetched.
        if (b[0] == 0x21)
            read = (int)b.size() - 1;
    }
    EXPECT_EQ(read, c.buffer_bytes);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_AMPS1));
}

// Counts above 16 are refused before the buffer is read, since they would not fit. Shorter frames
// are read but not parsed. On the status side, bit 0x02 must be set and neither 0x01 nor 0x04 may
// be.
INSTANTIATE_TEST_SUITE_P(Frames, DsmRejects, ::testing::Values(
    RejectCase{"LongerThanTheBufferIsDropped", 0x02, 17, -1},
    RejectCase{"CountOf255IsDropped", 0x02, 255, -1},
    RejectCase{"ShortFrameIsIgnored", 0x02, 15, 15},
    RejectCase{"EmptyFrame", 0x02, 0, 0},
    RejectCase{"ReceiveError", 0x03, 16, -1},
    RejectCase{"NotComplete", 0x00, 16, -1},
    RejectCase{"BadCrcFlag", 0x06, 16, -1}),
    [](const ::testing::TestParamInfo<RejectCase> &i) { return std::string(i.param.name); });

// --------------------------------------------------------------- commands

TEST_F(Dsm, CommandsAnswerTheProtocolsFacts)
{
    Model.fixed_id = 4242;
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_NUMCHAN), 12u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 7u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_CURRENT_ID), 4242u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_DSM);
    // Telemetry is off in a freshly loaded model, and the state follows the option at once,
    // without a restart.
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);
    option("Telemetry", "On");
    EXPECT_EQ(DSM2_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);

    // The command returns every answer as one integer type, so the option list arrives as an
    // address and has to be cast back.
    const char *const *opts = (const char *const *)DSM2_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 4);
    const char *labels[] = {"Telemetry", "OrangeRx", "HighSpeed", "F.Log filter"};
    const char *first[] = {"Off", "No", "Off", "Off"};
    // Each option offers two named values, and the first one listed is the off or normal setting.
    // The order of the labels is checked as well.
    for (int i = 0; i < 4; i++) {
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i, &o));
        EXPECT_STREQ(o.name, labels[i]);
        EXPECT_EQ(o.count, 2);
        EXPECT_FALSE(o.numeric);
        EXPECT_STREQ(o.values[0], first[i]);
    }
}

TEST_F(Dsm, StopAndResetStopTheTimerAndReportTheChip)
{
    fly();
    EXPECT_EQ((intptr_t)DSM2_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    // Makes the next chip reset report failure. The reset command must pass this on as -1, whereas
    // the stop above answers 1.
    radio::reset_result(CYRF6936, 0);
    EXPECT_EQ((intptr_t)DSM2_Cmds(PROTOCMD_RESET), -1);
}

// Goes through the framework instead of calling DSM2_Cmds directly. A normal start must not bind
// by itself, while PROTOCOL_Bind must start again with the bind packet as its first transmission.
TEST_F(Dsm, FrameworkBindRestartsInBindMode)
{
    PROTOCOL_Init(1);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_Bind();
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(radio::first_delay(), 10000u);
    std::vector<Bytes> p = packets(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], bind_packet(7, 0xA2));
    // Stops what PROTOCOL_Init started, as the fixture's TearDown only clears the bind state.
    PROTOCOL_DeInit();
}

// ------------------------------------------------------- headless handset

using radio::TraceLine;

// The packet the shipped DSMX plane sends for these channels (six channels:
// the seven-slot map, the seventh slot carrying channel 7).
static Bytes plane_packet(const std::vector<int32_t> &ch)
{
    // DSMX puts the last two id bytes in front unchanged, and the values use 11 bits. The list of
    // channels must hold at least seven entries, because index 6 is sent too.
    Bytes p = {M[2], M[3]};
    for (int c : {1, 5, 2, 3, 0, 4, 6}) {
        uint16_t w = word(c, ch[c], 11);
        p.push_back(w >> 8);
        p.push_back(w & 0xFF);
    }
    return p;
}

// Runs the real handset program and reads its recorded bus traffic, so start-up, mixer, timer and
// protocol are tested together.
TEST(DsmHandset, ShippedPlaneFliesDsmxAtTheFrameRate)
{
    HeadlessOptions opt;
    // Selects the plane's model before the handset starts, so that DSMX comes up without any key
    // presses.
    opt.prepare = [](const std::string &dir) {
        WriteFile(dir + "/filesystem/rara7z/tx.ini", "current_model=2\n");
    };
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 1000\n"
                                "channels\n"
                                "key r 3\n"
                                "wait 100\n"
                                "channels\n"
                                "wait 50\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("Module is not defined"), std::string::npos) << r.out;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = plane_packet(ParseChannels(lines[0]));
    Bytes after = plane_packet(ParseChannels(lines[1]));
    // With equal packets, the checks at the end could not tell old from new.
    ASSERT_NE(before, after) << "the aileron stick moved nothing";

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CYRF6936", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    for (const TraceLine &t : trace)
        EXPECT_EQ(t.module, "CYRF6936");
    // Set-up: the start-up registers and preamble, transmit mode, then the
    // transfer registers of the channel selection 10 ms later.
    Traffic first;
    // 10 start-up transfers, 2 for transmit mode, 4 transfer registers and 2 for transmit mode
    // again make 18.
    for (size_t k = 0; k < 18 && k < trace.size(); k++)
        first.push_back(trace[k].bytes);
    Traffic expect = startup_set();
    append(expect, TX_MODE);
    append(expect, TRANSFER_SET);
    append(expect, TX_MODE);
    EXPECT_EQ(Traffic(first.begin(), first.begin() + expect.size()), expect);
    EXPECT_GE(trace[0].ms, 100u);

    // The hop sequence: every channel write walks the DSMX list from its start.
    Bytes hops;
    std::vector<unsigned> times;
    std::vector<Bytes> sent;
    for (const TraceLine &t : trace) {
        // A channel write is two bytes, a packet the buffer command with 16 bytes after it. The
        // sizes keep other transfers out of both lists.
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80)
            hops.push_back(t.bytes[1]);
        if (t.bytes.size() == 17 && t.bytes[0] == 0xA0) {
            times.push_back(t.ms);
            sent.push_back(Bytes(t.bytes.begin() + 1, t.bytes.end()));
        }
    }
    // More than 46 writes mean that the list of 23 was walked twice and begun again. There is no
    // shift by one here, since the trace holds the first set-up too.
    ASSERT_GT(hops.size(), 46u);
    for (size_t k = 0; k < hops.size(); k++)
        ASSERT_EQ(hops[k], DSMX_HOPS[k % 23]) << k;

    // Packets: two per 22 ms frame, the second a copy 4.01 ms after the first.
    ASSERT_GT(sent.size(), 90u);
    // The loop below steps by pairs, so an odd packet at the end would put the last comparison out
    // of step.
    ASSERT_EQ(sent.size() % 2, 0u);
    for (size_t k = 0; k + 1 < sent.size(); k += 2) {
        EXPECT_EQ(sent[k], sent[k + 1]) << k;
        // The trace has whole milliseconds, so 4.01 ms may show as 3 to 5, and a 22 ms frame as 21
        // to 23.
        unsigned gap = times[k + 1] - times[k];
        EXPECT_TRUE(gap >= 3 && gap <= 5) << k << ": " << gap;
        if (k + 2 < times.size()) {
            unsigned frame = times[k + 2] - times[k];
            EXPECT_TRUE(frame >= 21 && frame <= 23) << k << ": " << frame;
        }
    }
    // Measures from the first packet to the first packet of the last pair. The rounding does not
    // add up over the run, so a slow drift of the frame rate shows here even if single frames
    // pass.
    unsigned span = times[times.size() - 2] - times[0];
    EXPECT_NEAR((double)(sent.size() / 2 - 1), span / 22.0, 1.0);
    // They carry what `channels` printed, before and after the stick moved.
    EXPECT_EQ(sent.front(), before);
    // The last packet has to carry the new stick position. In between either packet is allowed,
    // but none with a half-updated set of channels.
    EXPECT_EQ(sent.back(), after);
    for (const Bytes &p : sent)
        EXPECT_TRUE(p == before || p == after);
}
