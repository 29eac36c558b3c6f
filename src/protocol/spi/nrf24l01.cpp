// nRF24L01 driver: register and payload transactions, modes, bit rate and
// power through the RF_SETUP shadow, the BK2421 bank switch, and the XN297
// frame format built in software. The XN297 state (address, whitening, CRC,
// packet id) belongs to the one active protocol.
#include "protocol/spi/nrf24l01.h"
#include <string.h>
#include "target/common/emu/spi.h"
#include "target/common/emu/power.h"
#include "target/common/filesystems/tfp_printf.h"

static uint8_t rf_setup;

static void cs_lo() { PROTO_CS_LO(NRF24L01); }
static void cs_hi() { PROTO_CS_HI(NRF24L01); }

void NRF24L01_Initialize()
{
    rf_setup = 0x0F;
    XN297_SetScrambledMode(1);
}

uint8_t NRF24L01_WriteReg(uint8_t reg, uint8_t data)
{
    cs_lo();
    uint8_t status = PROTOSPI_xfer(NRF24L01_W_REGISTER | (reg & NRF24L01_REGISTER_MASK));
    PROTOSPI_xfer(data);
    cs_hi();
    return status;
}

static uint8_t write_burst(uint8_t command, const uint8_t *data, uint8_t length)
{
    cs_lo();
    uint8_t status = PROTOSPI_xfer(command);
    for (uint8_t i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    cs_hi();
    return status;
}

static uint8_t read_burst(uint8_t command, uint8_t *data, uint8_t length)
{
    cs_lo();
    uint8_t status = PROTOSPI_xfer(command);
    for (uint8_t i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(NRF24L01_NOP);
    cs_hi();
    return status;
}

static uint8_t fifo_len(uint8_t length)
{
    return length > NRF24L01_MAX_PAYLOAD ? NRF24L01_MAX_PAYLOAD : length;
}

uint8_t NRF24L01_WriteRegisterMulti(uint8_t reg, const uint8_t *data, uint8_t length)
{
    return write_burst(NRF24L01_W_REGISTER | (reg & NRF24L01_REGISTER_MASK), data, length);
}

uint8_t NRF24L01_ReadReg(uint8_t reg)
{
    cs_lo();
    PROTOSPI_xfer(NRF24L01_R_REGISTER | (reg & NRF24L01_REGISTER_MASK));
    uint8_t data = PROTOSPI_xfer(NRF24L01_NOP);
    cs_hi();
    return data;
}

uint8_t NRF24L01_ReadRegisterMulti(uint8_t reg, uint8_t *data, uint8_t length)
{
    return read_burst(NRF24L01_R_REGISTER | (reg & NRF24L01_REGISTER_MASK), data, length);
}

uint8_t NRF24L01_WritePayload(const uint8_t *data, uint8_t length)
{
    return write_burst(NRF24L01_W_TX_PAYLOAD, data, fifo_len(length));
}

uint8_t NRF24L01_ReadPayload(uint8_t *data, uint8_t length)
{
    return read_burst(NRF24L01_R_RX_PAYLOAD, data, fifo_len(length));
}

uint8_t NRF24L01_Strobe(uint8_t command)
{
    cs_lo();
    uint8_t status = PROTOSPI_xfer(command);
    cs_hi();
    return status;
}

void NRF24L01_FlushTx() { NRF24L01_Strobe(NRF24L01_FLUSH_TX); }
void NRF24L01_FlushRx() { NRF24L01_Strobe(NRF24L01_FLUSH_RX); }
uint8_t NRF24L01_GetStatus() { return NRF24L01_Strobe(NRF24L01_NOP); }

uint8_t NRF24L01_GetDynamicPayloadSize()
{
    cs_lo();
    PROTOSPI_xfer(NRF24L01_R_RX_PL_WID);
    uint8_t width = PROTOSPI_xfer(NRF24L01_NOP);
    cs_hi();
    return width;
}

uint8_t NRF24L01_Activate(uint8_t code)
{
    cs_lo();
    uint8_t status = PROTOSPI_xfer(NRF24L01_ACTIVATE);
    PROTOSPI_xfer(code);
    cs_hi();
    return status;
}

// RF_SETUP bits 5 (250 kbps) and 3 (2 Mbps): 1 Mbps has neither.
void NRF24L01_SetBitrate(uint8_t bitrate)
{
    rf_setup = (rf_setup & 0xD7) | ((bitrate & 0x02) << 4) | ((bitrate & 0x01) << 3);
    NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

// The chip has four output levels (-18, -12, -6 and 0 dBm); the eight model
// steps share them.
void NRF24L01_SetPower(uint8_t power)
{
    static const uint8_t rf_pwr[8] = { 0, 0, 0, 1, 1, 2, 3, 3 };
    uint8_t field = rf_pwr[power < 8 ? power : 7];
    rf_setup = (rf_setup & 0xF9) | (uint8_t)(field << 1);
    NRF24L01_WriteReg(NRF24L01_06_RF_SETUP, rf_setup);
}

// The chip-enable line is reached through the module switch.
static void chip_enable_low() { PROTOCOL_SetSwitch(NRF24L01); }

static void chip_enable_high()
{
    unsigned e = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, ENABLED_PIN);
    unsigned c = (unsigned)SPI_ProtoGetPinConfig(NRF24L01, CSN_PIN);
    SPI_ConfigSwitch(e | 0x0F, e | (c ^ 0x0F));
}

#define CONFIG_TX (NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO | NRF24L01_CONFIG_PWR_UP)

void NRF24L01_SetTxRxMode(enum TXRX_State mode)
{
    switch (mode) {
    case TX_EN:
        chip_enable_low();
        NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, CONFIG_TX);
        _usleep(130);                       // the chip settles before it may send
        chip_enable_high();
        break;
    case RX_EN:
        chip_enable_low();
        for (int i = 0; i < 2; i++) {
            NRF24L01_WriteReg(NRF24L01_07_STATUS, NRF24L01_STATUS_IRQS);
            NRF24L01_WriteReg(NRF24L01_00_CONFIG, CONFIG_TX | NRF24L01_CONFIG_PRIM_RX);
        }
        _usleep(130);
        chip_enable_high();
        break;
    default:
        NRF24L01_WriteReg(NRF24L01_00_CONFIG, NRF24L01_CONFIG_EN_CRC);   // powered down
        chip_enable_low();
        break;
    }
}

int NRF24L01_Reset()
{
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_GetStatus();
    NRF24L01_ReadReg(NRF24L01_07_STATUS);
    NRF24L01_SetTxRxMode(TXRX_OFF);
    return 1;
}

// ------------------------------------------------------------------ BK2421

#define BK2421_SET_MASK 0x00FF

struct Bank1Set {
    uint8_t reg3[4], reg4[4], reg5[4];
    uint8_t reg4_high[4];                   // the first of the two closing writes
};

static const Bank1Set bank1_sets[4] = {
    { {0x99, 0x00, 0x39, 0x21}, {0xD9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {0xDF, 0x96, 0x82, 0x1B} },
    { {0xF9, 0x00, 0x39, 0x21}, {0xC1, 0x96, 0x9A, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {0xC7, 0x96, 0x9A, 0x1B} },
    { {0x99, 0x00, 0x39, 0x21}, {0xF9, 0x96, 0x82, 0x1B}, {0x24, 0x06, 0x7F, 0xA6}, {0xFF, 0x96, 0x82, 0x1B} },
    { {0x99, 0x00, 0x39, 0x41}, {0xD9, 0x96, 0x8A, 0xDB}, {0x24, 0x06, 0x0F, 0xB6}, {0xDF, 0x96, 0x8A, 0xDB} },
};

static const uint8_t bank1_reg0[4] = {0x40, 0x4B, 0x01, 0xE2};
static const uint8_t bank1_reg1[4] = {0xC0, 0x4B, 0x00, 0x00};
static const uint8_t bank1_reg2[4] = {0xD0, 0xFC, 0x8C, 0x02};
static const uint8_t bank1_reg12[4] = {0x00, 0x12, 0x73, 0x00};
static const uint8_t bank1_reg13[4] = {0x46, 0xB4, 0x80, 0x00};
static const uint8_t bank1_reg14[11] = {0x41, 0x10, 0x04, 0x82, 0x20, 0x08, 0x08, 0xF2, 0x7D, 0xEF, 0xFF};
static const uint8_t bank1_zero[4] = {0, 0, 0, 0};

static void write_bank1(uint16_t bank1)
{
    uint8_t n = bank1 & BK2421_SET_MASK;
    const Bank1Set &s = bank1_sets[n >= 1 && n <= 4 ? n - 1 : 0];
    NRF24L01_WriteRegisterMulti(0x00, bank1_reg0, 4);
    NRF24L01_WriteRegisterMulti(0x01, bank1_reg1, 4);
    NRF24L01_WriteRegisterMulti(0x02, bank1_reg2, 4);
    NRF24L01_WriteRegisterMulti(0x03, s.reg3, 4);
    NRF24L01_WriteRegisterMulti(0x04, s.reg4, 4);
    NRF24L01_WriteRegisterMulti(0x05, s.reg5, 4);
    for (uint8_t r = 6; r <= 11; r++) {
        if ((bank1 & BK2421_REGS_6_11) || (r == 8 && (bank1 & BK2421_REG_8)))
            NRF24L01_WriteRegisterMulti(r, bank1_zero, 4);
    }
    NRF24L01_WriteRegisterMulti(0x0C, bank1_reg12, 4);
    NRF24L01_WriteRegisterMulti(0x0D, bank1_reg13, 4);
    if (bank1 & BK2421_REG_14)
        NRF24L01_WriteRegisterMulti(0x0E, bank1_reg14, sizeof(bank1_reg14));
    NRF24L01_WriteRegisterMulti(0x04, s.reg4_high, 4);
    NRF24L01_WriteRegisterMulti(0x04, s.reg4, 4);
}

static void report_line(const char *tag, const char *text)
{
    tfp_printf("%s%s\n", tag ? tag : "", text);
}

int NRF24L01_DetectBK2421(uint16_t bank1, uint8_t report, const char *tag)
{
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    if (report != BK2421_QUIET)
        report_line(tag, "Trying to switch banks");
    int bk2421 = (NRF24L01_ReadReg(NRF24L01_07_STATUS) & NRF24L01_STATUS_BANK1) != 0;
    if (bk2421) {
        if (report != BK2421_QUIET)
            report_line(tag, "BK2421 detected");
        write_bank1(bank1);
    } else if (report == BK2421_REPORT_BOTH) {
        report_line(tag, "nRF24L01 detected");
    }
    NRF24L01_Activate(NRF24L01_ACTIVATE_BANK);
    return bk2421;
}

// --------------------------------------------------------- XN297 emulation

// The XN297's whitening sequence, applied from the first address byte on.
static const uint8_t xn297_scramble[35] = {
    0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
    0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
    0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F,
};

// XORed into the CRC, by address length - 3 + payload length.
static const uint16_t xn297_crc_xorout_scrambled[28] = {
    0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E, 0x18E6, 0x6B24, 0xE7AB,
    0x3828, 0x814B, 0xD461, 0xF494, 0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920,
    0x8B5F, 0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988,
};

static const uint16_t xn297_crc_xorout[28] = {
    0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2, 0xE0EB, 0x0821, 0xBE07,
    0x5F1A, 0xAF15, 0x4F0A, 0xAD24, 0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36,
    0x129D, 0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E,
};

#define XN297_ADDR_MIN 3
#define XN297_CRC_INIT 0xB5D2
#define XN297_PREAMBLE 0x55                  // leads frames with a 3-byte address

static uint8_t xn297_scramble_enabled;
static uint8_t xn297_addr_len = NRF24L01_ADDR_LEN;
static uint8_t xn297_tx_addr[NRF24L01_ADDR_LEN];
static uint8_t xn297_rx_addr[NRF24L01_ADDR_LEN];
static uint8_t xn297_crc;
static uint8_t pid;

// Bit order and CRC tables, built by the compiler: the frame of every packet
// passes through both, so neither is computed bit by bit at run time.
struct ByteTable { uint8_t v[256]; };
struct WordTable { uint16_t v[256]; };

static constexpr ByteTable make_reverse_table()
{
    ByteTable t = {};
    for (int b = 0; b < 256; b++) {
        uint8_t r = 0;
        for (int i = 0; i < 8; i++)
            r |= (uint8_t)(((b >> i) & 1) << (7 - i));
        t.v[b] = r;
    }
    return t;
}

// CRC-16/CCITT (polynomial 0x1021), most significant bit first.
static constexpr uint16_t crc16_bits(uint16_t crc, uint8_t bits)
{
    for (uint8_t i = 0; i < bits; i++)
        crc = (crc & 0x8000) ? (uint16_t)((crc << 1) ^ 0x1021) : (uint16_t)(crc << 1);
    return crc;
}

static constexpr WordTable make_crc_table()
{
    WordTable t = {};
    for (int b = 0; b < 256; b++)
        t.v[b] = crc16_bits((uint16_t)(b << 8), 8);
    return t;
}

static constexpr ByteTable reversed = make_reverse_table();
static constexpr WordTable crc_table = make_crc_table();

static uint8_t bit_reverse(uint8_t b) { return reversed.v[b]; }

// The CRC over the top `bits` bits of byte (a whole byte through the table).
static uint16_t crc16_update(uint16_t crc, uint8_t byte, uint8_t bits)
{
    if (bits == 8)
        return (uint16_t)(crc << 8) ^ crc_table.v[(crc >> 8) ^ byte];
    return crc16_bits(crc ^ (uint16_t)(byte << 8), bits);
}

uint16_t NRF24L01_Crc16Update(uint16_t crc, uint8_t byte, uint8_t bits)
{
    return crc16_update(crc, byte, bits);
}

static const uint8_t no_scramble[sizeof(xn297_scramble)] = {0};
static const uint8_t *whitening_bytes = xn297_scramble;    // or no_scramble

static uint8_t whitening(uint8_t index) { return whitening_bytes[index]; }

static uint8_t clamp_addr_len(uint8_t len)
{
    return len < XN297_ADDR_MIN ? XN297_ADDR_MIN : len > NRF24L01_ADDR_LEN ? NRF24L01_ADDR_LEN : len;
}

static void remember(uint8_t *dst, const uint8_t *addr, uint8_t len)
{
    memset(dst, 0, NRF24L01_ADDR_LEN);
    memcpy(dst, addr, len);
}

void XN297_SetTXAddr(const uint8_t *addr, uint8_t len)
{
    // The XN297 preamble and sync word, sent as the chip's own address.
    static const uint8_t sync[NRF24L01_ADDR_LEN + 1] = {0x55, 0x0F, 0x71, 0x0C, 0x00, 0x00};
    len = clamp_addr_len(len);
    xn297_addr_len = len;
    remember(xn297_tx_addr, addr, len);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, len - 2);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, len == XN297_ADDR_MIN ? sync + 1 : sync,
                                NRF24L01_ADDR_LEN);
}

void XN297_SetRXAddr(const uint8_t *addr, uint8_t len)
{
    len = clamp_addr_len(len);
    remember(xn297_rx_addr, addr, len);
    uint8_t buf[NRF24L01_ADDR_LEN] = {0};
    for (uint8_t i = 0; i < xn297_addr_len; i++)
        buf[i] = xn297_rx_addr[i] ^ whitening(xn297_addr_len - 1 - i);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, len - 2);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, buf, NRF24L01_ADDR_LEN);
}

