// KN over the nRF24L01 in its WLToys and Feilun families: set-up, the "TX ID"
// line and hop channels of chosen fixed ids, the bind on channel 83, flight
// packets with 10-bit big-endian sticks, trims and flags, the repeats per hop
// and their byte 13, the options, and a model on the headless handset.
// Every value is worked out here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "headless_model.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"

using radio::Bytes;
using radio::bytes_of;
using radio::nrf::payloads;
using Traffic = std::vector<Bytes>;

namespace {

// Tags the expected values below and picks the "Format" option in start() and the number of
// repeats per hop.
enum { WLTOYS = 0, FEILUN = 1 };

// The address: the serial number's first four bytes (AA BB CC DD without a
// txid) as 0xDDCCBBAA, times the fixed id, then eight steps of
// r * 0xB2C54A2F - 0x52FE69A0.
uint32_t address_seed(uint32_t fixed_id)
{
    // Read lowest byte first, this is the serial number AA BB CC DD.
    uint32_t r = 0xDDCCBBAAu;
    // Zero stands for no fixed id and must skip the product, which would otherwise wipe out the
    // serial number.
    if (fixed_id)
        r *= fixed_id;
    // The unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    for (int i = 0; i < 8; i++)
        r = r * 0xB2C54A2Fu - 0x52FE69A0u;
    return r;
}

// Expected values of one model. Both families start from the same seed, so wl0 and fl0 share the
// first address byte 0xAA.
struct Ids {
    uint32_t fixed_id;
    int format;
    Bytes address;         // four bytes; the fifth is 0x4B
    // Feilun has just two channels and lists the pair twice, so that four entries serve both
    // families.
    Bytes hops;
};
// WLToys: the seed's bytes, lowest first; hops from r = r * 1664525 + 1013904223,
// (r >> 8) % 73 + 1, none within one of another. Feilun: a0 = r & 0xFF,
// a1 = r % 40 + 1, a2 and a3 from the next r until the sum passes 256;
// hops b = sum % 256, b + 32, b, b + 32.
const Ids wl0 = {0, WLTOYS, {0xAA, 0xBC, 0x05, 0x4B}, {53, 6, 4, 66}};
const Ids wl123456 = {123456, WLTOYS, {0x80, 0x86, 0xB0, 0x25}, {46, 63, 43, 40}};
const Ids wl7 = {7, WLTOYS, {0xA6, 0x78, 0xA4, 0x70}, {27, 66, 52, 21}};
// The seed 0x4B05BCAA is 1258667178; % 40 gives 18, and 18 + 1 = 0x13 is the second address byte.
// The sum 282 % 256 gives channel 26, and 26 + 32 = 58 its partner.
const Ids fl0 = {0, FEILUN, {0xAA, 0x13, 0x1F, 0x3E}, {26, 58, 26, 58}};        // sum 282
const Ids fl123456 = {123456, FEILUN, {0x80, 0x01, 0x19, 0x7D}, {23, 55, 23, 55}};  // sum 279
const Ids fl7 = {7, FEILUN, {0xA6, 0x17, 0x03, 0x42}, {2, 34, 2, 34}};           // sum 258

// The fifth byte is the same for both families and is not printed on the "TX ID" line.
Bytes tx_addr(const Ids &id)
{
    Bytes a = id.address;
    a.push_back(0x4B);
    return a;
}

Bytes bind_packet(const Ids &id, bool fast)
{
    // Sixteen bytes in four groups of four: the letters, the address, the hop channels and a tail
    // whose last byte is 1 when flight will be at 1 Mbps.
    Bytes p = {'K', 'N', 'D', 'Z'};
    p.insert(p.end(), id.address.begin(), id.address.end());
    // WLToys announces its hop channels. Feilun sends zeros there; its channels follow from the
    // sum of the address bytes.
    if (id.format == WLTOYS)
        p.insert(p.end(), id.hops.begin(), id.hops.end());
    else
        p.insert(p.end(), 4, 0);
    p.insert(p.end(), {0, 0, 0, (uint8_t)(fast ? 1 : 0)});
    return p;
}

// Sticks as v * 511 / 10000 + 512 (clamped), high byte first; trims v / 101 + 100.
Bytes flight_packet(const std::vector<int32_t> &c, bool dyntrim, uint8_t byte13)
{
    // Limiting comes before scaling, so a stick ends between 1 and 1023: -10000 gives -511 + 512 =
    // 1. That keeps it within ten bits, with 0 to 3 in the high byte.
    auto clamp = [](int32_t v) { return v > 10000 ? 10000 : v < -10000 ? -10000 : v; };
    Bytes p;
    for (int i = 0; i < 4; i++) {
        int v = clamp(c[i]) * 511 / 10000 + 512;
        p.push_back((uint8_t)(v >> 8));
        p.push_back((uint8_t)v);
    }
    // Takes channel numbers from 1, unlike the index into c. Full throw gives 10000 / 101 = 99, so
    // a trim ends between 1 and 199 and is not 0.
    auto trim = [&](int ch) { return (uint8_t)(clamp(c[ch - 1]) / 101 + 100); };
    p.push_back(trim(9));
    // With DynTrim on, the trims copy channels 2 to 4, and channels 10 and 11 are ignored.
    if (dyntrim)
        p.insert(p.end(), {trim(2), trim(3), trim(4)});
    else
        p.insert(p.end(), {trim(10), trim(11), 100});
    // A flag is on for a value above 0; 0 itself counts as off.
    p.push_back((c[4] > 0 ? 0x01 : 0) | (c[5] > 0 ? 0x02 : 0) | (c[6] > 0 ? 0x04 : 0) | (c[7] > 0 ? 0x40 : 0));
    // The repeat and hop counter goes in byte 13, and two zeros fill the packet to 16 bytes.
    p.insert(p.end(), {byte13, 0, 0});
    return p;
}

// As long as the channel list, because flight_packet reads up to entry 10 whichever trims are
// chosen.
const std::vector<int32_t> centred(11, 0);

class Kn : public NrfProtocolTest {
protected:
    Kn() : NrfProtocolTest(PROTOCOL_KN, KN_Cmds, 11) {}
    // The options have to be set before begin(), since the set-up and the printed lines depend on
    // them.
    void start(const Ids &id, ProtoCmds cmd = PROTOCMD_INIT, bool fast = false, bool dyntrim = false)
    {
        ASSERT_TRUE(radio::set_option("Format", id.format == WLTOYS ? "WLToys" : "Feilun"));
        ASSERT_TRUE(radio::set_option("1Mbps", fast ? "Yes" : "No"));
        ASSERT_TRUE(radio::set_option("DynTrim", dyntrim ? "On" : "Off"));
        // Throws away what was printed so far, so that the next printed() holds the text of this
        // start alone.
        printed();
        begin(id.fixed_id, cmd, 10000);
    }
};

// --------------------------------------------------------------- set-up

TEST_F(Kn, StartSetsUpTheChipAndPrintsTheFamilyIdAndHops)
{
    start(wl0);
    // Register writes are 0x20 plus the register number. 0x24 set to 0 turns off the chip's own
    // retransmission, so the repeats on the air come from the protocol. 0x23 set to 3 selects the
    // five-byte addresses that tx_addr() builds.
    Traffic expect = {{0x20, 0x0C}, {0x21, 0x00}, {0x22, 0x01}, {0x23, 0x03}, {0x24, 0x00},
                      {0x26, 0x0B},                     // 10 mW on the 2 Mbps shadow
                      {0x27, 0x70}, {0x31, 32}, {0x50, 0x73}, {0x3C, 0x01}, {0x3D, 0x04}};
    Traffic bank = radio::nrf::bank_switch(2, radio::nrf::REG_14);    // set 2 without registers 6-11
    expect.insert(expect.end(), bank.begin(), bank.end());
    expect.insert(expect.end(), {{0x26, 0x0B}, {0xE1}});
    Traffic tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    // Adds the power-up bit 0x02 to the 0x0C of the first write, once the rest is configured.
    expect.push_back({0x20, 0x0E});
    EXPECT_EQ(bytes_of(radio::take()), expect);
    // The id is printed in hex and the hop channels in decimal, both with at least two digits.
    EXPECT_EQ(printed(), "KN protocol: WL Toys\nTX ID AA BC 05 4B\nFQ ch 53 06 04 66\n"
                         "Trying to switch banks\nBK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), 0u);             // "Re-bind" No: no bind
}

// ------------------------------------------------------ ids and hopping

class KnIds : public Kn, public ::testing::WithParamInterface<Ids> {};

TEST_P(KnIds, TxIdLineAndHopChannelsOfTheFixedId)
{
    const Ids &id = GetParam();
    // Recomputes the seed to check the constants above. For Feilun this reaches the first two
    // address bytes; the other two come from later generator steps and are compared through the
    // printed line.
    uint32_t r = address_seed(id.fixed_id);
    if (id.format == WLTOYS) {
        EXPECT_EQ(id.address, (Bytes{(uint8_t)r, (uint8_t)(r >> 8), (uint8_t)(r >> 16), (uint8_t)(r >> 24)}));
    } else {
        EXPECT_EQ(id.address[0], (uint8_t)r);
        EXPECT_EQ(id.address[1], r % 40 + 1);
    }
    start(id);
    char line[64];
    snprintf(line, sizeof(line), "TX ID %02X %02X %02X %02X\nFQ ch %02u %02u %02u %02u\n", id.address[0],
             id.address[1], id.address[2], id.address[3], id.hops[0], id.hops[1], id.hops[2], id.hops[3]);
    EXPECT_NE(printed().find(line), std::string::npos) << line;
    // the hop channels in flight, each for one packet and its repeats
    int per_hop = id.format == WLTOYS ? 5 : 8;
    // Long enough for one round of four hops. The comparison also fails if a repeat writes the
    // channel again, since each hop may contribute one entry.
    Bytes ch = radio::nrf::channels(run(4 * per_hop));
    EXPECT_EQ(ch, id.hops);
}

// Family and fixed id together make the test name unique, as in "WLToys123456".
INSTANTIATE_TEST_SUITE_P(FixedIds, KnIds, ::testing::Values(wl0, wl123456, wl7, fl0, fl123456, fl7),
    [](const ::testing::TestParamInfo<Ids> &i) {
        return std::string(i.param.format == WLTOYS ? "WLToys" : "Feilun") + std::to_string(i.param.fixed_id);
    });

TEST_F(Kn, WlToysHopChannelsAreAtLeastTwoApart)
{
    // Checks the expected tables; the protocol itself is held to them by the KnIds tests.
    for (const Ids *id : {&wl0, &wl123456, &wl7}) {
        for (size_t i = 0; i < 4; i++)
            for (size_t j = i + 1; j < 4; j++)
                EXPECT_GE(abs(id->hops[i] - id->hops[j]), 2);
    }
    // Channels 6 and 4: the closest pair allowed, which a stricter rule would have refused.
    EXPECT_EQ(abs(wl0.hops[1] - wl0.hops[2]), 2);  // two apart is allowed
}

// --------------------------------------------------------------- binding

struct BindCase {
    const char *name;
    // Points at one of the constants above, which live as long as the program.
    const Ids *id;
    bool fast;
};
class KnBind : public Kn, public ::testing::WithParamInterface<BindCase> {};

TEST_P(KnBind, BindAnnouncesTheIdOnChannel83At1MbpsThenFlies)
{
    const BindCase &c = GetParam();
    start(*c.id, PROTOCMD_BIND, c.fast);
    // Five callbacks 1000 us apart belong to the bind, and the sixth ends it.
    EXPECT_EQ(PROTOCOL_Binding(), 5u);
    std::vector<unsigned> d;
    Traffic t = run(5, &d);
    EXPECT_EQ(d, std::vector<unsigned>(5, 1000));
    // Guards the indexing below, which would otherwise read past the end if little was sent.
    ASSERT_GE(t.size(), 4u);
    // The bind goes to its own fixed address, so a receiver need not know the model's id yet.
    EXPECT_EQ(t[0], (Bytes{0x30, 'K', 'N', 'D', 'Z', 'K'}));
    EXPECT_EQ(t[1], (Bytes{0x26, 0x03}));                  // 1 Mbps
    EXPECT_EQ(t[2], (Bytes{0x25, 83}));
    // the first call sends the bind packet and its first repeat, then one repeat a call
    EXPECT_EQ(payloads(t), std::vector<Bytes>(6, bind_packet(*c.id, c.fast)));
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    t = run(1, &d);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const Bytes a = tx_addr(*c.id);
    Bytes set = {0x30};
    set.insert(set.end(), a.begin(), a.end());
    // Address, rate and first hop channel must be changed before the payload, or the first flight
    // packet would still go out with the bind settings.
    EXPECT_EQ(t[0], set);
    EXPECT_EQ(t[1], (Bytes{0x26, (uint8_t)(c.fast ? 0x03 : 0x23)}));   // the flight rate (from 1 Mbps)
    EXPECT_EQ(t[2], (Bytes{0x25, c.id->hops[0]}));
    // The call that ends the bind already sends the first flight packet. Byte 13 is 0 for both
    // families: repeat 0 on hop 0.
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{flight_packet(centred, false, 0)}));
    EXPECT_EQ(d.back(), c.id->format == WLTOYS ? 2000u : 1200u);
}

