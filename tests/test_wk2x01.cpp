// WK2801, WK2601 and WK2401 over the CYRF6936: register set-up and scan, the
// id and its bit shuffle, bind packets, the three data packet formats and
// the WK2801 beacon, the checksum, cadence and hops, options and commands.
// Every expected value is worked out here from the packet formats; the
// protocol's callback is called directly.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "config/model.h"
#include "mixer.h"
#include "target/common/emu/gui_state.h"

using radio::Bytes;
using radio::run;
using radio::bytes_of;
using radio::count;
using radio::cyrf::channel_writes;
using radio::cyrf::packets;
using Traffic = std::vector<Bytes>;

// The start-of-packet code the set-up has to load in one burst. WkStart puts 0xA2 in front of it,
// which is register 0x22 with the write bit 0x80.
static const Bytes SOP = {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49};

// Bytes 14 and 15: the XOR and the sum of bytes 0-13, both starting at init.
static Bytes with_checksum(Bytes p, uint8_t init)
{
    // Both are eight bits wide, so the sum wraps modulo 256 as it does in the packet. The loop
    // reads bytes 0-13 before the resize, so p must hold at least 14 bytes.
    uint8_t x = init, s = init;
    for (int i = 0; i < 14; i++) {
        x ^= p[i];
        s += p[i];
    }
    // Cuts a 16-byte input back to its 14 content bytes, so old check bytes are replaced and not
    // added to. p is a copy, so a caller can use the same template again.
    p.resize(14);
    p.push_back(x);
    p.push_back(s);
    return p;
}

TEST(WkChecksum, FourteenZeroBytesLeaveTheStartValue)
{
    EXPECT_EQ(with_checksum(Bytes(16, 0), 0x25), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x25, 0x25}));
}

// Runs the protocol against the recorded radio without the rest of the handset. A test picks a
// protocol with use(), sets channels and options, calls start(), and then pulls packets with
// next_packets(); the model has to be ready before start() because the set-up reads the id and the
// power from it.
class Wk : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio::reset();
        radio::fit_cyrf6936_only();
        clear_model(1);
        Model.tx_power = TXPOWER_10mW;
        use(PROTOCOL_WK2801);
        MIXER_Init();
        PROTOCOL_SetBindState(0);
        // The resting position of the sticks for each test. MovingTheSticksEndsTheBindEarly moves
        // them from 5 to 8, and a bind that has to run its course relies on them staying put.
        gui.aileron = gui.elevator = gui.throttle = gui.rudder = 5;
    }
    // The bind state outlives the fixture object, so a test that stops in the middle of a bind
    // would otherwise leave it running for the next one.
    void TearDown() override { PROTOCOL_SetBindState(0); }
    void use(Protocols p)
    {
        // The protocol has to be set before the channel count is asked for, since the answer
        // depends on it: 8 for WK2801, 6 for WK2601, 4 for WK2401.
        Model.protocol = p;
        Model.num_channels = (uint8_t)WK2x01_Cmds(PROTOCMD_DEFAULT_NUMCHAN);
        PROTOCOL_Load(1);
    }
    // Starts; the diagnostic line it printed.
    std::string start(uint32_t fixed_id, const Bytes &mfg = Bytes(6, 0))
    {
        Model.fixed_id = fixed_id;
        // The answer for register 0x25 has to be in place before the init command, because a start
        // without a stored id reads the manufacturer bytes during that call.
        radio::answer(CYRF6936, 0x25, mfg);
        testing::internal::CaptureStdout();
        WK2x01_Cmds(PROTOCMD_INIT);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(radio::timer_armed());
        EXPECT_EQ(radio::first_delay(), 2800u);
        return out;
    }
    // The next n packets (two callback calls each).
    std::vector<Bytes> next_packets(int n) { return packets(run(2 * n)); }
};

// ------------------------------------------------------------------ start

struct StartCase {
    const char *name;
    Protocols protocol;
    uint32_t fixed_id;
    // reads_mfg: the id has to be made from the chip, as no stored one is given. binds: the start
    // leaves a bind running. The two are independent: WK2601 with id 777 binds without reading the
    // chip.
    bool reads_mfg, binds;
};
class WkStart : public Wk, public ::testing::WithParamInterface<StartCase> {};

