#pragma once
#include <stdint.h>

// USB, HID, UART, serial flash, PPM output and input, button matrix.

void USB_Enable(unsigned type, unsigned use_interrupt);
void USB_Disable(void);
void HID_Enable(void);
void HID_Disable(void);
// Prints the report as one line, "HID:" and " %02x" per byte (tick-safe).
void HID_Write(int8_t *pkt, uint8_t size);
// 1 when the USB layer has taken the last report; the desktop's is always
// taken at once, so only a test clears it.
extern volatile uint8_t PrevXferComplete;

void UART_Initialize(void);
void UART_SetDataRate(uint32_t rate);
uint8_t UART_Send(uint8_t *data, uint16_t len);   // 0

void SPIFlash_Init(void);
void SPI_FlashBlockWriteEnable(unsigned enable);

// Prints the pulse train: low_time, then each pulse of the zero-terminated list.
void PPM_Enable(unsigned low_time, volatile uint16_t *pulses);
void PWM_Initialize(void);
void PWM_Stop(void);
void PPMin_TIM_Init(void);
void PPMin_Start(void);
void PPMin_Stop(void);

void Initialize_ButtonMatrix(void);
