// BlueFly over the nRF24L01: set-up, address and hop start of an id, the
// six-call cycle, hop list, bind packets, the payload's 10-bit values at and
// beyond the ends with their check bytes (a reference written here and
// checked against the known example), and the headless handset.
#include <gtest/gtest.h>
#include <string>
#include "nrf_protocol_test.h"
#include "config/model_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::nrf::payloads;

namespace {

// Checks the BlueFly protocol by comparing the radio traffic it produces with bytes worked out
// here. A test starts the protocol with a fixed id, sets Channels or Model, steps the timer
// callback with run or sent, and compares the recorded transactions. The expected bytes are built
// in layers: ref_check feeds payload, while bind_payload and with_command turn a BlueFlyId into
// the packets and register writes for that id. ref_check is itself pinned to literal results
// first, since the expected data packets depend on it. The last test runs the whole handset and
// applies the same helpers to its output.
class BlueFly : public NrfProtocolTest {
protected:
    BlueFly() : NrfProtocolTest(PROTOCOL_BLUEFLY, BLUEFLY_Cmds, 6) {}
};

// The check: h = l = 0xFF; per byte h ^= d, h ^= h >> 4, swap, r = l with
// its nibbles swapped, h ^= rotl(r, 2) & 0x1F, h ^= r & 0xF0,
// l ^= rotl(r, 1) & 0xE0.
Bytes ref_check(const Bytes &data)
{
    auto rotl = [](uint8_t v, int n) { return (uint8_t)((v << n) | (v >> (8 - n))); };
    uint8_t h = 0xFF, l = 0xFF;
    for (uint8_t d : data) {
        h ^= d;
        h ^= h >> 4;
        std::swap(h, l);
        // r is taken from l before l changes, and the three lines below all use this one copy.
        // Taking it again after the last of them would give another result.
        uint8_t r = rotl(l, 4);
        h ^= rotl(r, 2) & 0x1F;
        h ^= r & 0xF0;
        l ^= rotl(r, 1) & 0xE0;
    }
    return {h, l};
}

TEST(BlueFlyCheck, ReferenceGivesTheKnownCheckBytesAndTellsZerosFromOnes)
{
    EXPECT_EQ(ref_check({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), (Bytes{0x64, 0xB2}));
    EXPECT_EQ(ref_check(Bytes(10, 0x00)), (Bytes{0xFB, 0x0A}));
    EXPECT_EQ(ref_check(Bytes(10, 0xFF)), (Bytes{0x7E, 0x19}));
}

// Ten values 0 .. 1000 into the 12-byte payload.
Bytes payload(const std::vector<uint16_t> &v)
{
    Bytes p;
    for (int i = 0; i < 8; i++)
        p.push_back(v[i] & 0xFF);
    uint8_t b8 = 0, b9 = 0;
    // Each value leaves two high bits, packed with the first value lowest. For 800, 500, 500, 500
    // the high bits are 3, 1, 1, 1, so b8 = 3 + 4 + 16 + 64 = 87; four values of 500 give b9 = 85.
    for (int i = 0; i < 4; i++) {
        b8 |= ((v[i] >> 8) & 3) << (2 * i);
        b9 |= ((v[4 + i] >> 8) & 3) << (2 * i);
    }
    p.push_back(b8);
    p.push_back(b9);
    // The check covers the ten bytes pushed so far, so it has to be computed before its own two
    // bytes are appended.
    Bytes c = ref_check(p);
    p.insert(p.end(), c.begin(), c.end());
    return p;
}

// Generator 0x7649ECA9, fixed_id bytes, five zero steps; address byte i the
// state's low byte, then a step with i; four zero steps; start
// ((s >> 8) % 47) + 2.
struct BlueFlyId {
    uint32_t fixed_id;
    Bytes address;
    // Lies between 2 and 48. The fifteenth hop is 28 channels higher, at most 76, so a data hop
    // can't land on 81, the channel of the bind packets.
    uint8_t hop_start;
};
const BlueFlyId id0 = {0, {0x25, 0x30, 0x66, 0x0C, 0xE4}, 45};
const BlueFlyId id5 = {5, {0x2E, 0xB8, 0xEC, 0x52, 0xC6}, 11};
const BlueFlyId id123456 = {123456, {0x72, 0x4B, 0x34, 0x59, 0x3E}, 47};

Bytes bind_payload(const BlueFlyId &id)
{
    Bytes p = id.address;
    p.push_back(id.hop_start);
    p.insert(p.end(), 6, 0x55);
    return p;
}

Bytes with_command(uint8_t command, const Bytes &data)
{
    Bytes b = {command};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

const std::vector<uint16_t> centre(8, 500);

TEST_F(BlueFly, StartSetsTheAddress250KbpsAndBank1Set2)
{
    start(5);
    EXPECT_EQ(radio::first_delay(), 1000u);
    // The list is compared whole, so order counts as well as content. The width written with 0x31
    // is 12, the length that payload and bind_payload produce, and the first channel is the bind
    // channel 81.
    std::vector<Bytes> expect = {
        {0x22, 0x01}, {0x21, 0x00}, with_command(0x30, id5.address), with_command(0x2A, id5.address),
        {0x31, 12}, {0x25, 81}, {0x20, 0x0E}, {0x23, 0x03},
        {0x26, 0x27}, {0x26, 0x23},               // 250 kbps, then 10 mW
        {0x27, 0x70},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(setup, expect);
    EXPECT_EQ(printed(), "Effective id: 2EB8EC52C6\r\nTrying to switch banks\nBK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0u);          // a fixed id flies at once
}

class BlueFlyIds : public BlueFly, public ::testing::WithParamInterface<BlueFlyId> {};

TEST_P(BlueFlyIds, EveryCycleSendsOnTheNextOf15HopsTwoApart)
{
    const BlueFlyId &id = GetParam();
    start(id.fixed_id, PROTOCMD_BIND);
    // Sixteen cycles are one more than the 15 hops, so the last data packet has to be back on
    // hop_start.
    std::vector<Bytes> t = run(6 * 16);
    Bytes hops;
    for (int i = 0; i < 16; i++)
        hops.push_back(id.hop_start + 2 * (i % 15));
    Bytes chans = radio::nrf::channels(t);
    Bytes data;
    for (size_t i = 0; i < chans.size(); i++)
        if (chans[i] != 81)
            data.push_back(chans[i]);
    EXPECT_EQ(data, hops);
    // The bind packets use another address, so the id's own address has to be written again in
    // every cycle: 16 cycles, 16 writes.
    EXPECT_EQ(radio::count(t, with_command(0x30, id.address)), 16);
}

INSTANTIATE_TEST_SUITE_P(Ids, BlueFlyIds, ::testing::Values(id0, id5, id123456));

TEST_F(BlueFly, CycleIsSixCallsOf100UsDataOnTheSecondBindOnTheFourth)
{
    start(123456, PROTOCMD_BIND);
    EXPECT_EQ(PROTOCOL_Binding(), 8000u);
    std::vector<unsigned> d;
    // Five cycles carry a bind packet and the sixth shows that they stop. The data hops move on
    // meanwhile, from channel 47 in cycle 0 to 57 in cycle 5.
    for (int cycle = 0; cycle < 6; cycle++) {
        std::vector<std::vector<Bytes>> calls;
        for (int i = 0; i < 6; i++)
            calls.push_back(run(1, &d));
        EXPECT_TRUE(calls[0].empty());            // the payload is only built
        EXPECT_EQ(calls[1], (std::vector<Bytes>{with_command(0x30, id123456.address),
                                                {0x25, (uint8_t)(47 + 2 * cycle)}, {0xE1},
                                                with_command(0xA0, payload(centre))}));
        EXPECT_TRUE(calls[2].empty());
        if (cycle < 5)
            EXPECT_EQ(calls[3], (std::vector<Bytes>{{0x30, 0x32, 0xAA, 0x45, 0x45, 0x78}, {0x25, 81}, {0xE1},
                                                    with_command(0xA0, bind_payload(id123456))}));
        else
            EXPECT_TRUE(calls[3].empty());        // five bind packets
        EXPECT_TRUE(calls[4].empty());
        EXPECT_TRUE(calls[5].empty());            // the power has not changed
        EXPECT_EQ(PROTOCOL_Binding(), cycle < 4 ? 8000u : 0u) << cycle;
    }
    EXPECT_EQ(d, std::vector<unsigned>(36, 100));
}

TEST_F(BlueFly, FixedId0BindsOnEveryStartAndPowerChangesAtTheCyclesEnd)
{
    start(0);
    EXPECT_EQ(PROTOCOL_Binding(), 8000u);
    run(2);
    // The new power is set after the data packet, in the middle of the cycle. The remaining four
    // calls include a bind packet, so only the last transaction is compared.
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t = run(4);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x27}));     // 250 kbps, RF_PWR 3
}

struct BlueFlyValue {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    int ch;                  // 1-8
    int32_t value;
    uint16_t sent;           // 0 .. 1000
};

class BlueFlyValues : public BlueFly, public ::testing::WithParamInterface<BlueFlyValue> {};

TEST_P(BlueFlyValues, ChannelIsValueTimes300Over10000Plus500Limited)
{
    const BlueFlyValue &c = GetParam();
    start(5);
    Channels[c.ch - 1] = c.value;
    std::vector<uint16_t> v = centre;
    v[c.ch - 1] = c.sent;
    // Two calls are needed: the first builds the payload from Channels, the second sends it.
    EXPECT_EQ(sent(2), (std::vector<Bytes>{payload(v)}));
}

// The limit applies to the scaled value before 500 is added. 16666 * 300 / 10000 = 499 gives 999,
// while 16700 gives 501, which is above 500 and becomes 1000.
INSTANTIATE_TEST_SUITE_P(Values, BlueFlyValues, ::testing::Values(
    BlueFlyValue{"FullLow", 1, -10000, 200},
    BlueFlyValue{"FullHigh", 2, 10000, 800},
    BlueFlyValue{"Centre", 3, 0, 500},
    BlueFlyValue{"JustBelowCentre", 4, -34, 499},     // -1.02 truncates to -1
    BlueFlyValue{"TruncatesTowardCentre", 4, -33, 500}, // -0.99 truncates to 0
    BlueFlyValue{"LowestAbove0", 5, -16667, 0},       // -500 is not below -500
    BlueFlyValue{"BelowLowestIs0", 6, -16700, 0},     // -501
    BlueFlyValue{"HighestBelow1000", 1, 16666, 999},
    BlueFlyValue{"AboveHighestIs1000", 2, 16700, 1000}),
    [](const ::testing::TestParamInfo<BlueFlyValue> &i) { return std::string(i.param.name); });

TEST_F(BlueFly, ChannelsBeyondTheModelsCountAreSentAt500)
{
    Model.num_channels = 4;
    start(5);
    for (int i = 0; i < 8; i++)
        Channels[i] = 10000;
    std::vector<uint16_t> v = {800, 800, 800, 800, 500, 500, 500, 500};
    EXPECT_EQ(sent(2), (std::vector<Bytes>{payload(v)}));
    cmd(PROTOCMD_DEINIT);
    Model.num_channels = 12;                       // more than six: six
    start(5);
    // With 12 channels configured only six are used, so the last two values stay at 500 although
    // all eight Channels are at 10000.
    v[4] = v[5] = 800;
    EXPECT_EQ(sent(2), (std::vector<Bytes>{payload(v)}));
}

TEST_F(BlueFly, EachBuildPrintsTheValuesAndTheHighBitBytes)
{
    start(5);
    Channels[0] = 10000;
    printed();
    run(1);
    EXPECT_EQ(printed(), "ch[0]=800,  payload[0]=32\n"
                         "ch[1]=500,  payload[1]=244\n"
                         "ch[2]=500,  payload[2]=244\n"
                         "ch[3]=500,  payload[3]=244\n"
                         "ch[4]=500,  payload[4]=244\n"
                         "ch[5]=500,  payload[5]=244\n"
                         "ch[6]=500,  payload[6]=244\n"
                         "ch[7]=500,  payload[7]=244\n"
                         "payload[8]=87\n"           // 3, 1, 1, 1
                         "payload[9]=85\n");
}

TEST_F(BlueFly, CommandsAnswerSixChannelsNoAutoBindNoOptions)
{
    EXPECT_EQ(cmd(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    EXPECT_EQ(cmd(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(cmd(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)cmd(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    start(5);
    radio::take();
    EXPECT_EQ((intptr_t)cmd(PROTOCMD_RESET), 1);
    EXPECT_FALSE(radio::timer_armed());
}

TEST(BlueFlyHandset, ModelBindsFivePacketsThenSendsItsSticks)
{
    NrfHeadless h = RunNrfModel(NrfModelIni("BlueFly", 6, "AETR"));
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    auto from = [](const std::vector<int32_t> &ch) {
        std::vector<uint16_t> v(8, 500);
        for (int i = 0; i < 6; i++) {
            int32_t x = ch[i] * 300 / 10000;
            v[i] = (uint16_t)(x < -500 ? 0 : x <= 500 ? x + 500 : 1000);
        }
        return payload(v);
    };
    Bytes before = from(h.channels[0]), after = from(h.channels[1]);
    // If the sticks did not change the payload between the two snapshots, the checks below could
    // not tell old packets from new ones.
    ASSERT_NE(before, after);
    int binds = 0;
    std::vector<TimedPayload> data;
    for (const auto &p : h.payloads) {
        if (p.bytes == bind_payload(id0))
            binds++;
        else
            data.push_back(p);
    }
    EXPECT_EQ(binds, 5);
    ASSERT_GT(data.size(), 1000u);
    // the first payload is built 1 ms after the start, before the handset has
    // centred its sticks: look from 20 ms on
    unsigned from_ms = data.front().ms + 20;
    size_t first = 0;
    while (first < data.size() && data[first].ms < from_ms)
        first++;
    ASSERT_LT(first, data.size());
    EXPECT_EQ(data[first].bytes, before);
    EXPECT_EQ(data.back().bytes, after);
    // No mixture of old and new stick values may appear in one packet; each must equal one of the
    // two snapshots.
    for (size_t k = first; k < data.size(); k++)
        EXPECT_TRUE(data[k].bytes == before || data[k].bytes == after) << k;
    // the 100 us calls: one packet per six, never a millisecond without one
    for (size_t k = 1; k < data.size(); k++)
        EXPECT_LE(data[k].ms - data[k - 1].ms, 1u) << k;
    // a payload is built one call before it is sent
    EXPECT_NEAR((double)LinesStartingWith(h.run.out, "payload[9]=").size(), (double)data.size(), 1.0);
}

}  // namespace
