// iNAV over the nRF24L01's acknowledged mode: set-up, the address from the
// fixed id and its two options, whitened bind and data packets, the bind with
// its early end on an acknowledgement, the four hop channels, link quality,
// acknowledgement payloads de-whitened into GPS, attitude and battery
// values (and the frames that are refused), and the headless handset. Every
// value is worked out here; the whitening is done bit by bit as defined.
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
#include "telemetry.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// Pipe 0 (0x2A) and the transmitter (0x30) are both given this address at start: the nRF24L01
// receives acknowledgements on pipe 0 under the address it sent to, so the two must match.
const Bytes bind_addr = {0x4B, 0x5C, 0x6D, 0x7E, 0x8F};

// The coefficient starts at 0x6B for each buffer; for each byte and each bit
// mask from 0x01 up: when the coefficient's bit 7 is set it is XORed with
// 0x11 and the byte with the mask; then the coefficient shifts left.
Bytes whiten(Bytes b)
{
    // The pattern depends on the position and not on the data, so whitening twice gives the buffer
    // back; ack() and the handset test rely on that. Traced for the first byte: the coefficient
    // has bit 7 set at masks 0x02, 0x04, 0x20, 0x40 and 0x80, which makes 0xE6.
    uint8_t coeff = 0x6B;
    for (uint8_t &x : b) {
        for (int m = 0x01; m <= 0x80; m <<= 1) {
            if (coeff & 0x80) {
                // The XOR comes before the shift, so 0x11 reaches the next bit as 0x22 while the
                // tested bit 7 falls out in the cast.
                coeff ^= 0x11;
                x ^= (uint8_t)m;
            }
            coeff = (uint8_t)(coeff << 1);
        }
    }
    return b;
}

