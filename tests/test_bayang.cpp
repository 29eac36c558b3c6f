// Bayang over the nRF24L01's XN297 emulation: set-up, ids and hop channels,
// bind and flight packets as XN297 frames, cadence with and without the
// telemetry window, telemetry frames into the DSM family, and the shipped
// model on the headless handset. Frames and values are worked out here.
#include <gtest/gtest.h>
#include <string>
#include "radio/radio_kit.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/xn297_reference.h"
#include "protocol/protocol.h"
#include "protocol/spi/nrf24l01.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "telemetry.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// Ids of the generator (0xB2C54A2F, the fixed_id bytes, four zero steps):
// txid = bits 8-15, 16-23, 24-31; address byte 0 = bits 0-7, bytes 1-4 after
// four more steps, hop c = (bits 0-4 after four more) + 16.
struct Ids {
    // The generator seed. In the three sets below hop 0 is channel 0 and the other hops lie 32
    // channels apart, as in 22, 54, 86.
    uint32_t fixed_id;
    Bytes txid, address, hops;
};
const Ids ids0 = {0, {0x44, 0x92, 0xAD}, {0xD5, 0x06, 0x97, 0x0D, 0xA0}, {0, 22, 54, 86}};
const Ids ids123456 = {123456, {0x01, 0xCF, 0xC6}, {0x0F, 0x5D, 0xEA, 0xB4, 0x39}, {0, 35, 67, 99}};
const Ids idsMax = {0xFFFFFFFF, {0x7C, 0xF7, 0xD9}, {0x6A, 0x97, 0x71, 0x1B, 0xCA}, {0, 44, 76, 108}};

// Adds the first n bytes modulo 256; the caller makes sure that b holds at least n. The centred
// packet for id 0 adds up to 0x652 over its first 14 bytes, so its last byte is 0x52.
uint8_t sum(const Bytes &b, size_t n)
{
    uint8_t s = 0;
    for (size_t i = 0; i < n; i++)
        s += b[i];
    return s;
}

// Takes a copy that must already be 15 bytes long, which is why the builders push a trailing 0
// first. Byte 14 is left out of the sum, so a packet that was changed after its checksum was set
// can simply be passed through again.
Bytes with_checksum(Bytes p)
{
    p[14] = sum(p, 14);
    return p;
}

// Builds 1 type + 5 address + 4 hop + 3 txid bytes, then 0x0A and the checksum: 15 in all. The
// type is 0xA4 with the telemetry option off and 0xA3 with it on; the rest is the same.
Bytes bind_packet(const Ids &id, uint8_t type = 0xA4)
{
    Bytes p = {type};
    p.insert(p.end(), id.address.begin(), id.address.end());
    p.insert(p.end(), id.hops.begin(), id.hops.end());
    p.insert(p.end(), id.txid.begin(), id.txid.end());
    p.push_back(0x0A);
    p.push_back(0);
    return with_checksum(p);
}

// Sets the address and keeps the other defaults of the reference frame. Tests that expect a packet
// without CRC clear crc on their own copy.
xn297::Frame frame(const Bytes &address)
{
    xn297::Frame f;
    f.address = address;
    return f;
}

// The address bind packets are sent to; flight packets go to the one derived from the fixed id.
const Bytes zero_address(5, 0);