void XN297_Configure(uint8_t flags)
{
    xn297_crc = (flags & NRF24L01_CONFIG_EN_CRC) != 0;
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, flags & ~(NRF24L01_CONFIG_EN_CRC | NRF24L01_CONFIG_CRCO));
}

void XN297_SetScrambledMode(uint8_t mode)
{
    xn297_scramble_enabled = mode ? 1 : 0;
    whitening_bytes = xn297_scramble_enabled ? xn297_scramble : no_scramble;
}

// The optional preamble and the address, last byte first; returns the length.
static uint8_t frame_head(uint8_t *frame)
{
    uint8_t n = 0;
    if (xn297_addr_len == XN297_ADDR_MIN)
        frame[n++] = XN297_PREAMBLE;
    for (uint8_t i = 0; i < xn297_addr_len; i++)
        frame[n++] = xn297_tx_addr[xn297_addr_len - 1 - i] ^ whitening(i);
    return n;
}

static uint8_t head_len() { return xn297_addr_len + (xn297_addr_len == XN297_ADDR_MIN); }

static uint16_t crc_over(const uint8_t *frame, uint8_t from, uint8_t to)
{
    uint16_t crc = XN297_CRC_INIT;
    for (uint8_t i = from; i < to; i++)
        crc = crc16_update(crc, frame[i], 8);
    return crc;
}