Bytes with_cmd(uint8_t cmd, const Bytes &data)
{
    Bytes b = {cmd};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Address: the generator state's low byte, then a step with the byte's index,
// four times; bytes 1 and 3 without bit 7; byte 4 0xD2.
struct Ids {
    uint32_t fixed_id;
    // Goes out byte 0 first, both in the bind packet and in the address writes.
    Bytes addr;
    // The first hop lies between 16 and 23, so the last is at most 23 + 36 = 59. For 0xD5: 5 |
    // 0x10 = 21.
    Bytes hops;            // (byte 0 & 7) | 0x10, then + 12 each
    // Address bytes 0-1 and 2-3 as little-endian pairs: 0xD5, 0x46 gives 0x46D5. With bit 7 of
    // bytes 1 and 3 cleared, neither can be negative as an int16_t.
    int16_t opt1, opt2;
};
// state 0xAD9244D5
const Ids ids0 = {0, {0xD5, 0x46, 0xD1, 0x1C, 0xD2}, {21, 33, 45, 57}, 0x46D5, 0x1CD1};
const Ids ids1 = {1, {0xB3, 0x29, 0xC3, 0x45, 0xD2}, {19, 31, 43, 55}, 0x29B3, 0x45C3};
const Ids ids123456 = {123456, {0x0F, 0x00, 0x0C, 0x53, 0xD2}, {23, 35, 47, 59}, 0x000F, 0x530C};

Bytes bind_packet(const Ids &id)
{
    // 2 + 5 + 9 = 16 bytes, the same length as a data packet.
    Bytes p = {0xAD, 0xC9};
    p.insert(p.end(), id.addr.begin(), id.addr.end());
    p.insert(p.end(), {4, 16, 16, 0, 0, 0, 0, 0, 0});
    return p;
}

// s = clamp(v) * 500 / 10000 + 500
uint16_t stick(int32_t v)
{
    // Clamping first keeps the result within 0 to 1000, which fits ten bits. The division
    // truncates towards zero, so values from -19 to 19 all give 500, while 30 gives 501 and -30
    // gives 499.
    v = v > 10000 ? 10000 : v < -10000 ? -10000 : v;
    return (uint16_t)(v * 500 / 10000 + 500);
}

Bytes data_packet(const int32_t ch[12])
{
    // Bytes 0 and 1 stay zero. The ten-bit values are split: the upper eight bits get a byte of
    // their own, the lower two share byte 6 (channels 1-4) or byte 13 (channels 9-12). With 501
    // and 499 on channels 1 and 2, bytes 2 and 3 are 125 and 124, and byte 6 is 1 | 3 << 2 = 0x0D.
    Bytes p(16, 0);
    for (int i = 0; i < 4; i++) {
        p[2 + i] = stick(ch[i]) >> 2;
        p[6] |= (stick(ch[i]) & 3) << (2 * i);
        p[9 + i] = stick(ch[8 + i]) >> 2;
        p[13] |= (stick(ch[8 + i]) & 3) << (2 * i);
    }
    // Three positions, where only an exact 0 counts as the middle.
    p[7] = ch[4] < 0 ? 0 : ch[4] == 0 ? 1 : 2;
    // Bits 0-2 are channels 6-8, but the last two are crossed: channel 10 is bit 3 and channel 9
    // is bit 4. Zero counts as off. Channels 9 and 10 are also sent as ten-bit values above.
    p[8] = (ch[5] > 0) | (ch[6] > 0) << 1 | (ch[7] > 0) << 2 | (ch[9] > 0) << 3 | (ch[8] > 0) << 4;
    // Channels 7 and 8 go out twice, as switch bits and here with eight bits; their lower two bits
    // are lost. -5000 gives 250, sent as 62.
    p[14] = stick(ch[6]) >> 2;
    p[15] = stick(ch[7]) >> 2;
    return p;
}

const int32_t centred[12] = {};

class Inav : public NrfProtocolTest {
protected:
    Inav() : NrfProtocolTest(PROTOCOL_INAV, INAV_Cmds, 12) {}
    void SetUp() override
    {
        // The base set-up runs first, then the telemetry store is cleared and set to DSM, since
        // the tests read the decoded values under the DSM names.
        NrfProtocolTest::SetUp();
        TELEMETRY_Init();
        TELEMETRY_SetType(TELEM_DSM);
    }
    void start(uint32_t fixed_id, ProtoCmds cmd = PROTOCMD_INIT)
    {
        // Throws away earlier output, so that a test reading printed() next sees what this start
        // printed.
        printed();
        begin(fixed_id, cmd, 500);
    }
    // A chip that neither reports a packet sent nor lost, and counts no loss.
    void quiet() { radio::idle_answer(NRF24L01, 0x0E); }
    // Bound on the desktop's silence: phase 0, four bind packets, flight start.
    void fly(uint32_t fixed_id)
    {
        // Six calls: one that sends nothing, four bind packets, and one that selects the first hop
        // and the address. The next call sends the first data packet. A test that wants quiet()
        // calls it before this.
        start(fixed_id);
        run(6);
    }
    // The receiver's acknowledgement to the next check, carrying frame (as sent: whitened).
    void ack(const Bytes &frame)
    {
        // 0x2E is the quiet status 0x0E plus 0x20, the nRF24L01's "data sent" bit. The three
        // answers are what the driver asks for in turn: status, payload width, payload. An empty
        // frame is answered with width 0.
        radio::answer(NRF24L01, 0x07, {0x2E});
        radio::answer(NRF24L01, 0x60, {(uint8_t)frame.size()});
        Bytes w = whiten(frame);
        radio::answer(NRF24L01, 0x61, w);
    }
};

// ------------------------------------------------------------- set-up

TEST_F(Inav, ChannelCountIsSixteenBeforeAndAfterAStart)
{
    // The protocol reports its own 16 channels whatever the model uses; the model's count stays
    // 12.
    EXPECT_EQ(INAV_Cmds(PROTOCMD_NUMCHAN), 16u);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);        // the handset's twelve
    start(0);
    EXPECT_EQ(INAV_Cmds(PROTOCMD_NUMCHAN), 16u);
    EXPECT_EQ(INAV_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 16u);
}

