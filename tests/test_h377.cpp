// H377 over the nRF24L01: set-up and its trace lines, the nine built-in
// identities chosen by the fixed id (and the ids that bind at every start),
// the hop list three channels apart, the single bind packet on channel 80,
// the nine-call cycle, the 10-byte payload, the commands' trace lines and a
// model on the headless handset. Every value is worked out here.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "radio/handset_trace.h"
#include "radio/nrf24l01_traffic.h"
#include "nrf_protocol_test.h"
#include "radio/hand_ids.h"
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

// One row of the identity table. The address, the first hop and the tail joined in that order are
// the 10 bytes of the bind packet, so address must hold five bytes and tail four.
struct Identity {
    Bytes address;
    uint8_t first_hop;
    Bytes tail;
};
// Indexed by fixed id modulo 9, so the order of the rows matters: id 9 lands on row 0. Rows 2 and
// 7 hold the same values, and only the select_ch_id trace line tells those two apart.
const Identity identities[9] = {
    {{0xAD, 0x9A, 0xA6, 0x69, 0xB2}, 28, {0xCF, 0x1C, 0x19, 0x1A}},
    {{0x92, 0x9A, 0x9D, 0x69, 0x99}, 27, {0xFF, 0x48, 0x19, 0x19}},
    {{0x92, 0xB2, 0x9D, 0x69, 0x9A}, 29, {0xF3, 0x4D, 0x19, 0x19}},
    {{0xAD, 0x9A, 0x5A, 0x69, 0x96}, 17, {0x9E, 0x1F, 0x19, 0x19}},
    {{0x95, 0x9A, 0x52, 0x69, 0x99}, 14, {0x8D, 0x3D, 0x19, 0x19}},
    {{0x52, 0x52, 0x52, 0x69, 0xB9}, 13, {0xBD, 0x23, 0x19, 0x19}},
    {{0x52, 0x52, 0x52, 0x52, 0x55}, 1, {0xF3, 0x28, 0x19, 0x19}},
    {{0x92, 0xB2, 0x9D, 0x69, 0x9A}, 29, {0xF3, 0x4D, 0x19, 0x19}},
    {{0x96, 0x9A, 0x45, 0x69, 0xB2}, 21, {0x82, 0x8D, 0x19, 0x19}},
};
// Bind packets go to this address whatever the identity. It matches no row of the table, which
// lets the tests sort bind packets from data packets by the address written before them.
const Bytes bind_addr = {0x32, 0xAA, 0x45, 0x45, 0x78};

// The 20 channels run from first_hop to first_hop + 57. The highest first hop in the table is 29,
// giving 86, so the cast to a byte loses nothing.
Bytes hops_of(const Identity &id)
{
    Bytes h;
    for (int i = 0; i < 20; i++)
        h.push_back((uint8_t)(id.first_hop + 3 * i));
    return h;
}

Bytes bind_packet(const Identity &id)
{
    Bytes p = id.address;
    p.push_back(id.first_hop);
    p.insert(p.end(), id.tail.begin(), id.tail.end());
    return p;
}

// Builds one SPI transfer as the mock radio records it, the command byte followed by its data. It
// serves both for address registers (0x30, 0x2A) and for the payload command 0xA0.
Bytes with_cmd(uint8_t cmd, const Bytes &data)
{
    Bytes b = {cmd};
    for (uint8_t x : data)    // one by one: GCC 12 at -O2 misreads a range insert here
        b.push_back(x);
    return b;
}

// Without a fixed id: 0x7649ECA9 stepped with 0, 1, 2, 3, 4, modulo 9.
uint8_t unfixed_identity()
{
    uint32_t s = 0x7649ECA9u;
    for (uint8_t i = 0; i < 5; i++)
        s = radio::hand_lfsr(s, i);
    return s % 9;
}