TEST_P(WkStart, ResetsSetsUpScansAndPrintsTheChannels)
{
    const StartCase &c = GetParam();
    use(c.protocol);
    std::string out = start(c.fixed_id);
    EXPECT_EQ(out, "Radio Channels: 04 08 0c\n");
    // The whole traffic is compared in order, so a write that is moved, added or dropped fails the
    // test. The first byte of a write is the register with 0x80 set: 0x83 writes register 0x03,
    // and 0x28 is joined there with the power level.
    Traffic expect = {
        {0x83, 0x28 | TXPOWER_10mW}, {0x86, 0x4A}, {0x8B, 0x00}, {0x8C, 0xC0}, {0x8D, 0x04},
        {0x8F, 0x2C}, {0x90, 0xEE}, {0x9B, 0x55}, {0x9C, 0x05}, {0x9D, 0x18}, {0xB2, 0x3C},
        {0xB5, 0x14}, {0x9E, 0x90}, {0x9F, 0x00}, {0x81, 0x10}, {0x8F, 0x2C}, {0xA8, 0x02},
        {0xA7, 0x02},
    };
    Bytes sop = {0xA2};
    sop.insert(sop.end(), SOP.begin(), SOP.end());
    expect.push_back(sop);
    Traffic tail = {{0x8F, 0x28}, {0x9E, 0x10}, {0x8E, 0x20}, {0x8F, 0x2C}, {0x8F, 0x28}, {0x8E, 0x80}};
    expect.insert(expect.end(), tail.begin(), tail.end());
    Traffic scan = radio::cyrf::band_scan_traffic();   // three channels 4 apart: 4, 8, 12
    expect.insert(expect.end(), scan.begin(), scan.end());
    // Tunes to the first of the scanned channels. The same write comes again after the optional
    // manufacturer read, so a start with a stored id shows it twice in a row.
    expect.push_back({0x80, 4});
    if (c.reads_mfg) {
        // Reading the manufacturer id is bracketed by two writes to the same register: 0xFF makes
        // the bytes readable and 0x00 ends that, with the six-byte read between them.
        Traffic mfg = {{0xA5, 0xFF}, {0x25, 0, 0, 0, 0, 0, 0}, {0xA5, 0x00}};
        expect.insert(expect.end(), mfg.begin(), mfg.end());
    }
    expect.push_back({0x80, 4});
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(radio::resets(CYRF6936), 1);
    // Right after a start the bind counter is either still above 8000 or not running. The autobind
    // query has to agree with it, so that the handset and the protocol have the same view of
    // whether this model binds at start.
    EXPECT_EQ(PROTOCOL_Binding() > 8000, c.binds);
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_CHECK_AUTOBIND), c.binds ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Starts, WkStart, ::testing::Values(
    StartCase{"Wk2801StoredIdStartsBound", PROTOCOL_WK2801, 777, false, false},
    StartCase{"Wk2801WithoutIdBinds", PROTOCOL_WK2801, 0, true, true},
    StartCase{"Wk2601AlwaysBinds", PROTOCOL_WK2601, 777, false, true},
    StartCase{"Wk2401FromTheChip", PROTOCOL_WK2401, 0, true, true}),
    [](const ::testing::TestParamInfo<StartCase> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------------- ids

struct IdCase {
    const char *name;
    Protocols protocol;
    uint32_t fixed_id;
    Bytes mfg;
    uint32_t id;                    // the 20 bits on the air, worked out by hand
};
class WkId : public Wk, public ::testing::WithParamInterface<IdCase> {};

TEST_P(WkId, IdGoesIntoTheTailOfEveryPacket)
{
    const IdCase &c = GetParam();
    use(c.protocol);
    start(c.fixed_id, c.mfg);
    std::vector<Bytes> p = next_packets(2);
    ASSERT_EQ(p.size(), 2u);
    // WK2401 binds first, and its bind packets carry only bits 1-3 of the id in byte 10.
    uint8_t b10 = c.protocol == PROTOCOL_WK2401 ? (c.id & 0x0E) | 0x10 : c.id & 0xFF;
    // For the id 0x48C45 the bytes are 0x45, 0x8C and 0x40, then 0x41 in the second packet: the
    // low half of byte 12 counts packets. Only 20 bits fit, so the chip id 0x517F59 goes out as
    // 0x59, 0x7F and 0x10, without its top digit 5.
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(p[k][10], b10) << k;
        EXPECT_EQ(p[k][11], (c.id >> 8) & 0xFF) << k;
        EXPECT_EQ(p[k][12], ((c.id >> 12) & 0xF0) | k) << k;
    }
}