TEST_F(Inav, StartSetsAcknowledgedModeTheBindAddressAndBank1Set3)
{
    // Writes are 0x20 plus the register number. 0x24 = 0x91 means a retry after (9 + 1) x 250 us =
    // 2.5 ms, and one retry at most. 0x50 0x73 is the nRF24L01's ACTIVATE command, which has to
    // precede the writes to 0x1C and 0x1D; those turn on dynamic payload length and payloads in
    // acknowledgements, without which no telemetry could come back.
    start(0);
    std::vector<Bytes> expect = {
        {0x20, 0x0E}, {0x21, 0x01}, {0x22, 0x01}, {0x23, 0x03}, {0x24, 0x91}, {0x25, 76},
        {0x26, 0x27}, {0x26, 0x23},                          // 250 kbps, 10 mW
        {0x27, 0x70}, with_cmd(0x2A, bind_addr), with_cmd(0x30, bind_addr),
        {0x1D, 0xFF}, {0x50, 0x73}, {0x1D, 0xFF}, {0x3C, 0x01}, {0x3D, 0x06},
    };
    std::vector<Bytes> bank = radio::nrf::bank_switch(3, radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    std::vector<Bytes> tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "Trying to switch banks\nBK2421 detected\n");
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    EXPECT_LE(PROTOCOL_Binding(), 17u);
}

// ------------------------------------------------ address and hops

class InavIds : public Inav, public ::testing::WithParamInterface<Ids> {};

TEST_P(InavIds, AddressGoesIntoTheOptionsTheBindPacketsAndTheFourHopChannels)
{
    const Ids &id = GetParam();
    start(id.fixed_id);
    // the generator, stepped by hand
    uint32_t s = RefIdState(id.fixed_id);
    // Checks the table itself against the reference generator. The byte is taken before the step,
    // so byte 0 is the low byte of the starting state: 0xAD9244D5 gives 0xD5.
    for (uint8_t i = 0; i < 4; i++) {
        EXPECT_EQ(id.addr[i], (s & 0xFF) & (i & 1 ? 0x7F : 0xFF)) << (int)i;
        s = RefStep(s, i);
    }
    EXPECT_EQ(Model.proto_opts[1], id.opt1);
    EXPECT_EQ(Model.proto_opts[2], id.opt2);
    // A bit 7 left in byte 1 or 3 would show up here as a negative option.
    EXPECT_GE(Model.proto_opts[1], 0);
    EXPECT_GE(Model.proto_opts[2], 0);

    std::vector<Bytes> t = run(6);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 4u);
    for (const Bytes &b : p)
        EXPECT_EQ(b, whiten(bind_packet(id)));
    // flight start: the first hop channel and the address
    size_t n = t.size();
    // The call that starts flight ends with these three writes, so they are found by counting back
    // from the end of the traffic.
    EXPECT_EQ(t[n - 3], (Bytes{0x25, id.hops[0]}));
    EXPECT_EQ(t[n - 2], with_cmd(0x2A, id.addr));
    EXPECT_EQ(t[n - 1], with_cmd(0x30, id.addr));

    // each packet on the channel set before it: the hops in turn
    t = run(8);
    Bytes used;
    // The first data packet uses the channel written at flight start, before this traffic was
    // taken, so the tracking has to begin with it.
    uint8_t ch = id.hops[0];
    for (const Bytes &x : t) {
        // A payload is counted under the last channel written before it. Eight packets are two
        // rounds, which also shows the wrap from the fourth hop to the first.
        if (x.size() == 2 && x[0] == 0x25)
            ch = x[1];
        if (x[0] == 0xA0)
            used.push_back(ch);
    }
    Bytes h = id.hops;
    EXPECT_EQ(used, (Bytes{h[0], h[1], h[2], h[3], h[0], h[1], h[2], h[3]}));
}

INSTANTIATE_TEST_SUITE_P(FixedIds, InavIds, ::testing::Values(ids0, ids1, ids123456),
    [](const ::testing::TestParamInfo<Ids> &i) { return "Id" + std::to_string(i.param.fixed_id); });

// --------------------------------------------------------------- bind