class Bayang : public NrfProtocolTest {
protected:
    // The tests drive the protocol through its command function and step its callbacks one at a
    // time with run().
    Bayang() : NrfProtocolTest(PROTOCOL_BAYANG, Bayang_Cmds, 11) {}
    void SetUp() override
    {
        NrfProtocolTest::SetUp();
        // Telemetry changes the bind type and the cadence, so it is fixed before any test starts
        // the protocol. BayangTelemetry switches it on again after this SetUp.
        ASSERT_TRUE(radio::set_option("Telemetry", "Off"));
        TELEMETRY_Init();
        TELEMETRY_SetType(TELEM_DSM);
    }
    // Starts with the software CRC already on, as after any earlier packet.
    void start(uint32_t fixed_id)
    {
        // The driver keeps its CRC setting between tests, so without this line the first bind
        // packet would depend on which test ran before. 0x0E has the two CRC bits of CONFIG set,
        // 0x02 has not.
        XN297_Configure(0x0E);
        begin(fixed_id, PROTOCMD_INIT, 500);
    }
    // Phase 0 and the eleven bind callbacks; the index (0-3) of the first
    // bind packet among them tells where the send counter stood.
    int run_bind(std::vector<Bytes> *bind_frames = nullptr)
    {
        // Phase 0 is stepped on its own so that the index counted below starts at the first bind
        // callback.
        run(1);
        int first = -1, sent = 0;
        for (int i = 0; i < 11; i++) {
            std::vector<Bytes> p = payloads(run(1));
            if (!p.empty() && first < 0)
                first = i;
            sent += (int)p.size();
            if (bind_frames)
                bind_frames->insert(bind_frames->end(), p.begin(), p.end());
        }
        // Ten of the eleven callbacks can send, one in four, and the last one switches the
        // address. Starting at 1 gives calls 1, 5 and 9, three packets; starting at 2 gives 2 and
        // 6, two packets. If nothing was sent, first stays -1 and the count of 0 fails here.
        EXPECT_EQ(sent, first >= 0 && first < 2 ? 3 : 2);
        return first;
    }
    // Callbacks until the next flight packet; its payload.
    Bytes next_flight_frame()
    {
        // Six calls are enough for both cadences: one packet in two calls without telemetry, one
        // in five with it. Traffic of the calls that send nothing is dropped.
        for (int i = 0; i < 6; i++) {
            std::vector<Bytes> p = payloads(run(1));
            if (!p.empty())
                return p[0];
        }
        // The empty packet returned after this matches no expected frame, so a comparison by the
        // caller fails too.
        ADD_FAILURE() << "no flight packet";
        return {};
    }
};

// ------------------------------------------------------------- set-up

TEST_F(Bayang, StartSetsUpTheChipForXn297AtOneMegabitAndArmsTheTimer)
{
    start(0);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    // The comparison is exact, so order and repeats count: the rate write to register 6 comes
    // before the power write to the same register, and a further write anywhere in the set-up
    // fails the test.
    std::vector<Bytes> rest = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00},     // the all-zero bind address
        {0xE1}, {0xE2}, {0x21, 0x00}, {0x22, 0x01}, {0x31, 15}, {0x24, 0x00},
        {0x26, 0x07},                                            // 1 Mbps
        {0x26, 0x03},                                            // 10 mW
        {0x50, 0x73}, {0x3C, 0x00}, {0x3D, 0x01}, {0x50, 0x73},
    };
    expect.insert(expect.end(), rest.begin(), rest.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);     // the desktop chip reads as a BK2421
    expect.insert(expect.end(), bank.begin(), bank.end());
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    // Nonzero means that binding is still going on; the bind tests expect 0 after the eleventh
    // bind callback.
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    EXPECT_LE(PROTOCOL_Binding(), 4u);
}

// ------------------------------------------------ ids, bind, hopping

class BayangIds : public Bayang, public ::testing::WithParamInterface<Ids> {};

