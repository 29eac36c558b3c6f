// DM002 over the nRF24L01's XN297 emulation: set-up, the two fixed
// identities, twenty bind packets to the bind address on channel 39, the
// switch to the identity's address, flight packets at the ends of the
// sticks, flag bits, the even packet counter on the first hop channel,
// checksums, period and the headless handset. Every byte is worked out here.
#include "xn297_quads.h"

using quads::Bytes;
using quads::concat;
using radio::bytes_of;
using radio::nrf::payloads;

namespace {

// Shared by both identities while binding. Afterwards the transmitter uses the identity's own
// address, so a receiver must have learnt it from the bind packet.
const Bytes bind_address = {0x26, 0xA8, 0x67, 0x35, 0xCC};

// What a fixed id selects: the five-byte address for flight packets and the channel they are sent
// on.
struct Identity {
    Bytes address;
    uint8_t first_hop;
};
// Ids with the lowest bit set, such as 1 and 0x12345679, use odd; 0 and 2 use even. The two differ
// in their first two address bytes and in the channel.
const Identity odd = {{0x47, 0x93, 0x00, 0x00, 0xD5}, 52};
const Identity even = {{0xAC, 0xA1, 0x00, 0x00, 0xD5}, 53};

// Carries the first four address bytes; the fifth, 0xD5 in both identities, is not sent. Unlike a
// flight packet, it ends in 0 instead of a checksum.
Bytes bind_packet(const Identity &id)
{
    return {0xAA, id.address[0], id.address[1], id.address[2], id.address[3], 0x00, 0x7F, 0x7F, 0x7F, 0, 0, 0};
}

// Sticks: throttle 0 .. 200, the others 167 .. 87 (127 at centre); byte 9
// 0x08 and 0x02 while channel 5 is at or below 0; the checksum over 0-10.
Bytes flight(uint8_t thr, uint8_t rud, uint8_t ail, uint8_t ele, uint8_t flags, uint8_t counter)
{
    Bytes p = {0x55, thr, rud, ail, ele, 0x00, 0x7F, 0x7F, 0x7F, flags, counter, 0};
    // Filled in last, because bytes 0-10, counter and flags included, must already be in place.
    p[11] = quads::sum(p, 0, 11);
    return p;
}

class Dm002 : public quads::Fixture {
protected:
    Dm002() : Fixture(PROTOCOL_DM002, DM002_Cmds) {}
    // Twenty-one calls are the twenty bind packets and the silent address change, so the next call
    // sends the first flight packet, with counter 0.
    void fly(uint32_t fixed_id = 1)
    {
        start(fixed_id);
        run(21);
    }
};

// The whole start-up traffic is compared as one ordered list, so an extra, missing or swapped
// transfer fails. On the nRF24L01 a register write is 0x20 plus the register number, so 0x26 is
// the set-up register that holds both rate and power. It is written twice, and 0x03 is the value
// that stays.
TEST_F(Dm002, StartWritesTheBindAddressOneMegabitAndThePower)
{
    start(1);
    std::vector<Bytes> expect = radio::nrf::tx_mode();
    std::vector<Bytes> regs = {
        {0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00},
        {0xE1}, {0xE2}, {0x27, 0x70}, {0x21, 0x00}, {0x22, 0x01},
        {0x26, 0x07}, {0x26, 0x03},                                  // 1 Mbps, 10 mW
    };
    expect.insert(expect.end(), regs.begin(), regs.end());
    std::vector<Bytes> bank = radio::nrf::bank_switch(1, 0);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
}

struct IdCase {
    const char *name;
    uint32_t fixed_id;
    const Identity *id;
};

class Dm002Id : public Dm002, public ::testing::WithParamInterface<IdCase> {};

// Follows the sequence from the first bind packet to the second flight packet. The bind phase is
// counted in packets, not ended by an answer, so the number of calls alone decides when flight
// starts.
TEST_P(Dm002Id, TwentyBindPacketsThenTheOwnAddressAndTheFirstHop)
{
    const IdCase &c = GetParam();
    start(c.fixed_id);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);              // no bind dialog
    std::vector<unsigned> d;
    std::vector<Bytes> t = run(20, &d);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 20u);
    for (const auto &b : p)
        EXPECT_EQ(b, xn297::Plain(quads::frame(bind_address), bind_packet(*c.id)));
    // Parentheses make this twenty bytes of value 39; braces would make the two bytes 20 and 39.
    EXPECT_EQ(radio::nrf::channels(t), Bytes(20, 39));

    // the next call sends nothing and changes the address
    t = run(1, &d);
    EXPECT_EQ(t, (std::vector<Bytes>{{0x23, 0x03}, {0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}}));

    t = run(2, &d);
    p = payloads(t);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], xn297::Plain(quads::frame(c.id->address), flight(100, 127, 127, 127, 0x0A, 0)));
    // Both flight packets use the same channel, so it does not move from one to the next.
    EXPECT_EQ(radio::nrf::channels(t), Bytes(2, c.id->first_hop));
    for (unsigned delay : d)
        EXPECT_EQ(delay, 6100u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// 0 and 2 must give the even identity, 1 and 0x12345679 the odd one. The large id shows that its
// higher bits do not matter.
INSTANTIATE_TEST_SUITE_P(FixedIds, Dm002Id, ::testing::Values(
    IdCase{"Zero", 0, &even},
    IdCase{"One", 1, &odd},
    IdCase{"Two", 2, &even},
    IdCase{"Large", 0x12345679, &odd}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

struct PacketCase {
    const char *name;
    // Counted from 1 as on the handset; -1 moves the four sticks together.
    int ch;                // a channel set to value, all others 0
    int32_t value;
    uint8_t thr, rud, ail, ele, flags;
};

class Dm002Packet : public Dm002, public ::testing::WithParamInterface<PacketCase> {};

// After fly() the next payload is the first flight packet, so the expected counter is 0 and only
// the changed channel can alter the bytes.
TEST_P(Dm002Packet, OneChannelChangesItsByte)
{
    const PacketCase &c = GetParam();
    fly();
    if (c.ch < 0) {
        for (int i = 0; i < 4; i++)
            Channels[i] = c.value;
    } else {
        Channels[c.ch - 1] = c.value;
    }
    Bytes p = flight(c.thr, c.rud, c.ail, c.ele, c.flags, 0);
    EXPECT_EQ(next_payload(), xn297::Plain(quads::frame(odd.address), p));
}

// Values are limited to +-10000 before scaling, so 14000 gives the same bytes as 10000. Throttle
// at -5000 is a quarter of its range: 200 / 4 = 50. The other sticks run downwards, from 167 at
// the low end to 87. A value of 1 is enough to switch a flag: channel 6 adds 0x01 to 0x0A, giving
// 0x0B, while channel 5 takes 0x02 away, leaving 0x08.
INSTANTIATE_TEST_SUITE_P(Channels, Dm002Packet, ::testing::Values(
    PacketCase{"SticksLow", -1, -10000, 0, 167, 167, 167, 0x0A},
    PacketCase{"SticksHigh", -1, 10000, 200, 87, 87, 87, 0x0A},
    PacketCase{"SticksPastHigh", -1, 14000, 200, 87, 87, 87, 0x0A},
    PacketCase{"SticksPastLow", -1, -14000, 0, 167, 167, 167, 0x0A},
    PacketCase{"ThrottleQuarter", 3, -5000, 50, 127, 127, 127, 0x0A},
    PacketCase{"Channel5Up", 5, 1, 100, 127, 127, 127, 0x08},
    PacketCase{"Channel6", 6, 1, 100, 127, 127, 127, 0x0B},
    PacketCase{"Channel7", 7, 1, 100, 127, 127, 127, 0x4A},
    PacketCase{"Channel8", 8, 1, 100, 127, 127, 127, 0x8A},
    PacketCase{"Channel9", 9, 1, 100, 127, 127, 127, 0x2A},
    PacketCase{"Channel10", 10, 1, 100, 127, 127, 127, 0x1A},
    PacketCase{"Channel11NotSent", 11, 10000, 100, 127, 127, 127, 0x0A}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

TEST_F(Dm002, CounterRunsInEvenStepsAndTheHopIndexStaysAtZero)
{
    fly(2);
    std::vector<Bytes> t = run(18);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 18u);
    // Eight values and then back to 0, so packet i carries 2 * (i % 8); eighteen packets pass the
    // wrap twice.
    const uint8_t counters[18] = {0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2};
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(p[i], xn297::Plain(quads::frame(even.address), flight(100, 127, 127, 127, 0x0A, counters[i])))
            << i;
    EXPECT_EQ(radio::nrf::channels(t), Bytes(18, 53));
}

TEST_F(Dm002, EachSendIsConfigureChannelStatusFlushPayloadAndAChangedPower)
{
    fly();
    std::vector<Bytes> t = run(1);
    Bytes f = xn297::Plain(quads::frame(odd.address), flight(100, 127, 127, 127, 0x0A, 0));
    EXPECT_EQ(t, (std::vector<Bytes>{{0x20, 0x02}, {0x25, 52}, {0x27, 0x70}, {0xE1}, concat({{0xA0}, f})}));
    // The first call above contains no power write, so an unchanged power costs no transfer. A new
    // power is written after the payload, and therefore acts from the next packet on.
    Model.tx_power = TXPOWER_150mW;
    t = run(1);
    EXPECT_EQ(t.back(), (Bytes{0x26, 0x07}));
}

TEST_F(Dm002, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(DM002_Cmds(PROTOCMD_NUMCHAN), 10u);
    EXPECT_EQ(DM002_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 10u);
    EXPECT_EQ(DM002_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(DM002_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)DM002_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    Model.fixed_id = 5;
    EXPECT_EQ(DM002_Cmds(PROTOCMD_CURRENT_ID), 5u);
    start(5);
    // Drops the start-up transfers, so the last check sees only what the reset itself sends.
    radio::take();
    EXPECT_EQ((intptr_t)DM002_Cmds(PROTOCMD_RESET), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
}

// Runs the whole handset with fixed id 3, hence the odd identity, and reads the sent packets back.
// The two channels lines give the stick values before and after the key presses.
TEST(Dm002Handset, ModelBindsThenSendsItsSticksEvery6100Us)
{
    std::string model = std::string("name=DM002\nmixermode=Advanced\n[radio]\nprotocol=DM002\n"
                                    "num_channels=10\nfixed_id=3\ntx_power=150mW\n\n") + quads::mixers();
    quads::HandsetRun h = quads::run_model(model, "wait 1500\nchannels\nkey q 3\nkey r 2\nwait 300\nchannels\nwait 20\n");
    ASSERT_EQ(h.run.status, 0) << h.run.out << h.run.err;
    ASSERT_EQ(h.channels.size(), 2u) << h.run.out;
    EXPECT_EQ(h.stray, 0);
    // The sticks of a channels line, without the counter and checksum.
    auto sticks = [](const std::string &line) {
        // Packet order is throttle, rudder, aileron, elevator, taken from channels 3, 4, 1 and 2.
        // The throttle scales upwards, the others downwards.
        return Bytes{(uint8_t)quads::scale(quads::clamped_channel(line, 3), 0, 200),
                     (uint8_t)quads::scale(quads::clamped_channel(line, 4), 167, 87),
                     (uint8_t)quads::scale(quads::clamped_channel(line, 1), 167, 87),
                     (uint8_t)quads::scale(quads::clamped_channel(line, 2), 167, 87)};
    };
    Bytes before = sticks(h.channels[0]), after = sticks(h.channels[1]);
    // If the keys moved nothing, the later checks could not tell old stick values from new ones.
    ASSERT_NE(before, after);
    size_t binds = 0;
    std::vector<quads::Sent> flight_sent;
    Bytes bind = xn297::Plain(quads::frame(bind_address), bind_packet(odd));
    for (const auto &s : h.sent) {
        // Bind packets count only before the first other packet. A later one would join the flight
        // list and fail the channel check there.
        if (s.channel == 39 && s.payload == bind && flight_sent.empty())
            binds++;
        else
            flight_sent.push_back(s);
    }
    EXPECT_EQ(binds, 20u);
    ASSERT_GT(flight_sent.size(), 200u);
    // n packets span n - 1 periods of 6.1 ms. The margin of 1.5 periods takes up the rounding of
    // the times to milliseconds.
    EXPECT_NEAR((double)(flight_sent.size() - 1), (flight_sent.back().ms - flight_sent.front().ms) / 6.1, 1.5);
    for (size_t i = 0; i < flight_sent.size(); i++) {
        EXPECT_EQ(flight_sent[i].channel, 52);
        uint8_t counter = (uint8_t)(2 * (i % 8));
        // The sticks move at some unknown packet, so either set is accepted here, but no mixture
        // of the two. The checks after the loop fix the two ends.
        Bytes other = xn297::Plain(quads::frame(odd.address), flight(after[0], after[1], after[2], after[3], 0x0A, counter));
        Bytes first = xn297::Plain(quads::frame(odd.address), flight(before[0], before[1], before[2], before[3], 0x0A, counter));
        EXPECT_TRUE(flight_sent[i].payload == first || flight_sent[i].payload == other) << i;
    }
    Bytes last = flight_sent.back().payload;
    size_t n = flight_sent.size() - 1;
    EXPECT_EQ(last, xn297::Plain(quads::frame(odd.address),
                                 flight(after[0], after[1], after[2], after[3], 0x0A, (uint8_t)(2 * (n % 8)))));
    EXPECT_EQ(flight_sent.front().payload,
              xn297::Plain(quads::frame(odd.address), flight(before[0], before[1], before[2], before[3], 0x0A, 0)));
}

}  // namespace