TEST_F(Inav, OnTheDesktopFourBindPacketsGoThenFlightAtFourMilliseconds)
{
    start(0);
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(1, &d);
    EXPECT_TRUE(t.empty());
    for (int i = 0; i < 4; i++) {
        t = run(1, &d);
        // the check of the chip (width 0xFF: dropped, RX flushed), then the packet
        std::vector<Bytes> expect = {{0x07, 0xFF}, {0x60, 0xFF}, {0xE2}, {0x27, 0x10},
                                     with_cmd(0xA0, whiten(bind_packet(ids0)))};
        // The order matters: the state of the previous packet is dealt with before the next
        // payload is loaded.
        EXPECT_EQ(t, expect) << i;
        EXPECT_GT(PROTOCOL_Binding(), 0u);
    }
    t = run(1, &d);
    EXPECT_TRUE(payloads(t).empty());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    t = run(3, &d);
    EXPECT_EQ(payloads(t).size(), 3u);
    // Nine calls: the first after 1 us, then four bind packets, the flight start and three data
    // packets, 4000 us apart. The flight start takes a full period of its own.
    EXPECT_EQ(d, (std::vector<unsigned>{1, 4000, 4000, 4000, 4000, 4000, 4000, 4000, 4000}));
}

TEST_F(Inav, AnAcknowledgementEndsTheBindAndFlightStartsOneCallLater)
{
    // Without this an unscripted read gives 0xFF. Here the status shows nothing sent, so the
    // scripted acknowledgement is what ends the bind.
    quiet();
    start(1);
    run(1);
    EXPECT_EQ(payloads(run(1)).size(), 1u);
    ack({});
    std::vector<Bytes> t = run(1);                 // acknowledged: no more bind packets
    EXPECT_TRUE(payloads(t).empty());
    EXPECT_GT(PROTOCOL_Binding(), 0u);
    t = run(1);
    EXPECT_TRUE(payloads(t).empty());
    // The hop channel is the first traffic of this call; no status is read before it.
    EXPECT_EQ(t.front(), (Bytes{0x25, ids1.hops[0]}));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], whiten(data_packet(centred)));
}

TEST_F(Inav, PacketLinesShowTheCounterTheChannelAndTheWhitenedBytes)
{
    quiet();
    start(0);
    run(1);
    printed();
    run(1);
    Bytes b = whiten(bind_packet(ids0));
    std::string bytes;
    // Room for a space, two digits and the terminating null; a uint8_t never needs more.
    char hex[4];
    for (int i = 1; i < 16; i++) {
        snprintf(hex, sizeof(hex), " %02x", b[i]);
        bytes += hex;
    }
    // Byte 0 is formatted apart because it has no space of its own in front.
    snprintf(hex, sizeof(hex), "%02x", b[0]);
    EXPECT_EQ(printed(), "pkt 1: chan 0x4c, bind 1, data " + std::string(hex) + bytes + "\n");
    // Bind packets 2 to 4, then the flight start. Their output is dropped, so the line checked
    // below belongs to the first data packet.
    run(4);
    printed();
    run(1);
    // the first data packet, counted from 1 again; the channel now selected is the second hop
    EXPECT_EQ(printed().rfind("pkt 1: chan 0x21, bind 0, data ", 0), 0u);
}

// ---------------------------------------------------- data packets

struct DataCase {
    const char *name;
    int32_t ch[12];
};

class InavData : public Inav, public ::testing::WithParamInterface<DataCase> {};

TEST_P(InavData, TenBitSticksAndSwitchBitsWhitened)
{
    const DataCase &c = GetParam();
    fly(0);
    // Set after the bind, so the packet has to take the channels as they are when it is built.
    for (int i = 0; i < 12; i++)
        Channels[i] = c.ch[i];
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], whiten(data_packet(c.ch)));
}