TEST_P(BayangIds, BindPacketsOnChannelZeroCarryTheAddressHopsAndTxid)
{
    const Ids &id = GetParam();
    start(id.fixed_id);
    std::vector<Bytes> binds;
    run_bind(&binds);
    // Without this check an empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(binds.empty());
    for (const auto &b : binds)
        EXPECT_EQ(b, xn297::Plain(frame(zero_address), bind_packet(id)));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_P(BayangIds, FlightPacketsGoToTheDerivedAddressOverTheFourHops)
{
    const Ids &id = GetParam();
    start(id.fixed_id);
    run_bind();
    // Two callbacks per packet make eight packets, two rounds of the four hops, so the return from
    // the last hop to the first is covered as well.
    std::vector<Bytes> t = run(2 * 8);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{id.hops[0], id.hops[1], id.hops[2], id.hops[3],
                                              id.hops[0], id.hops[1], id.hops[2], id.hops[3]}));
    // Centred sticks differ by direction because of the integer division: 10000 * 1023 / 20000 =
    // 511, sent as 7D FF, while a reversed stick has 1023 - 511 = 512, sent as 82 00. Of the txid
    // only its last byte is in a flight packet.
    Bytes centre = {0xA5, 0xFA, 0, 0, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00, id.txid[2], 0x0A, 0};
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 8u);
    for (const auto &f : p)
        EXPECT_EQ(f, xn297::Plain(frame(id.address), with_checksum(centre)));
}

INSTANTIATE_TEST_SUITE_P(FixedIds, BayangIds, ::testing::Values(ids0, ids123456, idsMax),
    [](const ::testing::TestParamInfo<Ids> &i) { return "Id" + std::to_string(i.param.fixed_id); });