uint8_t XN297_WritePayload(const uint8_t *msg, uint8_t len)
{
    uint8_t frame[NRF24L01_MAX_PAYLOAD];
    uint8_t room = NRF24L01_MAX_PAYLOAD - XN297_CRC_LEN - head_len();
    if (len > room)
        len = room;
    uint8_t n = frame_head(frame);
    uint8_t first = n - xn297_addr_len;     // the preamble is not in the CRC
    for (uint8_t j = 0; j < len; j++)
        frame[n++] = bit_reverse(msg[j]) ^ whitening(xn297_addr_len + j);
    if (xn297_crc) {
        uint16_t crc = crc_over(frame, first, n);
        uint8_t offset = xn297_addr_len - XN297_ADDR_MIN + len;
        crc ^= xn297_scramble_enabled ? xn297_crc_xorout_scrambled[offset] : xn297_crc_xorout[offset];
        frame[n++] = crc >> 8;
        frame[n++] = crc & 0xFF;
    }
    return NRF24L01_WritePayload(frame, n);
}

// After the address the frame is a bit stream: the 9-bit packet control
// field (length, packet id, no-acknowledge flag), the payload, then the CRC,
// so the payload bytes straddle frame bytes two bits late.
uint8_t XN297_WriteEnhancedPayload(const uint8_t *msg, uint8_t len, uint8_t noack, uint16_t crc_xorout)
{
    uint8_t frame[NRF24L01_MAX_PAYLOAD];
    uint8_t room = NRF24L01_MAX_PAYLOAD - 4 - head_len();   // control, last bits and CRC
    if (len > room)
        len = room;
    uint8_t n = frame_head(frame);
    uint8_t first = n - xn297_addr_len;
    uint8_t w = xn297_addr_len;             // next whitening byte
    frame[n++] = (uint8_t)(len << 1 | pid >> 1) ^ whitening(w++);
    uint8_t carry = (uint8_t)((pid & 1) << 7 | (noack ? 1 : 0) << 6);
    for (uint8_t k = 0; k < len; k++) {
        uint8_t r = bit_reverse(msg[k]);
        frame[n++] = (carry | r >> 2) ^ whitening(w++);
        carry = (uint8_t)(r << 6);
    }
    uint8_t last = carry ^ (whitening(w) & 0xC0);
    uint16_t crc = crc_over(frame, first, n);
    crc = crc16_update(crc, last & 0xC0, 2) ^ crc_xorout;
    frame[n++] = last | (uint8_t)(crc >> 10);
    frame[n++] = (crc >> 2) & 0xFF;
    frame[n++] = (uint8_t)(crc << 6);
    pid = (pid + 1) & 3;
    return NRF24L01_WritePayload(frame, n);
}