// Stored ids: bits 8-17 move up by two, bits 18-19 drop to 8-9. Chip ids:
// scanned channels 4, 8, 12 XOR the manufacturer bytes d0^d3, d1^d4, d2^d5.
INSTANTIATE_TEST_SUITE_P(Ids, WkId, ::testing::Values(
    IdCase{"Stored", PROTOCOL_WK2801, 0x12345, {}, 0x48C45},
    IdCase{"StoredTopBits", PROTOCOL_WK2801, 0xC00AB, {}, 0x003AB},
    IdCase{"ChipZero", PROTOCOL_WK2801, 0, Bytes(6, 0), 0x04080C},
    IdCase{"Chip", PROTOCOL_WK2601, 0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 0x517F59},
    IdCase{"Wk2401SetsBitZero", PROTOCOL_WK2401, 0x12344, {}, 0x48C45}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

// ----------------------------------------------------------------- binding

struct BindCase {
    const char *name;
    Protocols protocol;
    Bytes first;                    // bytes 0-13 of the first bind packet
    uint8_t crc_init;
};
class WkBind : public Wk, public ::testing::WithParamInterface<BindCase> {};

TEST_P(WkBind, ThreeBindPacketsThenDataAndTheBindEnds)
{
    const BindCase &c = GetParam();
    use(c.protocol);
    // Without a stored id all three protocols bind at start, WK2801 included, so one test body
    // serves them all.
    start(0);                       // id 0x04080C (0x04080D for WK2401)
    std::vector<Bytes> p = next_packets(4);
    ASSERT_EQ(p.size(), 4u);
    for (int k = 0; k < 3; k++) {
        Bytes b = c.first;
        b[12] |= k;                 // the packet number beside the id's bits 16-19
        EXPECT_EQ(p[k], with_checksum(b, c.crc_init)) << k;
    }
    EXPECT_NE(p[3][0], c.first[0]);                      // data from the fourth on
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// Bytes 2, 3 and 5 of each template are the scanned channels 4, 8 and 12. Bytes 10-12 hold the id
// 0x04080C as 0x0C, 0x08 and 0x40; the templates differ in their fixed bytes and in the start
// value of the checksum.
INSTANTIATE_TEST_SUITE_P(Templates, WkBind, ::testing::Values(
    BindCase{"Wk2801", PROTOCOL_WK2801,
             {0xC5, 0x34, 4, 8, 0x60, 12, 0xFF, 0, 0, 0x32, 0x0C, 0x08, 0x40, 0x00}, 0x25},
    BindCase{"Wk2601", PROTOCOL_WK2601,
             {0xB9, 0x45, 4, 8, 0xB0, 12, 0xFF, 0, 0, 0x32, 0x0C, 0x08, 0x40, 0xF1}, 0x3A},
    // Byte 10: (id AND 0x0E) OR 0x10 = (0x0D AND 0x0E) OR 0x10.
    BindCase{"Wk2401", PROTOCOL_WK2401,
             {0xA5, 0x23, 4, 8, 0xD0, 12, 0xFF, 0, 0, 0x32, 0x1C, 0x08, 0x40, 0xF0}, 0x00}),
    [](const ::testing::TestParamInfo<BindCase> &i) { return std::string(i.param.name); });

TEST_F(Wk, MovingTheSticksEndsTheBindEarly)
{
    use(PROTOCOL_WK2601);
    start(0);
    // Only one of the three bind packets has gone out here, so the early end below can come only
    // from the sticks and not from the packet count.
    next_packets(1);
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    gui.aileron = gui.elevator = gui.throttle = gui.rudder = 8;
    std::vector<Bytes> p = next_packets(2);
    EXPECT_EQ(p[0][0], 0xB9);       // the bind packet of this call still goes out
    EXPECT_NE(p[1][0], 0xB9);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ------------------------------------------------------------------- WK2801

static const uint32_t ID = 0x48C45;   // from the stored id 0x12345

TEST_F(Wk, Wk2801DataPacketCarriesMagnitudesHighBitsAndSigns)
{
    // The values sit at the edges: 30000 scales to 1200 and is cut to 1023, 6400 gives 256 and so
    // needs a high bit while -6375 gives -255 and does not, and -1 truncates to 0, which must not
    // set a sign bit.
    int32_t ch[8] = {10000, -10000, 30000, -30000, 0, 6400, -6375, -1};
    for (int i = 0; i < 8; i++)
        Channels[i] = ch[i];
    start(0x12345);
    std::vector<Bytes> p = next_packets(1);
    ASSERT_EQ(p.size(), 1u);
    // 400 * value / 10000 within +-1023: 400, -400, 1023, -1023, 0, 256, -255, 0.
    // High bits 1 1 3 3 0 1 0 0 from channel 1 down: 0101 1111 0001 0000.
    // Negative: channels 2, 4 and 7.
    Bytes b = {0x90, 0x90, 0xFF, 0xFF, 0x5F, 0x00, 0x00, 0xFF, 0x00, 0x10,
               ID & 0xFF, (ID >> 8) & 0xFF, 0x40, 0x02 | 0x08 | 0x40};
    EXPECT_EQ(p[0], with_checksum(b, 0x25));
}

TEST_F(Wk, Wk2801SendsSevenDataPacketsThenABeaconWithAlternatingFailsafeGroups)
{
    // A failsafe goes out as its value plus 128, so -100 gives 28 and 100 gives 228. The byte is 0
    // when the flag is not set, which is why channel 3 has a value but no flag.
    Model.limits[0].flags = CH_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;      // 28
    Model.limits[4].flags = CH_FAILSAFE_EN;
    Model.limits[4].failsafe = 100;       // 228
    Model.limits[6].flags = CH_FAILSAFE_EN;
    Model.limits[6].failsafe = 0;         // 128
    Model.limits[2].failsafe = 50;        // not enabled: 0
    start(0x12345);
    std::vector<Bytes> p = next_packets(16);
    ASSERT_EQ(p.size(), 16u);
    // Leaves out 7 and 15, the beacons. A beacon has the first radio channel, 4, in byte 6, so a
    // zero there shows that the packet is data.
    for (int k : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14})
        EXPECT_EQ(p[k][6], 0x00) << k;    // data: channel 6 at 0
    // First beacon: channels 5-8 (group 1), byte 4 = 0x40; packet number 7.
    Bytes first = {0x01 | 0x04, 228, 0, 128, 0x40, 0, 4, 8, 12, 0x1B, ID & 0xFF, (ID >> 8) & 0xFF, 0x40 | 7, 0};
    // Byte 0 marks which value bytes are in force: bit 0 goes with byte 1 (channel 5) and bit 2
    // with byte 3 (channel 7), together 0x05. Byte 4 is the group, so the value of channel 8 comes
    // after it in byte 5. The checksum starts at 0x1C here, not at the 0x25 of data packets.
    EXPECT_EQ(p[7], with_checksum(first, 0x1C));
    // Second: channels 3, 2, 1, 4 (group 0), only channel 1 enabled; packet number 15 mod 12.
    Bytes second = {0x04, 0, 0, 28, 0x00, 0, 4, 8, 12, 0x1B, ID & 0xFF, (ID >> 8) & 0xFF, 0x40 | 3, 0};
    // In this group channel 1 stands third, in byte 3, so its flag is bit 2 and byte 0 is 0x04.
    EXPECT_EQ(p[15], with_checksum(second, 0x1C));
}

struct MarkerCase {
    const char *name;
    uint32_t fixed_id;
    bool request;                   // PROTOCMD_BIND after the start
    uint8_t marker, next_marker;
};
class WkMarker : public Wk, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(WkMarker, BeaconCarriesTheBindMarker)
{
    const MarkerCase &c = GetParam();
    start(c.fixed_id);
    // The beacon is counted from the first data packet and not from the start. With the bind
    // packets taken off here, it is at index 7 and 15 in every case.
    if (c.fixed_id == 0)
        next_packets(3);            // the bind packets
    if (c.request) {
        WK2x01_Cmds(PROTOCMD_BIND);
        EXPECT_GT(PROTOCOL_Binding(), 8000u);
    }
    std::vector<Bytes> p = next_packets(16);
    EXPECT_EQ(p[7][9], c.marker);
    EXPECT_EQ(p[15][9], c.next_marker);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);   // ended with the beacon that carried it
}

// A stored id gives 0x1B. A bind request changes only the next beacon, to 0xE4, and the one after
// is back at 0x1B. A model without a stored id sends 0x99 in both beacons, even though its bind is
// already over.
INSTANTIATE_TEST_SUITE_P(Markers, WkMarker, ::testing::Values(
    MarkerCase{"StoredId", 777, false, 0x1B, 0x1B},
    MarkerCase{"StoredIdBindRequest", 777, true, 0xE4, 0x1B},
    MarkerCase{"NoStoredId", 0, false, 0x99, 0x99}),
    [](const ::testing::TestParamInfo<MarkerCase> &i) { return std::string(i.param.name); });

TEST_F(Wk, BindRequestDoesNothingWhereTheProtocolBindsAtStart)
{
    for (Protocols pr : {PROTOCOL_WK2601, PROTOCOL_WK2401}) {
        use(pr);
        start(777);
        // Lets the bind from the start run out first; otherwise a bind counter above zero could
        // not be told from one raised by the request.
        next_packets(3);
        WK2x01_Cmds(PROTOCMD_BIND);
        EXPECT_EQ(PROTOCOL_Binding(), 0u) << ProtocolNames[pr];
    }
}

// ------------------------------------------------------------------- WK2401

struct Wk2401Case {
    const char *name;
    int32_t ch[4];
    // Bytes 0-3 are the low bytes of base and trim for channels 1 and 2, and byte 4 holds their
    // high bits, one nibble per channel; bytes 5-9 do the same for channels 3 and 4. A nibble is
    // bits 8-9 of the base, then bits 8-9 of the trim: 1023/512 gives 11 10, which is E.
    Bytes b;                        // bytes 0-9
};
class Wk2401Data : public Wk, public ::testing::WithParamInterface<Wk2401Case> {};

TEST_P(Wk2401Data, BaseAndTrimPartsWithTheirHighBits)
{
    const Wk2401Case &c = GetParam();
    use(PROTOCOL_WK2401);
    for (int i = 0; i < 4; i++)
        Channels[i] = c.ch[i];
    start(0x12344);                 // 0x48C44, bit 0 set: 0x48C45
    next_packets(3);
    std::vector<Bytes> p = next_packets(1);
    ASSERT_EQ(p.size(), 1u);
    Bytes b = c.b;
    // Byte 10 keeps only bits 1-3 of the id, as in the bind packet, but with 0xE0: (0x45 AND 0x0E)
    // OR 0xE0 = 0xE4. The packet number is 3 because the three bind packets came first.
    Bytes tail = {(ID & 0x0E) | 0xE0, (ID >> 8) & 0xFF, 0x40 | 3, 0xF0};
    b.insert(b.end(), tail.begin(), tail.end());
    EXPECT_EQ(p[0], with_checksum(b, 0x00));
}

// v = 2048 * value / 10000 (at most 2560); base = |v| >> 2, trim = |v| AND 3,
// a base from 512 up is cut to 511 and its excess (times 4) moves into the
// trim; then both are 512 + x for v >= 0 and 512 - x below.
INSTANTIATE_TEST_SUITE_P(Values, Wk2401Data, ::testing::Values(
    // 0: 512/512 (nibble A); +100 %: 1023/512 (E); -100 %: 1/512 (2); +125 %: 1023/1024 (C).
    Wk2401Case{"Edges", {0, 10000, -10000, 12500},
               {0x00, 0x00, 0xFF, 0x00, 0xAE, 0x01, 0x00, 0xFF, 0x00, 0x2C}},
    // +50 %: 768/512 (E); -0.02 % truncates to 0: 512/512 (A); -0.05 %: v -1: 512/511 (9);
    // -130 % stops at -2560: base 512 - 511 = 1, trim 512 - 512 = 0 (0).
    Wk2401Case{"Middles", {5000, -2, -5, -13000},
               {0x00, 0x00, 0x00, 0x00, 0xEA, 0x00, 0xFF, 0x01, 0x00, 0x90}}),
    [](const ::testing::TestParamInfo<Wk2401Case> &i) { return std::string(i.param.name); });

// ------------------------------------------------------------------- WK2601

struct Wk2601Case {
    const char *name;
    const char *mode, *inverted;
    int limit;
    int32_t ch[7];
    Bytes head;                     // bytes 0-4
    uint8_t b7, b8;
    // Bytes 5 and 6 are the low bytes of x5 and x6. In ReversedLow, frame 2 has 0x00, 0x8F and
    // 0xA6: the high bits in 0xA6 are 2 and 2, so x5 = 512 and x6 = 0x28F = 655, and the last
    // digit is 4 plus the frame.
    Bytes frames[3];                // bytes 5, 6 and 9 of frames 0, 1, 2
};
class Wk2601Data : public Wk, public ::testing::WithParamInterface<Wk2601Case> {};

TEST_P(Wk2601Data, ModesFillTheExtraValuesFrameByFrame)
{
    const Wk2601Case &c = GetParam();
    use(PROTOCOL_WK2601);
    ASSERT_TRUE(radio::set_option("Chan mode", c.mode));
    ASSERT_TRUE(radio::set_option("COL Inv", c.inverted));
    ASSERT_TRUE(radio::set_option("COL Limit", c.limit));
    for (int i = 0; i < 7; i++)
        Channels[i] = c.ch[i];
    start(0x12345);
    next_packets(3);                // bind packets 0-2: the data starts at packet 3, frame 0
    std::vector<Bytes> p = next_packets(3);
    ASSERT_EQ(p.size(), 3u);
    // The other bytes repeat in all three frames, so a value that slips into the wrong frame shows
    // up as a mismatch in bytes 5, 6 or 9.
    for (int f = 0; f < 3; f++) {
        Bytes b = c.head;
        Bytes rest = {c.frames[f][0], c.frames[f][1], c.b7, c.b8, c.frames[f][2],
                      ID & 0xFF, (ID >> 8) & 0xFF, (uint8_t)(0x40 | (3 + f)), 0xFF};
        b.insert(b.end(), rest.begin(), rest.end());
        EXPECT_EQ(p[f], with_checksum(b, 0x3A)) << "frame " << f;
    }
}

// Channels 1-4: 400 * value / 10000 within +-511: 400, -400, 0, 511 -> bytes 90 90 00 FF,
// byte 4 = sign and bit 8 per channel: 01 11 00 01. Channel 7 at 50 %: x6 = 768 in frame 0.
// Byte 9 = x5 bits 8-9 << 6 | x6 bits 8-9 << 4 | 4 | frame.
INSTANTIATE_TEST_SUITE_P(Modes, Wk2601Data, ::testing::Values(
    // 5+1: frame 1 x5 = 0, x6 = 512; frame 2 both 512. Channel 5 above 0 sets bit 0 of byte 8.
    Wk2601Case{"FivePlusOne", "5+1", "Normal", 0, {10000, -10000, 0, 12775, 100, 0, 5000},
               {0x90, 0x90, 0x00, 0xFF, 0x71}, 0x00, 0x01,
               {{0x00, 0x00, 0x34}, {0x00, 0x00, 0x25}, {0x00, 0x00, 0xA6}}},
    // Heli: channel 6 at -75 % gives f = 768 with flight mode 0; x5 = -50 * 1024 / 100 + 1024 = 512.
    Wk2601Case{"HeliInverted", "Heli", "Inverted", -50, {10000, -10000, 0, 12775, 100, -7500, 5000},
               {0x90, 0x90, 0x00, 0xFF, 0x71}, 0x04, 0x01,
               {{0x00, 0x00, 0x34}, {0x00, 0x00, 0xB5}, {0x00, 0x00, 0xA6}}},
    // Heli: f = 256 with flight mode 1 (byte 8 = 2); the limit 100 gives 2048, kept at 1023.
    Wk2601Case{"HeliLimitKeptAt1023", "Heli", "Normal", 100, {10000, -10000, 0, 12775, 0, 2500, 5000},
               {0x90, 0x90, 0x00, 0xFF, 0x71}, 0x00, 0x02,
               {{0x00, 0x00, 0x34}, {0xFF, 0x00, 0xD5}, {0x00, 0x00, 0xA6}}},
    // 6+1, throttle +100 %: t = 1000, thr = 293 * 220 / 220 + 218 = 511 in byte 2 (bit 8 in
    // byte 4 bit 2), side value 0. Pitch -100 %: p = 1024 reversed (byte 7 bit 2); frame 1
    // x5 = 1024 - 1024 * 16 * 293 / 29300 = 861.
    Wk2601Case{"SixPlusOneFullThrottle", "6+1", "Normal", 0, {10000, -10000, 10000, 12775, 100, -10000, 5000},
               {0x90, 0x90, 0xFF, 0xFF, 0x75}, 0x04, 0x01,
               {{0x00, 0x00, 0x34}, {0x5D, 0x00, 0xC5}, {0x00, 0x00, 0x86}}},
    // 6+1, throttle -50 %: t = 500 reversed (byte 7 bit 5), thr = 218, side value
    // 500 * 1023 / 780 = 655; pitch +50 %: x5 = 512 in frame 1.
    Wk2601Case{"SixPlusOneReversedLow", "6+1", "Normal", 0, {10000, -10000, -5000, 12775, 0, 5000, 5000},
               {0x90, 0x90, 0xDA, 0xFF, 0x71}, 0x20, 0x00,
               {{0x00, 0x00, 0x34}, {0x00, 0x00, 0x85}, {0x00, 0x8F, 0xA6}}},
    // 6+1, throttle 0 counts as reversed: side value 0 * 1023 / 780 = 0.
    Wk2601Case{"SixPlusOneZeroThrottleIsReversed", "6+1", "Normal", 0, {10000, -10000, 0, 12775, 0, 5000, 5000},
               {0x90, 0x90, 0xDA, 0xFF, 0x71}, 0x20, 0x00,
               {{0x00, 0x00, 0x34}, {0x00, 0x00, 0x85}, {0x00, 0x00, 0x86}}}),
    [](const ::testing::TestParamInfo<Wk2601Case> &i) { return std::string(i.param.name); });

TEST_F(Wk, HandEditedWk2601OptionsAreReadIntoTheirRanges)
{
    use(PROTOCOL_WK2601);
    const char *const *opts = PROTOCOL_GetOptions();
    int16_t v[NUM_PROTO_OPTS] = {};
    // The slots of v follow the order of the option list: 0 is the mode, 1 the inversion, 2 the
    // limit. A number beyond its range is pulled to the nearest end, and the name matches in lower
    // case too.
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "COL Limit", "500"), 1);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "col limit", "-7000"), 1);
    EXPECT_EQ(v[2], -100);
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "Chan mode", "6+1"), 1);
    EXPECT_EQ(v[0], 2);
    testing::internal::CaptureStdout();
    // The name is known and only the value is not, so the line still counts as read (1); it is
    // reported and the slot keeps its old value.
    EXPECT_EQ(CONFIG_ReadProtoOption(opts, v, "COL Inv", "Sideways"), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unknown protocol option"), std::string::npos);
    EXPECT_EQ(v[1], 0);             // left as it was
}