TEST_F(Bayang, BindEndsByMovingToTheDerivedXn297Address)
{
    start(123456);
    run(1);
    // Drops the traffic of start and phase 0. The callbacks are then stepped by hand, because
    // run_bind hands back payloads and not register writes.
    radio::take();
    std::vector<Bytes> t;
    for (int i = 0; i < 11; i++) {
        std::vector<Bytes> c = run(1);
        t.insert(t.end(), c.begin(), c.end());
    }
    // the last bind callback: transmit and receive address, nothing sent
    const Bytes &a = ids123456.address;
    // The transmit address is the same five bytes as at the start. The XN297 address is carried
    // inside the emulated payload, so moving to the derived address shows in the receive address
    // alone.
    Bytes tx = {0x23, 0x03}, txa = {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00};
    Bytes rxa = {0x2A};
    // The chip compares its receive address with the whitened bytes on the air, so the address is
    // whitened here too. The whitening runs from the other end: a[0] goes with kWhitening[4], a[4]
    // with kWhitening[0].
    for (int i = 0; i < 5; i++)
        rxa.push_back(a[i] ^ xn297::kWhitening[4 - i]);
    // Comparing the very end of the traffic also proves that no payload follows the address
    // writes.
    std::vector<Bytes> tail(t.end() - 4, t.end());
    EXPECT_EQ(tail, (std::vector<Bytes>{tx, txa, tx, rxa}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// ---------------------------------------------------- flight packets

struct StickCase {
    // Becomes the suffix of the test name, so it must be unique in the list and made of letters
    // and digits.
    const char *name;
    int32_t ch[10];        // channels 1-10
    // Flags, channel 5 switch, then two bytes each for channels 1 to 4 in that order.
    Bytes bytes2_11;       // packet bytes 2 to 11
};

class BayangSticks : public Bayang, public ::testing::WithParamInterface<StickCase> {};

TEST_P(BayangSticks, FlightPacketCarriesTenBitSticksAndSwitchFlags)
{
    start(0);
    run_bind();
    // Set after the bind and before the next packet, which must already carry the new values.
    for (int i = 0; i < 10; i++)
        Channels[i] = GetParam().ch[i];
    Bytes p = {0xA5, 0xFA};
    p.insert(p.end(), GetParam().bytes2_11.begin(), GetParam().bytes2_11.end());
    p.push_back(ids0.txid[2]);
    p.push_back(0x0A);
    p.push_back(0);
    EXPECT_EQ(next_flight_frame(), xn297::Plain(frame(ids0.address), with_checksum(p)));
}

// In byte 2, channels 6 to 10 add 0x08, 0x20, 0x10, 0x02 and 0x01, together 0x3B; channel 5 is
// 0x80 in byte 3. A switch is on for values above 0, so 1 is enough while 0 and -1 are off.
INSTANTIATE_TEST_SUITE_P(Packets, BayangSticks, ::testing::Values(
    // aileron and rudder reversed: v = 1023 - (value + 10000) * 1023 / 20000; bytes
    // (v >> 8) + ((v >> 2) & 0xFC), v & 0xFF; throttle (v >> 8) + 0x7C, v & 0xFF
    StickCase{"Centred", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
              {0x00, 0x00, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}},
    StickCase{"ThrottleLow", {0, 0, -10000, 0, 0, 0, 0, 0, 0, 0},
              {0x00, 0x00, 0x82, 0x00, 0x7D, 0xFF, 0x7C, 0x00, 0x82, 0x00}},
    StickCase{"FullDeflection", {10000, 10000, 10000, -10000, 0, 0, 0, 0, 0, 0},
              {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}},
    StickCase{"BeyondTheRangeIsClamped", {-15000, -15000, 15000, 15000, 0, 0, 0, 0, 0, 0},
              {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x7F, 0xFF, 0x00, 0x00}},
    // aileron 5000: 1023 - 15000 * 1023 / 20000 = 256; elevator -2500: 7500 * 1023 / 20000 = 383
    StickCase{"HalfWay", {5000, -2500, 0, 0, 0, 0, 0, 0, 0, 0},
              {0x00, 0x00, 0x41, 0x00, 0x5D, 0x7F, 0x7D, 0xFF, 0x82, 0x00}},
    StickCase{"EverySwitch", {0, 0, 0, 0, 1, 1, 1, 1, 1, 1},
              {0x3B, 0x80, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}},
    StickCase{"Channel6Flip", {0, 0, 0, 0, -1, 100, 0, 0, 0, 0},
              {0x08, 0x00, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}},
    StickCase{"Channels7To10", {0, 0, 0, 0, 0, 0, 1, 0, 1, 0},
              {0x22, 0x00, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}},
    StickCase{"Channels8And10", {0, 0, 0, 0, 0, 0, 0, 1, 0, 1},
              {0x11, 0x00, 0x82, 0x00, 0x7D, 0xFF, 0x7D, 0xFF, 0x82, 0x00}}),
    [](const ::testing::TestParamInfo<StickCase> &i) { return std::string(i.param.name); });

TEST_F(Bayang, EveryPacketIsPrintedAsOneLineNamingTheNextHop)
{
    start(0);
    run_bind();
    // Throws away what start and bind printed, so that the comparison sees the line of one packet.
    printed();
    next_flight_frame();   // on hop 0 (channel 0), the next is 22
    // 0x16 is channel 22, the second hop of id 0, and bind 0 says that binding is over.
    EXPECT_EQ(printed(), "next chan 0x16, bind 0, data a5 fa 00 00 82 00 7d ff 7d ff 82 00 ad 0a 52\n");
}

TEST_F(Bayang, PowerChangeIsWrittenWithTheNextPacket)
{
    start(0);
    run_bind();
    Model.tx_power = TXPOWER_150mW;
    std::vector<Bytes> t;
    // Two callbacks hold one sending call at the flight cadence.
    for (int i = 0; i < 2; i++) {
        std::vector<Bytes> c = run(1);
        t.insert(t.end(), c.begin(), c.end());
    }
    // One write in all: 0x07 in place of the 0x03 set at the start.
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x07}));
}

TEST_F(Bayang, FirstPacketAfterProgramStartHasNoCrcAndTheNextOnesDo)
{
    XN297_Configure(0x02);   // the driver's state at program start: no software CRC
    // Starts by hand instead of through start(), which would switch the CRC on and hide the case
    // tested here.
    Model.fixed_id = 0;
    Bayang_Cmds(PROTOCMD_INIT);
    std::vector<Bytes> binds;
    run_bind(&binds);
    ASSERT_GE(binds.size(), 2u);
    xn297::Frame no_crc = frame(zero_address);
    no_crc.crc = false;
    // Sending a packet is what turns the CRC on, so the setting shows from the second packet on.
    EXPECT_EQ(binds[0], xn297::Plain(no_crc, bind_packet(ids0)));
    EXPECT_EQ(binds[1], xn297::Plain(frame(zero_address), bind_packet(ids0)));
}