// In FullThrow channel 9 is low and channel 10 high, so byte 8 must be 0x08; swapped bits would
// give 0x10. In Channel5HighChannel7And8Bytes bytes 14 and 15 are 1000 >> 2 = 250 and 250 >> 2 =
// 62.
INSTANTIATE_TEST_SUITE_P(Packets, InavData, ::testing::Values(
    DataCase{"Centred", {}},
    DataCase{"FullThrow", {10000, -10000, 10000, -10000, 0, 0, 0, 0, -10000, 10000, -10000, 10000}},
    // 30 -> 501 (low bits 1), -30 -> 499 (low bits 3), beyond full clamped
    DataCase{"LowBits", {30, -30, 20000, -20000, 0, 0, 0, 0, 30, -30, 60, -60}},
    // channel 5: -1 gives 0, +1 gives 2; switches 6-10
    DataCase{"Channel5LowSwitchesOn", {0, 0, 0, 0, -1, 1, 1, 1, 1, 1, 0, 0}},
    DataCase{"Channel5HighChannel7And8Bytes", {0, 0, 0, 0, 1, 0, 10000, -5000, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<DataCase> &i) { return std::string(i.param.name); });

TEST_F(Inav, HandWorkedCentredPacket)
{
    // The expected bytes do not pass through whiten() or data_packet(), so a slip in those helpers
    // cannot hide here. Byte 2, for example, is 0x7D ^ 0x0C = 0x71.
    fly(0);
    std::vector<Bytes> p = payloads(run(1));
    ASSERT_EQ(p.size(), 1u);
    // 00 00 7D 7D 7D 7D 00 01 00 7D 7D 7D 7D 00 7D 7D under the pattern
    // E6 D4 0C B6 2E 26 02 C9 F2 0E 7F DC 28 7D 15 DA
    EXPECT_EQ(p[0], (Bytes{0xE6, 0xD4, 0x71, 0xCB, 0x53, 0x5B, 0x02, 0xC8, 0xF2, 0x73, 0x02, 0xA1, 0x55, 0x7D,
                           0x68, 0xA7}));
}

// -------------------------------------------------------- link quality

TEST_F(Inav, LinkQualityIsAHundredBeforeAnyPacketAndStaysWithinZeroToAHundred)
{
    quiet();
    fly(0);
    run(1);                                        // nothing sent yet: 100
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 100);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FRAMELOSS));
    // The loss counter is polled before each call's packet goes out, so after these three calls
    // four packets have been sent when the next poll comes.
    run(3);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 100);
    // The lost packets are the upper four bits of register 0x08: 100 - 100 x 1 / 4 = 75.
    radio::answer(NRF24L01, 0x08, {0x10});         // one lost of four sent
    run(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 75);
    // Losses add up over the polls, 1 + 15 = 16. The result of -220 must come out as 0.
    radio::answer(NRF24L01, 0x08, {0xF0});         // 16 lost of 5: 100 - 320
    run(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
}

TEST_F(Inav, OnTheDesktopEveryPollCountsFifteenLostAndTheQualityIsZero)
{
    fly(0);
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(t[0], (Bytes{0x08, 0xFF}));
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 100);
    // Fifteen losses a poll against one packet a call drives the figure far below zero, so this
    // too rests on the lower limit.
    run(10);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS], 0);
}

// ----------------------------------------------------------- telemetry

void le32(Bytes &b, int32_t v)
{
    // The cast makes the shift of a negative value plain: -1234 is 0xFFFFFB2E and goes out as 2E
    // FB FF FF.
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)((uint32_t)v >> (8 * i)));
}

Bytes gps_frame(int32_t lat, int32_t lon, uint8_t speed, int32_t alt_cm, uint8_t sats)
{
    // The type letter is at index 2 in every frame kind. This one is 3 + 4 + 4 + 1 + 4 + 1 = 17
    // bytes long.
    Bytes f = {0x00, 0x00, 'G'};
    le32(f, lat);
    le32(f, lon);
    f.push_back(speed);
    le32(f, alt_cm);
    f.push_back(sats);
    return f;
}

class InavTelemetry : public Inav {
protected:
    // The frame comes with the acknowledgement of one packet and is applied
    // at the next call.
    void feed(const Bytes &frame)
    {
        // Order matters: a data packet has to be out before the acknowledgement is scripted, then
        // one call reads the frame and the next applies it. This also restarts the protocol, so a
        // test that sends a further frame uses ack() and run(2) instead.
        quiet();
        fly(0);
        run(1);
        ack(frame);
        run(1);
        run(1);
    }
};