TEST_F(Wk, Wk2601OptionsOutOfRangeAreClampedWhenUsed)
{
    use(PROTOCOL_WK2601);
    // Written straight into the model, past the reader that limits values, so the protocol has to
    // limit them itself when it builds a packet: 7 becomes 2, the last mode.
    Model.proto_opts[0] = 7;        // beyond "6+1"
    Model.proto_opts[2] = 900;      // beyond 100
    // This input tells the modes apart: as a plain channel it would give 400, which is 0x90 in
    // byte 2, while the 6+1 throttle curve gives 511 and so 0xFF.
    Channels[2] = 10000;
    start(0x12345);
    next_packets(3);
    std::vector<Bytes> p = next_packets(1);
    EXPECT_EQ(p[0][2], 0xFF);       // the 6+1 throttle byte (thr 511)
}

// ---------------------------------------------------------------- cadence

class WkCadence : public Wk, public ::testing::WithParamInterface<Protocols> {};

TEST_P(WkCadence, PacketEvery2800UsHopEveryFourthPacket)
{
    use(GetParam());
    start(777);
    Model.tx_power = TXPOWER_100mW;       // taken up at the next hop
    std::vector<unsigned> d;
    // Two calls make one packet, and their delays of 1600 and 1200 us add up to the 2800 us
    // period.
    Traffic t = run(2 * 12, &d);
    for (size_t k = 0; k < d.size(); k++)
        EXPECT_EQ(d[k], k % 2 ? 1200u : 1600u) << k;
    EXPECT_EQ(packets(t).size(), 12u);
    // The start left the radio on channel 4, so the first hop goes to 8, and after 12 the list
    // begins again. Twelve packets make three hops, and the power is written once with each.
    EXPECT_EQ(channel_writes(t), (Bytes{8, 12, 4}));
    EXPECT_EQ(count(t, {0x83, 0x28 | TXPOWER_100mW}), 3);
    // The poll for the end of sending has a bound: 21 reads for a packet, after which the callback
    // goes on instead of hanging on a chip that does not answer.
    EXPECT_EQ(count(t, {0x04, 0x00}), 12 * 21);       // the desktop chip never completes
}