// ----------------------------------------------------------- cadence

TEST_F(Bayang, CallbackRunsEvery450UsSendingOnEverySecondCall)
{
    start(0);
    std::vector<unsigned> d;
    int first = -1;
    run(1, &d);
    std::vector<int> sent_at;
    // Ten bind calls, the one that switches the address (index 10) and twenty flight calls.
    for (int i = 0; i < 11 + 20; i++) {
        if (!payloads(run(1, &d)).empty())
            sent_at.push_back(i);
    }
    ASSERT_FALSE(sent_at.empty());
    first = sent_at[0];
    ASSERT_LT(first, 4);
    for (unsigned delay : d)
        EXPECT_EQ(delay, 450u);
    // bind packets every fourth call of the ten, none at the switch (call 10),
    // then flight packets every second call
    std::vector<int> expect;
    for (int i = first; i < 10; i += 4)
        expect.push_back(i);
    // The ten bind calls advance the counter modulo 4 and the switch leaves it alone. With first =
    // 1 it ends at (4 - 1 + 10) & 3 = 1, so call 11 is idle and calls 12, 14, 16 and so on send.
    int counter = (4 - first + 10) & 3;    // the send counter after the bind
    for (int i = 11; i < 31; i++) {
        if (counter == 0)
            expect.push_back(i);
        // In flight the counter wraps at 2 instead of 4; a 3 left over from the bind becomes 0
        // after one idle call.
        counter = (counter + 1) & 1;
    }
    EXPECT_EQ(sent_at, expect);
}

// --------------------------------------------------------- telemetry

class BayangTelemetry : public Bayang {
protected:
    void SetUp() override
    {
        Bayang::SetUp();
        // Must follow Bayang::SetUp, which sets the option to Off, and come before start(), where
        // the placeholder voltages appear.
        ASSERT_TRUE(radio::set_option("Telemetry", "On"));
    }
    // Bind, then callbacks until a packet was sent: the next call listens.
    void fly()
    {
        start(0);
        run_bind();
        next_flight_frame();
    }
    // The next listening slot finds this frame waiting.
    void receive(const Bytes &msg)
    {
        // 0x40 is the data ready bit of STATUS. Both answers have to be in place before run(1),
        // since the callback reads STATUS and payload in the same call.
        radio::answer(NRF24L01, 0x07, {0x40});
        // Built for the address of id 0, so receive() fits a protocol started by fly().
        radio::answer(NRF24L01, 0x61, xn297::Received(frame(ids0.address), msg));
        listen = run(1);
    }
    // Traffic of the latest listening call; the next receive() replaces it.
    std::vector<Bytes> listen;
};

// Byte 0 is the type the driver accepts and b3 to b7 sit at the indices in their names. No
// expectation here depends on the 0x11 and 0x22 in bytes 1 and 2.
Bytes telemetry_frame(uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7)
{
    Bytes p = {0x85, 0x11, 0x22, b3, b4, b5, b6, b7, 0, 0, 0, 0, 0, 0, 0};
    return with_checksum(p);
}

TEST_F(BayangTelemetry, StartShowsPlaceholderVoltagesAndBindsWithTheTelemetryType)
{
    start(0);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 888);
    std::vector<Bytes> binds;
    run_bind(&binds);
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds[0], xn297::Plain(frame(zero_address), bind_packet(ids0, 0xA3)));
}

