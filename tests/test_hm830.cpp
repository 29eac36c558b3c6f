// HM830 over the nRF24L01 with automatic acknowledgement: set-up and the
// H377-tagged bank lines, the id, the bind cycle over seven channels with the
// own and the bind address while no acknowledgement comes, the switch to
// flight on one, flight packets and their check byte, the search after a
// lost packet and the power write every 98 packets, and a model on the
// headless handset. The chip's STATUS is scripted; values are worked out here.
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

// Fixed id 0: generator state 0xAD9244D5, rx_addr D5 44 92 AD EE C2.
const Bytes rx_addr = {0xD5, 0x44, 0x92, 0xAD, 0xEE, 0xC2};
const Bytes bind_rx = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xC2};
const Bytes channels = {8, 53, 18, 63, 28, 73, 38};

Bytes with_check(Bytes p)
{
    uint8_t c = 0xA5;
    for (int i = 0; i < 6; i++)
        c ^= p[i];
    p[6] = c;
    return p;
}

Traffic addresses(const Bytes &a)
{
    return {{0x2A, a[0], a[1], a[2], a[3], a[4]}, {0x2B, a[1], a[2], a[3], a[4], a[5]},
            {0x30, a[0], a[1], a[2], a[3], a[4]}};
}

Bytes bind_packet() { return with_check({rx_addr[0], rx_addr[1], rx_addr[2], rx_addr[3], rx_addr[4], rx_addr[5], 0}); }

Bytes flight_packet(uint8_t b0, uint8_t b1, uint8_t b5)
{
    return with_check({b0, b1, rx_addr[2], rx_addr[3], rx_addr[4], b5, 0});
}

// The chip: STATUS says whether the last packet was acknowledged; CONFIG reads 0x0E.
uint8_t status_now = 0x0E;
uint8_t chip(const SPI_Exchange *x)
{
    if (x->module == NRF24L01 && x->position == 1 && x->first == 0x07)
        return status_now;
    if (x->module == NRF24L01 && x->position == 1 && x->first == 0x00)
        return 0x0E;
    return SPI_DefaultAnswer(x);
}
#define ACKED 0x2E
#define NOT_ACKED 0x0E

class Hm830 : public NrfProtocolTest {
protected:
    Hm830() : NrfProtocolTest(PROTOCOL_HM830, HM830_Cmds, 5) {}
    // Started on the desktop chip, then the scripted one answers.
    void start(uint32_t fixed_id = 0)
    {
        begin(fixed_id, PROTOCMD_INIT, 50000);
        status_now = NOT_ACKED;
        radio::fallback(chip);
    }
    // One call: the four STATUS and CONFIG transactions first, then the rest.
    Traffic call_body(uint8_t status)
    {
        status_now = status;
        Traffic t = run(1);
        EXPECT_GE(t.size(), 4u);
        if (t.size() < 4)
            return {};
        Traffic head(t.begin(), t.begin() + 4);
        EXPECT_EQ(head, (Traffic{{0x07, 0xFF}, {0x00, 0xFF}, {0x27, status}, {0x20, 0x0E}}));
        return Traffic(t.begin() + 4, t.end());
    }
    // Bind until acknowledged: the first call, acknowledged.
    void fly()
    {
        start();
        call_body(ACKED);
    }
};

Bytes send_of(const Bytes &packet)
{
    Bytes b = {0xA0};
    for (uint8_t x : packet)  // one by one: GCC 12 at -O2 misreads a range insert here
        b.push_back(x);
    return b;
}

// --------------------------------------------------------------- set-up

TEST_F(Hm830, StartWritesTheRegistersAutoAckAndTheBindAddresses)
{
    start();
    Traffic expect = {{0x37, 0x00}, {0x36, 0x07}, {0x35, 0x07}, {0x34, 0x07}, {0x33, 0x07}, {0x32, 0x07},
                      {0x31, 0x07}, {0x2F, 0xC6}, {0x2E, 0xC5}, {0x2D, 0xC4}, {0x2C, 0xC3}, {0x29, 0x00},
                      {0x28, 0x00}, {0x27, 0x07}, {0x25, 0x18}, {0x24, 0x3F}, {0x23, 0x03}, {0x22, 0x3F},
                      {0x21, 0x3F}, {0x20, 0x0E}};
    Traffic tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    expect.push_back({0x26, 0x07});                 // 1 Mbps
    Traffic a = addresses(bind_rx);
    expect.insert(expect.end(), a.begin(), a.end());
    expect.insert(expect.end(), {{0x50, 0x73}, {0x3D, 0x07}, {0x3C, 0x3F}});
    Traffic bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11);      // set 2 without register 14
    expect.insert(expect.end(), bank.begin(), bank.end());
    expect.insert(expect.end(), {{0xE1}, {0x27, 0x0E}, {0x20, 0x0E}, {0x01, 0xFF}});
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), "=>H377 : Trying to switch banks\n=>H377 : BK2421 detected\n");
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

// -------------------------------------------------------------- binding