uint8_t XN297_ReadPayload(uint8_t *msg, uint8_t len)
{
    uint8_t room = sizeof(xn297_scramble) - xn297_addr_len;
    if (room > NRF24L01_MAX_PAYLOAD)
        room = NRF24L01_MAX_PAYLOAD;
    if (len > room)
        len = room;
    // decoded as the bytes arrive: the listening slots of a telemetry
    // protocol read a payload several times per packet
    const uint8_t *w = whitening_bytes + xn297_addr_len;
    cs_lo();
    uint8_t status = PROTOSPI_xfer(NRF24L01_R_RX_PAYLOAD);
    for (uint8_t j = 0; j < len; j++)
        msg[j] = bit_reverse(PROTOSPI_xfer(NRF24L01_NOP) ^ w[j]);
    cs_hi();
    return status;
}

uint8_t XN297_ReadEnhancedPayload(uint8_t *msg, uint8_t len)
{
    uint8_t r[NRF24L01_MAX_PAYLOAD];
    // len + 2 frame bytes, each unwhitened with its own sequence byte
    uint8_t room = sizeof(xn297_scramble) - xn297_addr_len - 2;
    if (room > NRF24L01_MAX_PAYLOAD - 2)
        room = NRF24L01_MAX_PAYLOAD - 2;
    if (len > room)
        len = room;
    NRF24L01_ReadPayload(r, len + 2);
    for (uint8_t i = 0; i < len + 2; i++)
        r[i] ^= whitening(xn297_addr_len + i);
    for (uint8_t j = 0; j < len; j++)
        msg[j] = bit_reverse((uint8_t)(r[j + 1] << 2 | r[j + 2] >> 6));
    return r[0] >> 1;
}