TEST_F(BayangTelemetry, OnePacketInFiveCallsThenTheChipListens)
{
    start(0);
    run_bind();
    std::vector<int> sent_at;
    std::vector<Bytes> t;
    for (int i = 0; i < 20; i++) {
        std::vector<Bytes> c = run(1);
        // The index of the sending call; the distances between these calls are compared below, so
        // the phase left by the bind does not matter.
        if (!payloads(c).empty())
            sent_at.push_back(i);
        t.insert(t.end(), c.begin(), c.end());
    }
    ASSERT_EQ(sent_at.size(), 4u);
    for (size_t k = 1; k < sent_at.size(); k++)
        EXPECT_EQ(sent_at[k] - sent_at[k - 1], 5);          // 2250 us per packet
    // after each packet: software CRC on, then CONFIG 0x03 (receiving)
    EXPECT_EQ(radio::count(t, {0x20, 0x03}), 4);
    // each of the four other calls reads STATUS; the desktop chip always has
    // "data", which is read, cleared and flushed and fails its checks
    EXPECT_EQ(radio::count(t, {0x07, 0xFF}), 16);
    EXPECT_EQ(radio::count(t, {0x27, 0xFF}), 16);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
}

TEST_F(BayangTelemetry, FrameGivesBothVoltagesHoldsAndFades)
{
    fly();
    receive(telemetry_frame(0x0B, 0x21, 0x05, 0x02, 7));
    // voltage 1: (0x0B & 7) << 8 | 0x21; voltage 2: 5 << 8 | 2; holds 7 * 2; bit 3 of byte 3
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x321);
    // The high byte is 5 and the low byte 2, which gives 0x502.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0x502);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 14);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], 100);
    for (int id : {TELEM_DSM_FLOG_VOLT1, TELEM_DSM_FLOG_VOLT2, TELEM_DSM_FLOG_HOLDS, TELEM_DSM_FLOG_FADESL})
        EXPECT_TRUE(TELEMETRY_IsUpdated(id)) << id;
    // STATUS read, payload, STATUS cleared, FIFO flushed
    ASSERT_EQ(listen.size(), 4u);
    EXPECT_EQ(listen[0], (Bytes{0x07, 0xFF}));
    // The read command followed by 15 filler bytes that clock out the 15-byte payload.
    EXPECT_EQ(listen[1], [] { Bytes b(16, 0xFF); b[0] = 0x61; return b; }());
    EXPECT_EQ(listen[2], (Bytes{0x27, 0xFF}));
    EXPECT_EQ(listen[3], (Bytes{0xE2}));

    // A second listening call before the next packet. The largest voltage 1 shows the three-bit
    // mask of byte 3, and its clear bit 3 takes the fades from 100 back to 0.
    receive(telemetry_frame(0x07, 0xFF, 0x00, 0x00, 0));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 0x7FF);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], 0);
}

struct RejectCase {
    const char *name;
    Bytes msg;
};

class BayangRejects : public BayangTelemetry, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(BayangRejects, BadFramesChangeNothing)
{
    fly();
    receive(GetParam().msg);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT1], 888);
    // A frame that was accepted would change this: the first two cases carry 5 in byte 7, which
    // would give 10.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY_UPDATED));
}

// The first two cases break one check each: the wrong type gets a matching checksum again, the
// wrong checksum keeps type 0x85. All ones fails both, as 14 * 0xFF is 0xF2 modulo 256 and not
// 0xFF.
INSTANTIATE_TEST_SUITE_P(Frames, BayangRejects, ::testing::Values(
    RejectCase{"WrongType", [] { Bytes p = telemetry_frame(1, 2, 3, 4, 5); p[0] = 0x84; return with_checksum(p); }()},
    RejectCase{"WrongChecksum", [] { Bytes p = telemetry_frame(1, 2, 3, 4, 5); p[14] ^= 1; return p; }()},
    RejectCase{"AllOnes", Bytes(15, 0xFF)}),
    [](const ::testing::TestParamInfo<RejectCase> &i) { return std::string(i.param.name); });

