// The SPI bus to the RF modules: every transfer echoes its byte (or what a
// responder answers) and can be traced; module resets succeed unless
// scripted; module enable pins are parsed from names.
#include "target/common/emu/spi.h"

#include <ctype.h>
#include <string.h>

#include "config/tx_record.h"
#include "target/common/filesystems/tfp_printf.h"

SPI_TraceSink_t SPI_TraceSink;
SPI_Responder_t SPI_Responder;
SPI_ResetResponder_t SPI_ResetResponder;
SPI_SwitchResponder_t SPI_SwitchResponder;
static volatile int selected_module = SPI_NO_MODULE;
static uint16_t position;       // bytes exchanged since the select
static uint8_t first_byte;

void SPI_TraceSelect(int module)
{
    selected_module = module;
    position = 0;
    if (SPI_TraceSink)
        SPI_TraceSink(SPI_TRACE_SELECT, module, 0);
}

void SPI_TraceRelease(int module)
{
    selected_module = SPI_NO_MODULE;
    position = 0;
    if (SPI_TraceSink)
        SPI_TraceSink(SPI_TRACE_RELEASE, module, 0);
}

void SPI_ProtoInit(void) {}

uint8_t SPI_DefaultAnswer(const struct SPI_Exchange *x)
{
    return x->three_wire ? 0 : x->sent;
}

// Outside a chip select every byte is a transaction of its own. Positions are
// counted only while a responder is set (install it between transactions),
// so the plain bus stays as cheap as an echo.
static uint8_t exchange(SPI_Responder_t responder, uint8_t sent, uint8_t three_wire)
{
    int module = selected_module;
    if (position == 0)
        first_byte = sent;
    struct SPI_Exchange x = {module, position, first_byte, sent, three_wire};
    if (module != SPI_NO_MODULE)
        position++;
    return responder(&x);
}

__attribute__((noinline)) static uint8_t hooked_xfer(uint8_t byte)
{
    if (SPI_TraceSink)
        SPI_TraceSink(SPI_TRACE_BYTE, selected_module, byte);
    SPI_Responder_t responder = SPI_Responder;
    return responder ? exchange(responder, byte, 0) : byte;
}

uint8_t PROTOSPI_xfer(uint8_t byte)
{
    if (!((uintptr_t)SPI_TraceSink | (uintptr_t)SPI_Responder))
        return byte;   // neither traced nor answered: the plain echo, kept cheap
    return hooked_xfer(byte);
}

uint8_t PROTOSPI_read3wire(void)
{
    SPI_Responder_t responder = SPI_Responder;
    return responder ? exchange(responder, 0, 1) : 0;
}

int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low)
{
    return SPI_SwitchResponder ? SPI_SwitchResponder(csn_high, csn_low) : 1;
}

static int module_reset(int module)
{
    return SPI_ResetResponder ? SPI_ResetResponder(module) : 1;
}

int SPI_ProtoGetPinConfig(int module, int state)
{
    (void)module;
    (void)state;
    return 0;
}

void SPI_AVRProgramInit(void) {}
int CYRF_Reset(void) { return module_reset(CYRF6936); }
int A7105_Reset(void) { return module_reset(A7105); }
int CC2500_Reset(void) { return module_reset(CC2500); }

// ------------------------------------------------------------ module pins
#define CYRF_ENABLE_PIN 12   // port B

void MCU_InitModules(void)
{
    // 0xAAAAAAAA + 0x11111111 gives 0xBBBBBBBB, and the pin below becomes 1 << 12 = 0x1000.
    Transmitter.module_enable[CYRF6936].port = MCU_PORT_A + 0x11111111u;   // port B
    Transmitter.module_enable[CYRF6936].pin = 1u << CYRF_ENABLE_PIN;
    Transmitter.module_poweramp = 1u << CYRF6936;
}

static const char *const enable_names[] = {
    "Set CYRF6936 Enable: %s ", "Set A7105 Enable: %s ", "Set CC2500 Enable: %s ",
    "Set NRF24L01 Enable: %s ",
};

// Reads all of s as a number in base; -1 for empty text, a sign, another
// character or a value beyond 0xFFFF.
static long parse_unsigned(const char *s, int base)
{
    long v = 0;
    if (!*s)
        return -1;
    for (; *s; s++) {
        int d;
        if (isdigit((unsigned char)*s))
            d = *s - '0';
        else if (base == 16 && isxdigit((unsigned char)*s))
            d = tolower((unsigned char)*s) - 'a' + 10;
        else
            return -1;
        v = v * base + d;
        // Checking after each digit keeps v from overflowing: at most 0xFFFF is carried into a
        // step, so base 16 reaches no more than 0xFFFFF before it is refused.
        if (v > 0xFFFF)
            return -1;
    }
    return v;
}

int MCU_SetPin(struct mcu_pin *port, const char *name)
{
    char letter = (char)toupper((unsigned char)name[0]);
    int is_switch = 0;
    if ((letter >= 'A' && letter <= 'E') || letter == 'G') {
        // C gives (2 + 0xA) * 0x11111111 = 0xCCCCCCCC; G does not follow this pattern and has its
        // own code.
        port->port = letter == 'G' ? MCU_PORT_G : (uint32_t)(letter - 'A' + 0xA) * 0x11111111u;
    } else if (letter == 'F' || letter == 'S') {
        port->port = MCU_PORT_SWITCH;
        is_switch = 1;
    } else if (strcasecmp(name, "None") == 0) {
        port->port = 0;
        port->pin = 0;
        return 1;
    } else {
        return 0;
    }
    // A switch takes hexadecimal digits stored as they are, so S1F gives 0x1F; other ports take a
    // decimal bit number, so B12 gives 1 << 12 = 0x1000.
    if (is_switch) {
        long v = parse_unsigned(name + 1, 16);
        if (v < 0)
            return 0;
        port->pin = (uint16_t)v;
    } else {
        long n = parse_unsigned(name + 1, 10);
        if (n < 0 || n > 15)
            return 0;
        port->pin = (uint16_t)(1u << n);
    }
    for (int idx = 0; idx < MULTIMOD; idx++) {
        if (port == &Transmitter.module_enable[idx]) {
            tfp_printf(enable_names[idx], name);
            tfp_printf("port: %08x pin: %04x\n", (unsigned)port->port, (unsigned)port->pin);
            return 1;
        }
    }
    return 0;
}