struct GpsCase {
    const char *name;
    // Millionths of a degree. One degree is 3600000 thousandths of an arc-second, hence the factor
    // 3600000 / 1000000 = 18 / 5.
    int32_t lat, lon;
    uint8_t speed;
    int32_t alt_cm;
    uint8_t sats;
    int32_t want_lat, want_lon;    // x 18 / 5
    // The frame's speed x 1000.
    uint32_t want_speed;
    // Centimetres x 10; the sign is kept.
    int32_t want_alt;
    // The count is in the upper six bits of its byte: 0x2B >> 2 = 10, and 0xFF gives the largest,
    // 63.
    uint8_t want_sats;
};

class InavGps : public InavTelemetry, public ::testing::WithParamInterface<GpsCase> {};

TEST_P(InavGps, GpsFrameBecomesTheFixInTheStoresUnits)
{
    const GpsCase &c = GetParam();
    feed(gps_frame(c.lat, c.lon, c.speed, c.alt_cm, c.sats));
    EXPECT_EQ(Telemetry.gps.latitude, c.want_lat);
    EXPECT_EQ(Telemetry.gps.longitude, c.want_lon);
    EXPECT_EQ(Telemetry.gps.velocity, c.want_speed);
    EXPECT_EQ(Telemetry.gps.altitude, c.want_alt);
    EXPECT_EQ(Telemetry.gps.satcount, c.want_sats);
    for (int id : {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_SPEED, TELEM_GPS_ALT, TELEM_GPS_SATCOUNT})
        EXPECT_TRUE(TELEMETRY_IsUpdated(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(Frames, InavGps, ::testing::Values(
    // 2 degrees: 7200000 thousandths of an arc-second
    GpsCase{"TwoDegrees", 2000000, 2000000, 12, -1234, 0x2B, 7200000, 7200000, 12000, -12340, 10},
    // 179.999999 degrees: x 18 = 3239999982 passes 32 bits; / 5 = 647999996 (truncated)
    GpsCase{"FarEast", -33868800, 179999999, 0, 250000, 0xFF, -121927680, 647999996, 0, 2500000, 63},
    GpsCase{"FarWest", 51477928, -179999999, 255, 0, 0, 185320540, -647999996, 255000, 0, 0}),
    [](const ::testing::TestParamInfo<GpsCase> &i) { return std::string(i.param.name); });

TEST_F(InavTelemetry, AttitudeFrameGivesValues3And4AndTheHeading)
{
    // -300, 1200, 3599 little-endian
    feed({0x00, 0x00, 'A', 0xD4, 0xFE, 0xB0, 0x04, 0x0F, 0x0E});
    // 0xFED4 has to be read as a signed 16-bit value to give -300.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESL], -300);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_FADESR], 1200);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_HOLDS], 3599);
    // The third value is stored twice, as a DSM value and as the GPS heading.
    EXPECT_EQ(Telemetry.gps.heading, 3599);
    for (int id : {3, 4, 6, (int)TELEM_GPS_HEADING})
        EXPECT_TRUE(TELEMETRY_IsUpdated(id)) << id;
}

TEST_F(InavTelemetry, BatteryFrameGivesVoltageCurrentAndAirspeed)
{
    // 1180, 2500, t5 skipped, 77
    feed({0x00, 0x00, 'S', 0x9C, 0x04, 0xC4, 0x09, 0x55, 77});
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1180);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AMPS1], 2500);
    // A single byte, the last of the nine; the 0x55 before it must not leak into any value.
    EXPECT_EQ(Telemetry.value[TELEM_DSM_AIRSPEED], 77);
    for (int id : {8, 11, 12})
        EXPECT_TRUE(TELEMETRY_IsUpdated(id)) << id;
}

TEST_F(InavTelemetry, TheLastFrameIsAppliedAgainUntilAnotherArrives)
{
    feed({0x00, 0x00, 'S', 0x9C, 0x04, 0xC4, 0x09, 0x55, 77});
    // Wiped by hand, so the 1180 below can only come from the kept frame being applied again.
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 0;
    run(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1180);
    // an empty acknowledgement keeps it
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 0;
    ack({});
    // Two calls: one reads the acknowledgement, the next applies whichever frame is then held.
    run(2);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 1180);
    // another one replaces it
    ack({0x00, 0x00, 'S', 0x10, 0x00, 0x00, 0x00, 0x00, 0});
    run(2);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 16);
}