TEST_F(Hm830, WithoutAcknowledgementBindAlternatesSevenPacketsPerAddress)
{
    start();
    std::vector<Traffic> calls;
    for (int i = 0; i < 28; i++)
        calls.push_back(call_body(NOT_ACKED));
    for (int i = 0; i < 28; i++) {
        SCOPED_TRACE(i);
        int k = i % 14, step = k % 7;
        Traffic expect;
        if (k == 0) {
            expect.push_back({0x26, 0x03});                     // the power, 10 mW
            Traffic a = addresses(rx_addr);
            expect.insert(expect.end(), a.begin(), a.end());
        } else if (k == 7) {
            Traffic a = addresses(bind_rx);
            expect.insert(expect.end(), a.begin(), a.end());
        }
        expect.push_back({0x25, channels[step]});
        expect.insert(expect.end(), {{0xE1}, {0x17, 0xFF}, send_of(bind_packet())});
        EXPECT_EQ(calls[i], expect);
    }
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(Hm830, BindCallsComeEvery20ms)
{
    start();
    std::vector<unsigned> d;
    status_now = NOT_ACKED;
    run(16, &d);
    EXPECT_EQ(d, std::vector<unsigned>(16, 20000));
}

TEST_F(Hm830, AnAcknowledgementEndsTheBindAndTheFirstFlightPacketFollows)
{
    start();
    call_body(NOT_ACKED);
    call_body(NOT_ACKED);          // phase 2 now
    std::vector<unsigned> d;
    status_now = ACKED;
    Traffic t = run(1, &d);
    EXPECT_EQ(d[0], 14000u);
    Traffic expect = {{0x07, 0xFF}, {0x00, 0xFF}, {0x27, ACKED}, {0x20, 0x0E}};
    Traffic a = addresses(rx_addr);
    expect.insert(expect.end(), a.begin(), a.end());
    expect.insert(expect.end(), {{0xE1}, {0x17, 0xFF}, send_of(flight_packet(50, 0, 0))});
    EXPECT_EQ(t, expect);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Hm830, FlightPacketsKeepTheAddressBytesEvenWhenTheFirstPacketIsAnswered)
{
    fly();
    Traffic t = call_body(ACKED);
    EXPECT_EQ(payloads(t), (std::vector<Bytes>{flight_packet(50, 0, 0)}));
}

// ------------------------------------------------------- flight packets

struct PacketCase {
    const char *name;
    int32_t ch[5];          // TAERG: throttle, aileron, elevator, rudder, channel 5
    uint8_t b0, b1, b5;
};
class Hm830Packets : public Hm830, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(Hm830Packets, ThrottleAileronRudderAndFlagsInSevenBytes)
{
    const PacketCase &c = GetParam();
    fly();
    for (int i = 0; i < 5; i++)
        Channels[i] = c.ch[i];
    EXPECT_EQ(payloads(call_body(ACKED)), (std::vector<Bytes>{flight_packet(c.b0, c.b1, c.b5)}));
}

INSTANTIATE_TEST_SUITE_P(Packets, Hm830Packets, ::testing::Values(
    // throttle v * 50 / 10000 + 50, 0 when negative; aileron |v / 1250| up to 7,
    // 0x20 when left; rudder |v * 31 / 10000| up to 31, 0x20 when left
    PacketCase{"Centred", {0, 0, 0, 0, 0}, 50, 0x00, 0x00},
    PacketCase{"ThrottleHigh", {10000, 0, 0, 0, 0}, 100, 0x00, 0x00},
    PacketCase{"ThrottleLow", {-10000, 0, 0, 0, 0}, 0, 0x00, 0x00},
    PacketCase{"ThrottleBelowTheRangeIsZero", {-15000, 0, 0, 0, 0}, 0, 0x00, 0x00},
    PacketCase{"AileronFullLeft", {0, -10000, 0, 0, 0}, 50, 0x27, 0x00},
    PacketCase{"AileronFullRight", {0, 10000, 0, 0, 0}, 50, 0x07, 0x00},
    PacketCase{"AileronQuarter", {0, 2500, 0, 0, 0}, 50, 0x02, 0x00},
    PacketCase{"AileronJustLeft", {0, -1249, 0, 0, 0}, 50, 0x20, 0x00},
    PacketCase{"RudderFullLeft", {0, 0, 0, -10000, 0}, 50, 0x00, 0x3F},
    PacketCase{"RudderHalfRight", {0, 0, 0, 5000, 0}, 50, 0x00, 0x0F},
    PacketCase{"ElevatorAndChannel5Flags", {0, 0, 1, 0, 1}, 50, 0xC0, 0x00},
    PacketCase{"AileronLeftWithFlags", {2000, -10000, 1, 0, 1}, 60, 0xE7, 0x00}),
    [](const ::testing::TestParamInfo<PacketCase> &i) { return std::string(i.param.name); });

// --------------------------------------------------------------- flight

TEST_F(Hm830, AnsweredPacketsGoEvery20msAndEvery98thThePowerIsWrittenAndTheReceiverSought)
{
    fly();
    std::vector<unsigned> d;
    status_now = ACKED;
    Traffic t = run(97, &d);
    EXPECT_EQ(d, std::vector<unsigned>(97, 20000));
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), Bytes{});
    EXPECT_EQ(radio::nrf::channels(t), Bytes{});
    t = run(1, &d);                                 // the 98th
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x03}));
    t = run(1, &d);                                 // then one search packet on channel 8
    EXPECT_EQ(d.back(), 14000u);
    EXPECT_EQ(radio::nrf::channels(t), (Bytes{8}));
    EXPECT_EQ(payloads(t).size(), 1u);
    t = run(1, &d);
    EXPECT_EQ(d.back(), 20000u);
}