TEST_F(BayangTelemetry, FrameCountOfEachWindowIsShownAsFrameLossWhenItFalls)
{
    fly();
    receive(telemetry_frame(0, 1, 0, 1, 0));
    receive(telemetry_frame(0, 1, 0, 1, 0));   // a second slot of the same packet
    // Clears the shown values and their update marks but not the driver's count of received
    // frames, which is why the window still ends with 2.
    TELEMETRY_Init();
    TELEMETRY_SetType(TELEM_DSM);
    // The window closes on its 1001st flight callback: 1000 after start-up
    // minus those already run (the first flight calls and the two slots).
    int window = 0;
    // The bound of 1100 lies above one window, so a frame loss value that stays 0 ends the loop
    // and fails the check below instead of hanging.
    while (Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] == 0 && window < 1100) {
        run(1);
        window++;
    }
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 2);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));   // 2 is not below 0
    // a window without frames: 0, below the 2 before
    run(1001);
    // The value is stored at the end of the window in both cases; the update mark is added only
    // when it is lower than the one before.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));
}

// ---------------------------------------------------------- commands

TEST_F(Bayang, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_DSM);
    EXPECT_EQ((intptr_t)Bayang_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    ASSERT_TRUE(radio::set_option("Telemetry", "On"));
    EXPECT_EQ((intptr_t)Bayang_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_ON);
    // An option value other than Off and On reads as telemetry off.
    Model.proto_opts[0] = 7;   // a value no file can hold
    EXPECT_EQ((intptr_t)Bayang_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_OFF);
    Model.fixed_id = 4242;
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_CURRENT_ID), 4242u);
    const char *const *opts = (const char *const *)Bayang_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_NE(opts, nullptr);
    EXPECT_STREQ(opts[0], "Telemetry");
    EXPECT_STREQ(opts[1], "Off");
    EXPECT_STREQ(opts[2], "On");
    // One null ends the choices of this option, the next one ends the list of options.
    EXPECT_EQ(opts[3], nullptr);
    EXPECT_EQ(opts[4], nullptr);
    EXPECT_EQ(Bayang_Cmds(PROTOCMD_SETOPTIONS), 0u);
}

TEST_F(Bayang, StopAndResetStopTheTimerAndResetTheChip)
{
    start(0);
    // Drops the set-up traffic, so that what is compared below comes from the stop alone.
    radio::take();
    EXPECT_EQ((intptr_t)Bayang_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)Bayang_Cmds(PROTOCMD_RESET), 1);
}

}  // namespace

// ------------------------------------------------------- headless handset

#include <sstream>
#include "headless_run.h"
#include "radio/handset_trace.h"