INSTANTIATE_TEST_SUITE_P(Protocols, WkCadence,
    ::testing::Values(PROTOCOL_WK2801, PROTOCOL_WK2601, PROTOCOL_WK2401),
    [](const ::testing::TestParamInfo<Protocols> &i) { return std::string(ProtocolNames[i.param]); });

TEST_F(Wk, CompletionEndsThePoll)
{
    start(777);
    run(1);
    // The first read finds nothing and the second has bit 1 set, the transmit-complete flag, so
    // exactly two reads are expected instead of 21.
    radio::answer(CYRF6936, 0x04, {0x00, 0x02});
    EXPECT_EQ(count(run(1), {0x04, 0x00}), 2);
}

// --------------------------------------------------------------- commands

struct CmdCase {
    Protocols protocol;
    // The most channels the protocol takes, then the number a new model gets. They differ only for
    // WK2601, with 7 and 6.
    uintptr_t numchan, defchan;
    bool options;
};
class WkCommands : public Wk, public ::testing::WithParamInterface<CmdCase> {};

TEST_P(WkCommands, CommandsAnswerTheProtocolsFacts)
{
    const CmdCase &c = GetParam();
    // No start() follows: these questions have to be answered from the model's protocol alone,
    // before the radio has been set up.
    use(c.protocol);
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_NUMCHAN), c.numchan);
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_DEFAULT_NUMCHAN), c.defchan);
    EXPECT_EQ((intptr_t)WK2x01_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_CURRENT_ID), 0u);
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_RESET), 0u);       // cannot tell: the module check asks on
    const char *const *opts = (const char *const *)WK2x01_Cmds(PROTOCMD_GETOPTIONS);
    EXPECT_EQ(opts != nullptr, c.options);
    if (c.options) {
        // The order checked below is also the index into Model.proto_opts, so swapping two entries
        // would change the meaning of the values a model already holds.
        ASSERT_EQ(PROTOCOL_OptionCount(opts), 3);
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
        EXPECT_STREQ(o.name, "Chan mode");
        EXPECT_EQ(o.count, 3);
        ASSERT_TRUE(PROTOCOL_GetOption(opts, 1, &o));
        EXPECT_STREQ(o.name, "COL Inv");
        EXPECT_STREQ(o.values[1], "Inverted");
        ASSERT_TRUE(PROTOCOL_GetOption(opts, 2, &o));
        EXPECT_STREQ(o.name, "COL Limit");
        EXPECT_TRUE(o.numeric);
        EXPECT_EQ(o.min, -100);
        EXPECT_EQ(o.max, 100);
        EXPECT_EQ(PROTOCOL_ClampOption(&o, 250), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, WkCommands, ::testing::Values(
    CmdCase{PROTOCOL_WK2801, 8, 8, false}, CmdCase{PROTOCOL_WK2601, 7, 6, true},
    CmdCase{PROTOCOL_WK2401, 4, 4, false}),
    [](const ::testing::TestParamInfo<CmdCase> &i) { return std::string(ProtocolNames[i.param.protocol]); });

TEST_F(Wk, StopLeavesTheTimerToTheFramework)
{
    start(777);
    // The protocol's own stop command does not touch the timer; it is PROTOCOL_DeInit, at the end
    // of this test, that has to disarm it.
    EXPECT_EQ(WK2x01_Cmds(PROTOCMD_DEINIT), 0u);
    EXPECT_TRUE(radio::timer_armed());
    testing::internal::CaptureStdout();
    PROTOCOL_Init(1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(radio::timer_armed());
    PROTOCOL_DeInit();
    EXPECT_FALSE(radio::timer_armed());
}

// ------------------------------------------------------- headless handset


// A small model: the four sticks on channels 1-4, a stored id.
static std::string stick_model(const char *protocol, int channels)
{
    // With the stored id WK2801 sends data from its first packet, while the other two still send
    // their three bind packets.
    std::string m = std::string("name=Sticks\nmixermode=Advanced\n[radio]\nprotocol=") + protocol
                  + "\nnum_channels=" + std::to_string(channels) + "\nfixed_id=777\ntx_power=150mW\n\n";
    const char *src[4] = {"AIL", "ELE", "THR", "RUD"};
    for (int i = 0; i < 4; i++)
        m += "[channel" + std::to_string(i + 1) + "]\ntemplate=simple\n[mixer]\nsrc=" + src[i]
           + "\ndest=Ch" + std::to_string(i + 1) + "\n\n";
    return m;
}

static int32_t scaled(int32_t value, int32_t scale, int32_t range)
{
    // Integer division drops the fraction towards zero, then the result is cut to the range: 12775
    // at scale 400 gives 511, and -13000 at scale 2048 gives -2662, which is cut to -2560.
    int32_t v = scale * value / 10000;
    return v > range ? range : v < -range ? -range : v;
}

// Bytes 0-3 of a data packet for channels 1-4.
static Bytes magnitudes(const std::vector<int32_t> &ch, int32_t range)
{
    Bytes b;
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(std::abs(scaled(ch[i], 400, range)) & 0xFF));
    return b;
}

// Bytes 0-3 of a WK2401 data packet, which cover only channels 1 and 2, with two bytes each. For
// 12500, v is 2560 and the base 640; the base is cut to 511 and the trim becomes 512, so 1023 and
// 1024 go out as 0xFF and 0x00.
static Bytes base_trim(const std::vector<int32_t> &ch)
{
    Bytes b;
    for (int i = 0; i < 2; i++) {
        int32_t v = scaled(ch[i], 2048, 2560), m = std::abs(v);
        int32_t base = m >> 2, trim = m & 3;
        if (base >= 512) {
            // Has to come before the base is cut, since the excess is taken from it; the low two
            // bits of the value are dropped in this case.
            trim = (base - 512) << 2;
            base = 511;
        }
        base = v >= 0 ? 512 + base : 512 - base;
        trim = v >= 0 ? 512 + trim : 512 - trim;
        b.push_back(base & 0xFF);
        b.push_back(trim & 0xFF);
    }
    return b;
}

struct HandsetCase {
    const char *protocol;
    int channels;
    Bytes (*expected)(const std::vector<int32_t> &ch);   // bytes 0-3 of a data packet
};
class WkHandset : public ::testing::TestWithParam<HandsetCase> {};

TEST_P(WkHandset, StickModelSendsItsChannelsEvery2800Us)
{
    const HandsetCase &c = GetParam();
    // Channels are printed before and after the key press, to be compared with what was sent. The
    // last wait lets packets with the new values reach the trace before the run ends.
    HeadlessRun r = RunModelHeadless(stick_model(c.protocol, c.channels),
                                     "trace-spi trace.txt\nwait 1000\nchannels\nkey r 3\nwait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Radio Channels: 04 08 0c\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Module is not defined"), std::string::npos) << r.out;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = c.expected(ParseChannels(lines[0]));
    Bytes after = c.expected(ParseChannels(lines[1]));
    // If both were equal, the checks on the first and last packet below would pass without showing
    // that a stick reaches the radio.
    ASSERT_NE(before, after) << "the aileron stick moved nothing";

    // The module check at start-up resets the other fitted chips first.
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "CYRF6936", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace[0].bytes, (Bytes{0x83, 0x28 | TXPOWER_150mW}));   // the chip set-up comes first
    Bytes scan;
    std::vector<unsigned> times;
    std::vector<Bytes> data;
    for (const radio::TraceLine &t : trace) {
        EXPECT_EQ(t.module, "CYRF6936");
        // Register 0 is the channel. The start-up scan makes the first 80 writes to it and later
        // ones are hops, so collecting stops at 80.
        if (t.bytes.size() == 2 && t.bytes[0] == 0x80 && scan.size() < 80)
            scan.push_back(t.bytes[1]);
        // A packet is one burst of 17 bytes: 0xA0, the write to the transmit buffer at register
        // 0x20, and the 16 packet bytes.
        if (t.bytes.size() != 17 || t.bytes[0] != 0xA0)
            continue;
        times.push_back(t.ms);
        Bytes p(t.bytes.begin() + 1, t.bytes.end());
        // Neither kind carries stick values in bytes 0-3, so both are left out of the comparison.
        // Looking for 0x1B alone is enough for beacons, because this model has a stored id and no
        // bind is requested.
        bool bind = p[6] == 0xFF && p[9] == 0x32, beacon = p[9] == 0x1B;
        if (!bind && !beacon)
            data.push_back(Bytes(p.begin(), p.begin() + 4));
    }
    for (int i = 0; i < 80; i++)
        ASSERT_EQ(scan[i], i);
    // The waits add up to 1120 ms, which is about 400 packets at 2.8 ms; the bound leaves room
    // below that.
    ASSERT_GT(times.size(), 300u);
    // The trace counts whole milliseconds, so a period of 2.8 ms shows as steps of 2 or 3. The
    // check after the loop uses the whole span to catch a drift that single steps would hide.
    for (size_t k = 1; k < times.size(); k++)
        EXPECT_TRUE(times[k] - times[k - 1] == 2 || times[k] - times[k - 1] == 3) << k;
    EXPECT_NEAR((double)(times.size() - 1), (times.back() - times.front()) / 2.8, 1.0);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.front(), before);
    EXPECT_EQ(data.back(), after);
    // The stick moves in one step, so a packet that matches neither set would have mixed old and
    // new channel values.
    for (const Bytes &p : data)
        EXPECT_TRUE(p == before || p == after);
}

INSTANTIATE_TEST_SUITE_P(Protocols, WkHandset, ::testing::Values(
    HandsetCase{"WK2801", 8, [](const std::vector<int32_t> &ch) { return magnitudes(ch, 1023); }},
    HandsetCase{"WK2601", 6, [](const std::vector<int32_t> &ch) { return magnitudes(ch, 511); }},
    HandsetCase{"WK2401", 4, base_trim}),
    [](const ::testing::TestParamInfo<HandsetCase> &i) { return std::string(i.param.protocol); });
