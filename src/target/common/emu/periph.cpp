// USB, HID, UART, serial flash and PPM replacements.
#include "target/common/emu/periph.h"

#include "target/common/filesystems/tfp_printf.h"

// Lets callers of the USB, UART, flash and pulse hardware run without it: apart from PPM_Enable,
// which prints its pulse list as text, the functions do nothing, and UART_Send returns 0.
volatile uint8_t PrevXferComplete = 1;

void USB_Enable(unsigned type, unsigned use_interrupt)
{
    (void)type;
    (void)use_interrupt;
}
void USB_Disable(void) {}
void HID_Enable(void) {}
void HID_Disable(void) {}
// The report leaves as one line "HID:" and its bytes in hex, so a headless
// run shows what a computer would read from the joystick. Called from the
// tick: the line is formatted on the stack and written whole.
void HID_Write(int8_t *pkt, uint8_t size)
{
    char line[TFP_LINE_MAX];
    int len = 0;
    tfp_snprintf(line, sizeof(line), "HID:");
    while (line[len])
        len++;
    for (int i = 0; pkt && i < size && len < (int)sizeof(line) - 4; i++) {
        tfp_snprintf(line + len, (int)sizeof(line) - len, " %02x", (uint8_t)pkt[i]);
        len += 3;
    }
    tfp_printf("%s\n", line);
}

void UART_Initialize(void) {}
void UART_SetDataRate(uint32_t rate) { (void)rate; }
uint8_t UART_Send(uint8_t *data, uint16_t len)
{
    (void)data;
    (void)len;
    return 0;
}

void SPIFlash_Init(void) {}
void SPI_FlashBlockWriteEnable(unsigned enable) { (void)enable; }

// Called from the tick: the whole line goes out through one formatter buffer.
void PPM_Enable(unsigned low_time, volatile uint16_t *pulses)
{
    char line[TFP_LINE_MAX];
    int len = 0;
    tfp_snprintf(line, sizeof(line), "PPM: low=%d ", low_time);
    // The length is found by scanning to the terminator, so appending starts exactly there.
    while (line[len])
        len++;
    // A zero entry ends the list, and a null list prints the prefix alone. Low time 300 with
    // pulses 1500, 900, 0 gives "PPM: low=300 1500 0900 ".
    for (int i = 0; pulses && pulses[i] && len < (int)sizeof(line) - 1; i++) {
        tfp_snprintf(line + len, (int)sizeof(line) - len, "%04d ", (unsigned)pulses[i]);
        while (line[len])
            len++;
    }
    tfp_printf("%s\n", line);
}

void PWM_Initialize(void) {}
void PWM_Stop(void) {}
void PPMin_TIM_Init(void) {}
void PPMin_Start(void) {}
void PPMin_Stop(void) {}

void Initialize_ButtonMatrix(void) {}