namespace {

// Turns "CHn=value" items into numbers, with channel n at index n - 1. For an item without '=',
// find() gives npos, and adding 1 wraps to 0, so the item is read from its start.
std::vector<int32_t> parse_channels(const std::string &line)
{
    std::vector<int32_t> ch;
    std::istringstream in(line);
    std::string item;
    while (in >> item)
        ch.push_back(atoi(item.c_str() + item.find('=') + 1));
    return ch;
}

// Maps -10000..10000 onto lo..hi after clamping; hi below lo reverses the stick. Division
// truncates towards zero, so the centre is 511 one way and 1023 - 511 = 512 the other, as in the
// packets above.
uint16_t ten_bits(int32_t v, int lo, int hi)
{
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    return (uint16_t)(lo + (v + 10000) * (hi - lo) / 20000);
}

// The flight packet for the channels printed by the handset.
Bytes flight_packet(const std::vector<int32_t> &ch)
{
    // The first byte holds bits 8-9 of the value in its low two bits and bits 4-9 above them; the
    // second holds bits 0-7. For 383 (0x17F) that is 1 + 0x5C = 0x5D, then 0x7F.
    auto stick = [](Bytes &p, uint16_t v) {
        p.push_back((uint8_t)((v >> 8) + ((v >> 2) & 0xFC)));
        p.push_back(v & 0xFF);
    };
    Bytes p = {0xA5, 0xFA};
    uint8_t flags = 0;
    // Needs at least ten channels in ch; ch[5] is channel 6.
    if (ch[5] > 0) flags |= 0x08;
    if (ch[6] > 0) flags |= 0x20;
    if (ch[7] > 0) flags |= 0x10;
    if (ch[8] > 0) flags |= 0x02;
    if (ch[9] > 0) flags |= 0x01;
    p.push_back(flags);
    p.push_back(ch[4] > 0 ? 0x80 : 0);
    stick(p, ten_bits(ch[0], 1023, 0));
    stick(p, ten_bits(ch[1], 0, 1023));
    uint16_t t = ten_bits(ch[2], 0, 1023);
    // The throttle has the constant 0x7C where the other sticks repeat their upper bits, so 0 is
    // sent as 7C 00.
    p.push_back((uint8_t)((t >> 8) + 0x7C));
    p.push_back(t & 0xFF);
    stick(p, ten_bits(ch[3], 1023, 0));
    p.push_back(ids0.txid[2]);
    p.push_back(0x0A);
    p.push_back(0);
    return with_checksum(p);
}

TEST(BayangHandset, ShippedModel4TransmitsItsChannelsEvery900Us)
{
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        // The model is chosen in the settings file before the handset starts, so its first bind
        // already belongs to model 4.
        WriteFile(dir + "/filesystem/rara7z/tx.ini", "current_model=4\n");
    };
    // The channels are printed before and after the key presses to give the two expected packets.
    // The last wait lets packets with the new values go out, which the check on the final frame
    // needs.
    HeadlessRun r = RunHeadless("trace-spi trace.txt\n"
                                "wait 1000\n"
                                "channels\n"
                                "key q 3\n"
                                "key e 2\n"
                                "wait 100\n"
                                "channels\n"
                                "wait 20\n", opt);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    Bytes before = xn297::Plain(frame(ids0.address), flight_packet(parse_channels(lines[0])));
    Bytes after = xn297::Plain(frame(ids0.address), flight_packet(parse_channels(lines[1])));
    // If the keys moved no channel, the checks on the first and last frame could not tell old
    // values from new.
    ASSERT_NE(before, after);

    int stray = 0;   // another chip talking after the module check
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    ASSERT_FALSE(trace.empty());
    // The bind packets: the first one after program start goes without CRC.
    xn297::Frame no_crc = frame(zero_address);
    no_crc.crc = false;
    const Bytes first_bind = xn297::Plain(no_crc, bind_packet(ids0));
    const Bytes bind = xn297::Plain(frame(zero_address), bind_packet(ids0));
    std::vector<unsigned> times;
    std::vector<Bytes> frames, binds;
    for (const auto &t : trace) {
        // 0xA0 is the command that writes a payload; the bytes after it are the frame on the air.
        if (t.bytes.size() > 1 && t.bytes[0] == 0xA0) {
            Bytes f(t.bytes.begin() + 1, t.bytes.end());
            // Bind frames are accepted up to the first other frame. A bind packet sent later lands
            // among the flight frames and fails the comparison at the end.
            if (frames.empty() && (f == first_bind || f == bind)) {
                binds.push_back(f);
            } else {
                frames.push_back(f);
                times.push_back(t.ms);
            }
        }
    }
    ASSERT_GE(binds.size(), 2u);
    EXPECT_EQ(binds[0], first_bind);
    EXPECT_EQ(binds[1], bind);
    ASSERT_GT(frames.size(), 1000u);
    // 900 us per packet: ten packets in every 9 ms
    unsigned span = times.back() - times.front();
    // n frames have n - 1 gaps of 0.9 ms, so a span of 900 ms means 1000 gaps. The tolerance of
    // two covers times given in whole milliseconds.
    EXPECT_NEAR((double)(frames.size() - 1), span / 0.9, 2.0);
    EXPECT_EQ(frames.front(), before);
    EXPECT_EQ(frames.back(), after);
    // Rules out a packet mixing old and new channel values, or one built from values in between.
    for (const auto &f : frames)
        EXPECT_TRUE(f == before || f == after);
    // and every packet printed
    EXPECT_EQ(LinesStartingWith(r.out, "next chan ").size(), frames.size() + binds.size());
}

}  // namespace