struct BadCase {
    const char *name;
    Bytes frame;
};

class InavBadFrame : public InavTelemetry, public ::testing::WithParamInterface<BadCase> {};

TEST_P(InavBadFrame, FramesOfUnknownTypeOrCutShortChangeNothing)
{
    // Each known frame type is watched through one of its values, so a frame decoded as the wrong
    // type would show as well.
    feed(GetParam().frame);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_GPS_LAT));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_VOLT2));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_FLOG_FADESL));
    EXPECT_EQ(Telemetry.gps.latitude, 0);
}

// The short frames lack just their last byte: 16 of 17 for GPS, 8 of 9 for battery and attitude.
// UnknownType has the full 17, so its letter alone must get it refused.
INSTANTIATE_TEST_SUITE_P(Frames, InavBadFrame, ::testing::Values(
    BadCase{"UnknownType", {0x00, 0x00, 'X', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    BadCase{"GpsCutShort", {0x00, 0x00, 'G', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    BadCase{"BatteryCutShort", {0x00, 0x00, 'S', 1, 2, 3, 4, 5}},
    BadCase{"AttitudeCutShort", {0x00, 0x00, 'A', 1, 2, 3, 4, 5}},
    BadCase{"NoType", {0x00, 0x00}}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

TEST_F(InavTelemetry, AWidthPastTheFifoIsFlushedUnreadAndDropsTheFrame)
{
    feed({0x00, 0x00, 'S', 0x9C, 0x04, 0xC4, 0x09, 0x55, 77});
    radio::answer(NRF24L01, 0x07, {0x2E});
    // The nRF24L01's receive FIFO holds at most 32 bytes a payload; a larger width means a corrupt
    // one, which has to be flushed (0xE2).
    radio::answer(NRF24L01, 0x60, {33});
    std::vector<Bytes> t = run(1);
    EXPECT_EQ(radio::nrf::find(t, {0xE2}) >= 0, true);
    for (const Bytes &x : t)
        EXPECT_NE(x[0], 0x61);
    // Unlike an empty acknowledgement, this also discards the frame held from before, so the wiped
    // value stays 0.
    Telemetry.value[TELEM_DSM_FLOG_VOLT2] = 0;
    run(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_FLOG_VOLT2], 0);
}

TEST_F(Inav, RetriesUsedUpAreClearedAndTheTransmitFifoFlushed)
{
    quiet();
    fly(0);
    // 0x0E plus 0x10, the "retries used up" bit. The nRF24L01 sends nothing more until that bit is
    // cleared by writing 1 to it, and it keeps the unacknowledged payload in its FIFO, hence the
    // flush after it.
    radio::answer(NRF24L01, 0x07, {0x1E});
    std::vector<Bytes> t = run(1);
    int s = radio::nrf::find(t, {0x07, 0xFF});      // the STATUS read
    ASSERT_GE(s, 0);
    EXPECT_EQ(t[s + 1], (Bytes{0x27, 0x10}));
    EXPECT_EQ(t[s + 2], (Bytes{0xE1}));
}

// ---------------------------------------------------------- commands

TEST_F(Inav, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(INAV_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(INAV_Cmds(PROTOCMD_TELEMETRYTYPE), (uintptr_t)TELEM_DSM);
    // Set to show that the answer below does not follow the model's fixed id.
    Model.fixed_id = 55;
    EXPECT_EQ(INAV_Cmds(PROTOCMD_CURRENT_ID), 0u);
    Model.proto_opts[0] = 0;
    EXPECT_EQ(INAV_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_ON);
    Model.proto_opts[0] = 1;
    EXPECT_EQ(INAV_Cmds(PROTOCMD_TELEMETRYSTATE), (uintptr_t)PROTO_TELEM_OFF);
    const char *const *opts = (const char *const *)INAV_Cmds(PROTOCMD_GETOPTIONS);
    ProtoOption o;
    ASSERT_TRUE(PROTOCOL_GetOption(opts, 0, &o));
    EXPECT_STREQ(o.name, "Telemetry");
    EXPECT_EQ(o.count, 2);
    EXPECT_STREQ(o.values[0], "On");
    EXPECT_STREQ(o.values[1], "Off");
    // The options accept the full int16_t range, although a start writes values from 0 up.
    for (int i = 1; i <= 2; i++) {
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i, &o));
        EXPECT_STREQ(o.name, i == 1 ? "RxTx Addr1" : "RxTx Addr2");
        EXPECT_TRUE(o.numeric);
        EXPECT_EQ(o.min, -32768);
        EXPECT_EQ(o.max, 32767);
        EXPECT_EQ(o.step, 1);
        EXPECT_EQ(PROTOCOL_ClampOption(&o, 99999), 32767);
    }
    EXPECT_EQ(PROTOCOL_OptionCount(opts), 3);
}

TEST_F(Inav, StopAndResetStopTheTimerAndResetTheChip)
{
    start(0);
    // Drops the start's traffic, so what is compared below comes from the stop alone.
    radio::take();
    EXPECT_EQ((intptr_t)INAV_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)INAV_Cmds(PROTOCMD_RESET), 1);
}

TEST_F(Inav, BindCommandBindsLikeInit)
{
    start(0, PROTOCMD_BIND);
    EXPECT_EQ(payloads(run(6)).size(), 4u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

}  // namespace

// ------------------------------------------------------- headless handset

#include "headless_model.h"

namespace {

// Without a fixed_id line the handset is expected to use the address and hops of ids0.
const char *const inav_model =
    "name=iNAV wing\n"
    "mixermode=Advanced\n"
    "[radio]\n"
    "protocol=iNAV\n"
    "num_channels=12\n"
    "tx_power=150mW\n"
    "\n"
    "[mixer]\nsrc=AIL\ndest=Ch1\n"
    "[mixer]\nsrc=ELE\ndest=Ch2\n"
    "[mixer]\nsrc=THR\ndest=Ch3\n"
    "[mixer]\nsrc=RUD\ndest=Ch4\n";

TEST(InavHandset, ModelBindsThenSendsItsSticksEvery4Ms)
{
    HeadlessRun r = RunModelHeadless(inav_model, "trace-spi trace.txt\n"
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
    // If the key did not move channel 3, the two packet comparisons below could not tell old
    // sticks from new.
    ASSERT_NE(before[2], after[2]);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<unsigned> times;
    std::vector<Bytes> packets;
    for (const auto &t : trace) {
        if (t.bytes[0] == 0xA0) {
            packets.push_back(whiten(Bytes(t.bytes.begin() + 1, t.bytes.end())));   // whitening undone
            times.push_back(t.ms);
        }
    }
    // One packet every 4 ms makes about 250 in the first second; the bound leaves room for
    // start-up.
    ASSERT_GT(packets.size(), 200u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(packets[i], bind_packet(ids0)) << i;
    // Starts at 5 because the flight start sends no payload, which makes the gap between packets 3
    // and 4 twice as long.
    for (size_t k = 5; k < times.size(); k++)
        EXPECT_EQ(times[k] - times[k - 1], 4u) << k;
    int32_t ch[12];
    for (int i = 0; i < 12; i++)
        ch[i] = before[i];
    size_t mid = 0;
    // Finds the first packet at or after 1000 ms; the one before it still carries the sticks of
    // the first printout.
    while (mid < times.size() && times[mid] < 1000)
        mid++;
    ASSERT_LT(mid, times.size());
    EXPECT_EQ(packets[mid - 1], data_packet(ch));
    for (int i = 0; i < 12; i++)
        ch[i] = after[i];
    EXPECT_EQ(packets.back(), data_packet(ch));
    // One printed line for each payload written to the chip, bind packets included.
    EXPECT_EQ(LinesStartingWith(r.out, "pkt ").size(), packets.size());
}

}  // namespace