// Expected console output of one start, compared as a whole string, so spaces and line ends count.
// bind is the request itself and picks the last line; binds says whether the start really binds,
// which also happens without a request for some fixed ids. With id 100 and no request, the text
// has counter = 5 but still ends in cmd 0 PROTOCMD_INIT.
std::string start_lines(uint32_t fixed_id, int bind, int identity, bool binds)
{
    const Identity &id = identities[identity];
    char buf[512];
    std::string s;
    snprintf(buf, sizeof(buf), "=>H377 : initialize, bind=0x%02x, Model.fixed_id=0x%02x \n", bind, fixed_id);
    s += buf;
    snprintf(buf, sizeof(buf), "=>H377 : select_ch_id = %d \n", identity);
    s += buf;
    const Bytes &a = id.address;
    // Each address byte is printed twice, in hex and then in decimal, hence the doubled arguments.
    snprintf(buf, sizeof(buf),
             "=2=>H377 : Effective id(rf_adr_buf): 0x%02X(%d), 0x%02X(%d), 0x%02X(%d), 0x%02X(%d), 0x%02X(%d)\r\n",
             a[0], a[0], a[1], a[1], a[2], a[2], a[3], a[3], a[4], a[4]);
    s += buf;
    s += "=>H377 : calc_fh_channels\n=>H377 : FH Seq(hopping_frequency): ";
    for (uint8_t h : hops_of(id)) {
        snprintf(buf, sizeof(buf), "%d(0x%02x), ", h, h);
        s += buf;
    }
    s += " \r\n==>bind_buf_arry\n";
    for (uint8_t b : bind_packet(id)) {
        snprintf(buf, sizeof(buf), " 0x%02x(%d), ", b, b);
        s += buf;
    }
    s += "\n<==bind_buf_arry\n=>H377 : h377_init\n=>H377 : Trying to switch banks\n=>H377 : BK2421 detected\n";
    if (binds)
        s += "=>H377 : initialize((bind || ! Model.fixed_id) \n";
    // The counter is the number of bind packets still to send: five when binding, none otherwise.
    s += binds ? "=>H377 : counter = 5\n" : "=>H377 : counter = 0\n";
    s += bind ? "=>H377 : cmd 2 PROTOCMD_BIND\n" : "=>H377 : cmd 0 PROTOCMD_INIT\n";
    return s;
}

class H377 : public NrfProtocolTest {
protected:
    H377() : NrfProtocolTest(PROTOCOL_H377, H377_Cmds, 6) {}
    void start(uint32_t fixed_id, ProtoCmds cmd = PROTOCMD_INIT)
    {
        // Drops whatever was printed earlier, so that the next printed() holds the lines of this
        // start alone.
        printed();
        begin(fixed_id, cmd, 1000);
    }
};

// ------------------------------------------------------------- set-up