INSTANTIATE_TEST_SUITE_P(Binds, KnBind, ::testing::Values(
    BindCase{"WlToys250k", &wl0, false}, BindCase{"WlToys1M", &wl123456, true},
    BindCase{"Feilun250k", &fl0, false}, BindCase{"Feilun1M", &fl7, true}),
    [](const ::testing::TestParamInfo<BindCase> &i) { return std::string(i.param.name); });

TEST_F(Kn, InitBindsOnlyWhenReBindIsYes)
{
    // Set apart from start(), which does not touch this option, so it lasts until it is changed
    // below.
    ASSERT_TRUE(radio::set_option("Re-bind", "Yes"));
    start(wl0);
    EXPECT_EQ(PROTOCOL_Binding(), 5u);
    EXPECT_EQ(radio::nrf::channels(run(1)), (Bytes{83}));
    ASSERT_TRUE(radio::set_option("Re-bind", "No"));
    PROTOCOL_SetBindState(0);        // as the framework's stop leaves it
    start(wl0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(radio::nrf::channels(run(1)), (Bytes{wl0.hops[0]}));
}

// --------------------------------------------------------- flight packets

struct PacketCase {
    const char *name;
    std::vector<int32_t> ch;
    bool dyntrim;
    // The first 13 bytes; the other three are 0 because the test looks at the first packet of a
    // Feilun model.
    Bytes bytes0_12;
};
class KnPackets : public Kn, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(KnPackets, SticksTrimsAndFlags)
{
    const PacketCase &c = GetParam();
    for (int i = 0; i < 11; i++)
        Channels[i] = c.ch[i];
    // Feilun keeps byte 13 at 0, which leaves the sticks, trims and flags as the part under test.
    start(fl0, PROTOCMD_INIT, false, c.dyntrim);
    Bytes p = c.bytes0_12;
    p.insert(p.end(), {0, 0, 0});
    // Ties the formula to bytes written out by hand, because the later tests rely on
    // flight_packet() alone.
    EXPECT_EQ(flight_packet(c.ch, c.dyntrim, 0), p);        // the formula agrees with the bytes
    EXPECT_EQ(payloads(run(1)), (std::vector<Bytes>{p}));
}

// Fills the channels not named with 0, up to the 11 the packet is built from.
std::vector<int32_t> chans(std::vector<int32_t> first)
{
    first.resize(11, 0);
    return first;
}

// DynTrim traced: -5000 gives -255 + 512 = 257 = 01 01 as a stick and -49 + 100 = 51 = 0x33 as a
// trim; 2020 gives 103 + 512 = 615 = 02 67 and 20 + 100 = 120 = 0x78. The flags case adds 1 + 2 +
// 4 + 0x40 = 0x47.
INSTANTIATE_TEST_SUITE_P(Packets, KnPackets, ::testing::Values(
    // centred 512 = 02 00; +100 % 1023 = 03 FF; -100 % 1 = 00 01; trims 100 = 0x64
    PacketCase{"Centred", centred, false,
               {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x64, 0x64, 0x64, 0x64, 0x00}},
    PacketCase{"FullThrow", chans({10000, -10000, 10000, -10000}), false,
               {0x03, 0xFF, 0x00, 0x01, 0x03, 0xFF, 0x00, 0x01, 0x64, 0x64, 0x64, 0x64, 0x00}},
    PacketCase{"BeyondIsClamped", chans({15000, -15000, 0, 0}), false,
               {0x03, 0xFF, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x64, 0x64, 0x64, 0x64, 0x00}},
    // +50 %: 255 + 512 = 767 = 02 FF; -25 %: -127 + 512 = 385 = 01 81
    PacketCase{"HalfWay", chans({5000, -2500, 0, 0}), false,
               {0x02, 0xFF, 0x01, 0x81, 0x02, 0x00, 0x02, 0x00, 0x64, 0x64, 0x64, 0x64, 0x00}},
    // trims: channel 9, then 10 and 11, then 100: +100 % 199, -100 % 1, beyond clamped
    PacketCase{"Trims", chans({0, 0, 0, 0, 0, 0, 0, 0, 10000, -10000, 15000}), false,
               {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0xC7, 0x01, 0xC7, 0x64, 0x00}},
    PacketCase{"TrimBelowTheRangeIsClamped", chans({0, 0, 0, 0, 0, 0, 0, 0, -15000}), false,
               {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x64, 0x64, 0x64, 0x00}},
    // DynTrim on: bytes 9-11 from the aileron, elevator and rudder sticks
    PacketCase{"DynTrim", chans({0, 10000, -5000, 2020, 0, 0, 0, 0, 0, 10000, 10000}), true,
               {0x02, 0x00, 0x03, 0xFF, 0x01, 0x01, 0x02, 0x67, 0x64, 0xC7, 0x33, 0x78, 0x00}},
    // flags: channel 5 dr, 6 throttle hold, 7 3D, 8 3-axis
    PacketCase{"Flags", chans({0, 0, 0, 0, 1, 1, 1, 1}), false,
               {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x64, 0x64, 0x64, 0x64, 0x47}},
    PacketCase{"Flag3Axis", chans({0, 0, 0, 0, 0, 0, 0, 1}), false,
               {0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x64, 0x64, 0x64, 0x64, 0x40}}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

// -------------------------------------------------------- repeats, cadence

TEST_F(Kn, WlToysSendsEachPacketFiveTimesCountingTheRepeatInByte13)
{
    start(wl0);
    std::vector<unsigned> d;
    std::vector<Bytes> p = payloads(run(20, &d));
    EXPECT_EQ(d, std::vector<unsigned>(20, 2000));
    ASSERT_EQ(p.size(), 20u);
    for (int k = 0; k < 20; k++) {
        // Packet 13 is repeat 3 on hop 2, so its byte 13 is 3 << 5 | 2 << 2 = 0x68.
        uint8_t hop = k / 5, repeat = k % 5;
        EXPECT_EQ(p[k], flight_packet(centred, false, (uint8_t)(repeat << 5 | hop << 2))) << k;
    }
}

TEST_F(Kn, FeilunSendsEachPacketEightTimesWithByte13Zero)
{
    start(fl0);
    std::vector<unsigned> d;
    // Four hops of eight packets. A hop lasts 8 * 1200 = 9600 us, against 5 * 2000 = 10000 us for
    // WLToys.
    Traffic t = run(32, &d);
    EXPECT_EQ(d, std::vector<unsigned>(32, 1200));
    EXPECT_EQ(payloads(t), std::vector<Bytes>(32, flight_packet(centred, false, 0)));
    // The pair 26, 58 appears twice, one channel write for each hop.
    EXPECT_EQ(radio::nrf::channels(t), fl0.hops);
}

TEST_F(Kn, EachHopRebuildsThePacketWithTheChannelsOfTheMoment)
{
    start(wl0);
    run(1);
    Channels[2] = 10000;                 // not in the repeats of this hop
    // The first packet is already out, so these are repeats 1 to 4 of hop 0 and the first packet
    // of hop 1.
    std::vector<Bytes> p = payloads(run(5));
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[3], flight_packet(centred, false, 4 << 5));
    std::vector<int32_t> c = centred;
    c[2] = 10000;
    // The new value arrives together with the hop, with the repeat count back at 0.
    EXPECT_EQ(p[4], flight_packet(c, false, 1 << 2));
}

TEST_F(Kn, PowerChangeIsWrittenWithTheNextBuild)
{
    start(wl0);
    run(1);
    Model.tx_power = TXPOWER_150mW;
    // Exactly the four repeats left on this hop; a fifth call would build a packet and write the
    // power.
    EXPECT_EQ(radio::nrf::reg_writes(run(4), 0x06), Bytes{});      // repeats do not build
    EXPECT_EQ(radio::nrf::reg_writes(run(1), 0x06), (Bytes{0x27}));  // 250 kbps, 150 mW
}

TEST_F(Kn, CommandsAndOptions)
{
    EXPECT_EQ(KN_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(KN_Cmds(PROTOCMD_NUMCHAN), 11u);
    EXPECT_EQ(KN_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 11u);
    EXPECT_EQ((intptr_t)KN_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    // The option list comes back through the command's integer result, hence the cast.
    const char *const *opts = (const char *const *)KN_Cmds(PROTOCMD_GETOPTIONS);
    ASSERT_EQ(PROTOCOL_OptionCount(opts), 4);
    const char *names[4] = {"Re-bind", "1Mbps", "Format", "DynTrim"};
    const char *second[4] = {"Yes", "Yes", "Feilun", "On"};
    for (int i = 0; i < 4; i++) {
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, i, &o));
        EXPECT_STREQ(o.name, names[i]);
        ASSERT_EQ(o.count, 2);
        EXPECT_STREQ(o.values[1], second[i]);
    }
    // hand-edited values beyond the lists: Feilun, and the rest as Yes / On
    Model.proto_opts[2] = 5;
    // Values out of range are not refused: another format than 0 is taken as Feilun.
    Model.proto_opts[1] = 3;
    Model.fixed_id = 0;
    printed();
    KN_Cmds(PROTOCMD_INIT);
    EXPECT_NE(printed().find("KN protocol: Feilun\n"), std::string::npos);
}

// ------------------------------------------------------ headless handset

TEST(KnHandset, WlToysModelSendsItsSticksFiveTimesPerHop)
{
    const std::string model =
        "name=KN heli\n[radio]\nprotocol=KN\nnum_channels=11\nfixed_id=123456\ntx_power=10mW\n"
        "[protocol_opts]\nFormat=WLToys\n\n"
        "[channel1]\n[mixer]\nsrc=THR\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=AIL\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=ELE\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    // The key moves a stick between the two prints. The wait after it lets packets with the new
    // value go out, and the one at the end leaves some after the second print.
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1000\nchannels\nkey q 3\n"
                                            "wait 300\nchannels\nwait 30\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("TX ID 80 86 B0 25\n"), std::string::npos);
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    before.resize(11);
    after.resize(11);
    // If the stick had not moved, the first and last packets could not be told apart.
    ASSERT_NE(before[0], after[0]);
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> flight;
    std::vector<unsigned> times;
    Bytes hops;
    for (const auto &l : trace) {
        // The payload command 0xA0 and 16 bytes; the bank set-up and register writes do not have
        // this shape.
        if (l.bytes.size() == 17 && l.bytes[0] == 0xA0) {
            flight.push_back(Bytes(l.bytes.begin() + 1, l.bytes.end()));
            times.push_back(l.ms);
        }
        if (l.bytes.size() == 2 && l.bytes[0] == 0x25)
            hops.push_back(l.bytes[1]);
    }
    ASSERT_GT(flight.size(), 500u);
    // One packet every 2 ms is 0.5 per millisecond. Packets less one counts the intervals, and an
    // average evens out the rounding to whole milliseconds.
    EXPECT_NEAR((flight.size() - 1) / (double)(times.back() - times.front()), 0.5, 0.01);
    // The model does not bind, so the first channel write is already hop 0 and the list repeats
    // every four.
    for (size_t k = 0; k < hops.size(); k++)
        EXPECT_EQ(hops[k], wl123456.hops[k % 4]) << k;
    // Byte 13 depends on where in a hop the trace ends, so it is set to 0 before comparing. The
    // lambda works on its own copy.
    auto without13 = [](Bytes p) { p[13] = 0; return p; };
    EXPECT_EQ(without13(flight.front()), flight_packet(before, false, 0));
    EXPECT_EQ(without13(flight.back()), flight_packet(after, false, 0));
}

}  // namespace