TEST_F(Hm830, UnansweredFlightPacketsKeepSearchingOnChannel8Every14ms)
{
    fly();
    std::vector<unsigned> d;
    status_now = NOT_ACKED;
    Traffic t = run(10, &d);
    EXPECT_EQ(d, std::vector<unsigned>(10, 14000));
    EXPECT_EQ(radio::nrf::channels(t), Bytes(10, 8));
    EXPECT_EQ(payloads(t).size(), 10u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);              // the search is no bind
    status_now = ACKED;
    run(1, &d);
    EXPECT_EQ(d.back(), 20000u);
}

TEST_F(Hm830, PowerChangeTakesEffectAtTheNextPowerWrite)
{
    fly();
    Model.tx_power = TXPOWER_150mW;
    status_now = ACKED;
    Traffic t = run(98);
    EXPECT_EQ(radio::nrf::reg_writes(t, 0x06), (Bytes{0x07}));
}

TEST_F(Hm830, IdOfAnotherFixedId)
{
    // fixed id 123456: state 0xC6CF010F -> 0F 01 CF C6 EE C2
    start(123456);
    Traffic t = call_body(NOT_ACKED);
    const Bytes a = {0x0F, 0x01, 0xCF, 0xC6, 0xEE, 0xC2};
    EXPECT_EQ(t[1], addresses(a)[0]);
    std::vector<Bytes> p = payloads(t);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], with_check({0x0F, 0x01, 0xCF, 0xC6, 0xEE, 0xC2, 0}));
}

TEST_F(Hm830, CommandsAnswerTheProtocolsFacts)
{
    EXPECT_EQ(HM830_Cmds(PROTOCMD_CHECK_AUTOBIND), 1u);
    EXPECT_EQ(HM830_Cmds(PROTOCMD_NUMCHAN), 5u);
    EXPECT_EQ(HM830_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 5u);
    EXPECT_EQ(HM830_Cmds(PROTOCMD_GETOPTIONS), 0u);
    EXPECT_EQ((intptr_t)HM830_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    start();
    radio::fallback(nullptr);
    radio::take();
    EXPECT_EQ((intptr_t)HM830_Cmds(PROTOCMD_RESET), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
}

// ------------------------------------------------------ headless handset

TEST(Hm830Handset, PlaneModelFliesOnTheDesktopChipThatAnswersEveryPacket)
{
    const std::string model =
        "name=HM830 plane\n[radio]\nprotocol=HM830\nnum_channels=5\ntx_power=10mW\n\n"
        "[channel1]\n[mixer]\nsrc=THR\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=AIL\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=ELE\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1000\nchannels\nkey q 3\n"
                                            "wait 300\nchannels\nwait 30\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    auto packet = [](const std::string &line) {
        std::vector<int32_t> c = ParseChannels(line);
        int32_t t = c[0] * 50 / 10000 + 50, a = c[1] / 1250, ru = c[3] * 31 / 10000;
        uint8_t b0 = (uint8_t)(t < 0 ? 0 : t);
        uint8_t b1 = (uint8_t)((a < 0 ? -a : a) > 7 ? 7 : (a < 0 ? -a : a)) | (c[1] < 0 ? 0x20 : 0)
                     | (c[2] > 0 ? 0x40 : 0) | (c[4] > 0 ? 0x80 : 0);
        uint8_t b5 = (uint8_t)((ru < 0 ? -ru : ru) > 31 ? 31 : (ru < 0 ? -ru : ru)) | (c[3] < 0 ? 0x20 : 0);
        return flight_packet(b0, b1, b5);
    };
    const Bytes first = packet(lines[0]), last = packet(lines[1]);
    ASSERT_NE(first, last);
    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    std::vector<Bytes> flight;
    std::vector<unsigned> times;
    for (const auto &l : trace) {
        if (l.bytes.size() == 8 && l.bytes[0] == 0xA0) {
            flight.push_back(Bytes(l.bytes.begin() + 1, l.bytes.end()));
            times.push_back(l.ms);
        }
    }
    // the desktop chip's STATUS reads 0xFF: every packet answered, so flight at once
    ASSERT_GT(flight.size(), 50u);
    EXPECT_EQ(flight.front(), packet(lines[0]));
    EXPECT_EQ(flight.back(), last);
    for (size_t k = 1; k < times.size(); k++) {
        unsigned gap = times[k] - times[k - 1];
        EXPECT_TRUE(gap == 20 || gap == 14) << k << ": " << gap;
    }
    EXPECT_NEAR((flight.size() - 1) / (double)(times.back() - times.front()), 1 / 20.0, 0.002);
}

}  // namespace