TEST_F(H377, StartWritesTheIdentitysAddressChannel80AndBank1Set2)
{
    start(1);
    const Identity &id = identities[1];
    // A register write is 0x20 plus the register number: 0x30 is the transmit address, 0x2A the
    // receive address of pipe 0, 0x31 that pipe's payload width and 0x25 the channel. The list is
    // compared in order, so moving a write in the driver's set-up fails here.
    Traffic expect = {{0x22, 0x01}, {0x21, 0x00}, with_cmd(0x30, id.address), with_cmd(0x2A, id.address),
                      {0x31, 10}, {0x25, 80}};
    Traffic tx = radio::nrf::tx_mode();
    expect.insert(expect.end(), tx.begin(), tx.end());
    // 0x0E in CONFIG powers the chip up as a transmitter with a two-byte CRC. Writing 0x70 to
    // STATUS clears its three interrupt flags.
    expect.insert(expect.end(), {{0x20, 0x0E}, {0x23, 0x03}, {0x26, 0x07}, {0x26, 0x03}, {0x27, 0x70}});
    Traffic bank = radio::nrf::bank_switch(2, radio::nrf::REGS_6_11 | radio::nrf::REG_14);
    expect.insert(expect.end(), bank.begin(), bank.end());
    EXPECT_EQ(bytes_of(radio::take()), expect);
    EXPECT_EQ(printed(), start_lines(1, 0, 1, false));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(H377, BindRequestPrintsItsOwnLines)
{
    start(3, PROTOCMD_BIND);
    EXPECT_EQ(printed(), start_lines(3, 1, 3, true));
    // Only a lower bound is held for the value at the start; the later tests distinguish just zero
    // from non-zero.
    EXPECT_GT(PROTOCOL_Binding(), 7000u);
}

// ------------------------------------------------------------ identities

struct IdCase {
    const char *name;
    uint32_t fixed_id;
    // Row of the identity table expected for this id. For -1 the test works the row out with
    // unfixed_identity().
    int identity;          // -1: the unfixed one
    bool binds;            // without a bind request
};

class H377Ids : public H377, public ::testing::WithParamInterface<IdCase> {};

// Checks one fixed id from its start lines through to the radio traffic. Nothing requests a bind
// here, so any bind packet comes from the id alone.
TEST_P(H377Ids, FixedIdChoosesTheIdentityAndWhetherEveryStartBinds)
{
    const IdCase &c = GetParam();
    int k = c.identity < 0 ? unfixed_identity() : c.identity;
    const Identity &id = identities[k];
    start(c.fixed_id);
    EXPECT_EQ(printed(), start_lines(c.fixed_id, 0, k, c.binds));
    EXPECT_EQ(PROTOCOL_Binding() != 0, c.binds);
    // 20 cycles: the hop list in order on the identity's address, and the
    // bind packet on channel 80 to the bind address while binding.
    Traffic t = run(9 * 20);
    Bytes data_hops;
    std::vector<Bytes> binds, data;
    for (size_t i = 0; i < t.size(); i++) {
        // An identity address write directly followed by a channel write is a hop. The bind
        // packet's channel 80 follows bind_addr instead, so it stays out of the list.
        if (t[i] == with_cmd(0x30, id.address) && i + 1 < t.size() && t[i + 1][0] == 0x25)
            data_hops.push_back(t[i + 1][1]);
        if (t[i][0] == 0xA0) {
            // The two transfers just before a payload name its target. In the first binding cycle
            // they are flush, address, channel, payload, which puts the earliest bind packet at
            // index 3.
            bool to_bind = i >= 3 && t[i - 2] == with_cmd(0x30, bind_addr) && t[i - 1] == Bytes{0x25, 80};
            (to_bind ? binds : data).push_back(Bytes(t[i].begin() + 1, t[i].end()));
        }
    }
    EXPECT_EQ(data_hops, hops_of(id));
    // Data packets are sent in the binding cycles too, so the count is 20 with or without a bind.
    EXPECT_EQ(data.size(), 20u);
    // Five bind packets at one per cycle are over well within the 20 cycles, which is why the
    // binding state must be zero below.
    EXPECT_EQ(binds, std::vector<Bytes>(c.binds ? 5 : 0, bind_packet(id)));
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// Ids 99, 100, 108 and 109 sit on both sides of the edges of the range that binds at every start.
// The row is still the id modulo 9: 104 = 11 * 9 + 5 gives row 5, and 123456 leaves 3.
INSTANTIATE_TEST_SUITE_P(FixedIds, H377Ids, ::testing::Values(
    IdCase{"NoFixedIdBinds", 0, -1, true},
    IdCase{"Id1", 1, 1, false},
    IdCase{"Id5", 5, 5, false},
    IdCase{"Id8", 8, 8, false},
    IdCase{"Id9WrapsToTheFirst", 9, 0, false},
    IdCase{"Id99", 99, 0, false},
    IdCase{"Id100BindsEveryStart", 100, 1, true},
    IdCase{"Id104BindsWithIdentity5", 104, 5, true},
    IdCase{"Id108BindsWithIdentity0", 108, 0, true},
    IdCase{"Id109DoesNotBind", 109, 1, false},
    IdCase{"Id123456", 123456, 3, false}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(H377, EveryIdentityHopsThreeChannelsApart)
{
    // Ids 1 to 9 reach all nine rows, 9 giving row 0. None of them binds, so every channel write
    // in the run is a hop and the lists can be compared directly.
    for (uint32_t k = 1; k <= 9; k++) {
        SCOPED_TRACE(k);
        const Identity &id = identities[k % 9];
        start(k);
        Bytes hops = radio::nrf::channels(run(9 * 20));
        EXPECT_EQ(hops, hops_of(id));
        EXPECT_EQ(hops.back(), id.first_hop + 57);
    }
}

// ------------------------------------------------------------ the cycle

TEST_F(H377, CycleIsNineCallsOf100UsWithOnePacket)
{
    // A start without a bind, so the calls that would carry the bind packet stay silent. d gathers
    // the delay of each call across the nine separate runs.
    start(2);
    std::vector<unsigned> d;
    std::vector<Traffic> calls;
    for (int i = 0; i < 9; i++)
        calls.push_back(run(1, &d));
    EXPECT_EQ(d, std::vector<unsigned>(9, 100));
    const Identity &id = identities[2];
    EXPECT_EQ(calls[0], (Traffic{{0xE1}}));                          // flush
    // Call 6 has no radio traffic but does build the payload, two calls before it is sent. A stick
    // moved after call 6 therefore waits for the next cycle.
    for (int i : {1, 2, 3, 6, 7})
        EXPECT_TRUE(calls[i].empty()) << i;
    EXPECT_EQ(calls[4], (Traffic{{0x26, 0x03}}));                    // power
    EXPECT_EQ(calls[5], (Traffic{with_cmd(0x30, id.address), {0x25, id.first_hop}}));
    ASSERT_EQ(calls[8].size(), 1u);
    EXPECT_EQ(calls[8][0][0], 0xA0);                                 // the payload
    // The command byte and ten bytes of payload.
    EXPECT_EQ(calls[8][0].size(), 11u);
}

TEST_F(H377, BindCycleSendsTheBindPacketOnChannel80First)
{
    // With a bind pending, one cycle carries two packets: the bind packet first, then the data
    // packet on the hop channel. The address and channel are written again in between, because the
    // bind packet changed both.
    start(2, PROTOCMD_BIND);
    Traffic t = run(9);
    const Identity &id = identities[2];
    Traffic expect = {{0xE1}, with_cmd(0x30, bind_addr), {0x25, 80}, with_cmd(0xA0, bind_packet(id)), {0xE1},
                      {0x26, 0x03}, with_cmd(0x30, id.address), {0x25, id.first_hop}};
    // The one extra transfer is the data payload, whose contents are left to the payload tests.
    ASSERT_EQ(t.size(), expect.size() + 1);
    EXPECT_EQ(Traffic(t.begin(), t.end() - 1), expect);
    // the fifth bind packet ends the bind
    run(9 * 3);
    // Four full cycles have run and four bind packets are out, so the bind is still on. The fifth
    // goes out within the next three calls, before that cycle's data packet.
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    run(3);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(H377, PowerChangeIsWrittenInTheNextCycle)
{
    start(2);
    // The first cycle after a start writes the power once anyway. Running it beforehand leaves
    // only the write caused by the change.
    run(9);
    Model.tx_power = TXPOWER_150mW;
    EXPECT_EQ(radio::nrf::reg_writes(run(9), 0x06), (Bytes{0x07}));
}

// -------------------------------------------------------------- payload

struct PayloadCase {
    const char *name;
    uint8_t num_channels;
    // Values of channels 1 to 7, one more than the protocol sends, so that a case can show the
    // seventh being ignored.
    int32_t ch[7];
    Bytes payload;
};

class H377Payload : public H377, public ::testing::WithParamInterface<PayloadCase> {};

// The channel count is set before the start and the values after it. One whole cycle covers the
// build and the send, so exactly one payload results.
TEST_P(H377Payload, ChannelsBecomeTenBitValuesInTenBytes)
{
    const PayloadCase &c = GetParam();
    Model.num_channels = c.num_channels;
    start(2);
    for (int i = 0; i < 7; i++)
        Channels[i] = c.ch[i];
    std::vector<Bytes> p = payloads(run(9));
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], c.payload);
}

// The top bits of value i sit at bit 2 * (i % 4) of byte 8 or 9. In BeyondTheRangeIsCut, 15000
// gives 1175, cut to 1000 = 0x3E8, and -15000 gives -175, cut to 0. The top bits of values 0 to 3
// are then 3, 0, 1, 1, which makes byte 8 0x53. Division drops the fraction: 3333 * 450 / 10000 is
// 149, not 150.
INSTANTIATE_TEST_SUITE_P(Packets, H377Payload, ::testing::Values(
    // v = value * 450 / 10000 + 500 (throttle 1000 - v), 0 .. 1000; 500 = 0x1F4;
    // bytes 8 and 9 hold bits 9-8 of values 0-3 and 4-7, two bits each
    PayloadCase{"Centred", 6, {0, 0, 0, 0, 0, 0, 0},
                {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55}},
    PayloadCase{"ThrottleHighIs50", 6, {0, 0, 10000, 0, 0, 0, 0},
                {0xF4, 0xF4, 0x32, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x45, 0x55}},
    PayloadCase{"ThrottleLowIs950", 6, {0, 0, -10000, 0, 0, 0, 0},
                {0xF4, 0xF4, 0xB6, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x75, 0x55}},
    PayloadCase{"BeyondTheRangeIsCut", 6, {15000, -15000, 0, 0, 0, 0, 0},
                {0xE8, 0x00, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x53, 0x55}},
    // elevator -5000: 275 = 0x113; rudder 3333: 649 = 0x289; channel 5 +100 %: 950
    PayloadCase{"Sticks", 6, {0, -5000, 0, 3333, 10000, -10000, 0},
                {0xF4, 0x13, 0xF4, 0x89, 0xB6, 0x32, 0xF4, 0xF4, 0x95, 0x53}},
    // channel 7 is not sent (six channels at most) and is no switch
    PayloadCase{"Channel7IsNotSent", 12, {0, 0, 0, 0, 0, 0, 10000},
                {0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0x55, 0x55}},
    PayloadCase{"FourChannelsLeaveTheRestCentred", 4, {10000, 10000, 10000, 10000, 10000, 10000, 10000},
                {0xB6, 0xB6, 0x32, 0xB6, 0xF4, 0xF4, 0xF4, 0xF4, 0xCF, 0x55}}),
    [](const ::testing::TestParamInfo<PayloadCase> &i) { return std::string(i.param.name); });

TEST_F(H377, EachPayloadBuildPrintsTheValuesAndBytesWhole)
{
    start(2);
    Channels[0] = 10000;       // 950 = 0x3B6
    // Six calls bring the cycle to just before the build, and the printed() after them throws away
    // the start lines.
    run(6);
    printed();
    run(1);                    // the build
    std::string expect;
    const int v[8] = {950, 500, 500, 500, 500, 500, 500, 500};
    // Low bytes only, so 950 shows as 182. Its top bits, 3, appear in payload[8].
    const int b[8] = {0xB6, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4, 0xF4};
    char buf[80];
    for (int i = 0; i < 8; i++) {
        snprintf(buf, sizeof(buf), "=>H377 : ch[%d]=%d,  payload[%d]=%d\n", i, v[i], i, b[i]);
        expect += buf;
    }
    expect += "=>H377 : payload[8]=87\n=>H377 : payload[9]=85\n";    // 0x57, 0x55
    EXPECT_EQ(printed(), expect);
}

// ------------------------------------------------------------- commands

TEST_F(H377, CommandsAnswerAndPrintTheirTraceLines)
{
    printed();
    EXPECT_EQ(H377_Cmds(PROTOCMD_CHECK_AUTOBIND), 0u);
    EXPECT_EQ(H377_Cmds(PROTOCMD_NUMCHAN), 6u);
    EXPECT_EQ(H377_Cmds(PROTOCMD_DEFAULT_NUMCHAN), 6u);
    // The current id is answered straight from the model, with no start needed.
    Model.fixed_id = 4242;
    EXPECT_EQ(H377_Cmds(PROTOCMD_CURRENT_ID), 4242u);
    EXPECT_EQ(printed(), "=>H377 : cmd 3 PROTOCMD_CHECK_AUTOBIND\n=>H377 : cmd 4 PROTOCMD_NUMCHAN\n"
                         "=>H377 : cmd 5 PROTOCMD_DEFAULT_NUMCHAN\n=>H377 : cmd 6 PROTOCMD_CURRENT_ID\n");
    // The output was already collected above, so for these two commands only the answers are
    // checked.
    EXPECT_EQ((intptr_t)H377_Cmds(PROTOCMD_TELEMETRYSTATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(H377_Cmds(PROTOCMD_GETOPTIONS), 0u);
}

TEST_F(H377, StopAndResetStopTheTimerAndResetTheChip)
{
    start(2);
    // Clears the set-up traffic, so that what is compared below comes from the stop alone.
    radio::take();
    EXPECT_EQ((intptr_t)H377_Cmds(PROTOCMD_DEINIT), 1);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(bytes_of(radio::take()), radio::nrf::reset_traffic());
    EXPECT_EQ((intptr_t)H377_Cmds(PROTOCMD_RESET), 1);
}

// ------------------------------------------------------ headless handset

TEST(H377Handset, ModelHopsAndSendsItsChannels)
{
    // Fixed id 4 selects row 4 and does not bind, so the trace holds hops and data packets only.
    // The two channels commands print the values before and after the key presses, to be set
    // against the packets sent at those times.
    const std::string model =
        "name=H377 heli\n[radio]\nprotocol=H377\nnum_channels=6\nfixed_id=4\ntx_power=10mW\n\n"
        "[channel1]\n[mixer]\nsrc=AIL\ndest=Ch1\n\n[channel2]\n[mixer]\nsrc=ELE\ndest=Ch2\n\n"
        "[channel3]\n[mixer]\nsrc=THR\ndest=Ch3\n\n[channel4]\n[mixer]\nsrc=RUD\ndest=Ch4\n\n"
        "[safety]\nAIL=zero\n";
    HeadlessRun r = RunModelHeadless(model, "trace-spi trace.txt\nwait 1000\nchannels\nkey q 3\n"
                                            "wait 100\nchannels\nwait 20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u);
    std::vector<int32_t> before = ParseChannels(lines[0]), after = ParseChannels(lines[1]);
    // The key presses must really move the throttle, or the two packet checks at the end could
    // pass on an unchanged value.
    ASSERT_NE(before[2], after[2]);
    EXPECT_NE(r.out.find("=>H377 : select_ch_id = 4 \n"), std::string::npos);

    int stray = 0;
    std::vector<radio::TraceLine> trace = radio::run_trace(r, "NRF24l01", &stray);
    EXPECT_EQ(stray, 0);
    const Identity &id = identities[4];
    std::vector<unsigned> times;
    std::vector<Bytes> packets;
    Bytes hops;
    bool setup = false;
    for (size_t i = 0; i < trace.size(); i++) {
        const Bytes &b = trace[i].bytes;
        // Traffic before the identity's receive address is written belongs to the chip's earlier
        // handling and is skipped.
        setup = setup || b == with_cmd(0x2A, id.address);
        if (!setup)
            continue;
        if (b[0] == 0xA0) {
            packets.push_back(Bytes(b.begin() + 1, b.end()));
            times.push_back(trace[i].ms);
        }
        if (b[0] == 0x25 && b.size() == 2)
            hops.push_back(b[1]);
    }
    ASSERT_GT(packets.size(), 800u);
    // nine calls of 100 us per packet, at most eight calls per 1 ms tick
    EXPECT_NEAR((packets.size() - 1) / (double)(times.back() - times.front()), 8.0 / 9.0, 0.02);
    const Bytes all = hops_of(id);
    // hops[0] is the channel 80 write of the set-up, so the hop list starts at index 1 and repeats
    // every 20 entries.
    for (size_t k = 1; k < hops.size(); k++)
        EXPECT_EQ(hops[k], all[(k - 1) % 20]) << k;
    // Undoes the packing for value 2: the low byte is p[2] and the top two bits are bits 4 and 5
    // of byte 8. For 950 these are 0xB6 and 3, and 0xB6 + 768 = 950.
    auto throttle = [](const Bytes &p) { return p[2] | (p[8] >> 4 & 3) << 8; };
    size_t mid = 0;
    // Finds the first packet at or after 1000 ms, when the script's first wait ends. The packet
    // before it still carries the old throttle, and the last packet of the run the new one.
    while (mid < times.size() && times[mid] < 1000)
        mid++;
    ASSERT_LT(mid, times.size());
    EXPECT_EQ(throttle(packets[mid - 1]), 1000 - (before[2] * 450 / 10000 + 500));
    EXPECT_EQ(throttle(packets.back()), 1000 - (after[2] * 450 / 10000 + 500));
}

}  // namespace
