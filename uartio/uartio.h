/* uartio: one serial port per process, fifteen functions exported by name with C linkage.
   Every function returns 1 when all the system calls it made succeeded, 0 otherwise. */
#ifndef UARTIO_H
#define UARTIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(UARTIO_BUILD)
#define UARTIO_API __declspec(dllexport)
#elif defined(_WIN32)
#define UARTIO_API __declspec(dllimport)
#else
#define UARTIO_API __attribute__((visibility("default")))
#endif

typedef uint8_t UartBool;

/* Parity codes, stop-bit codes and escape function codes as the Windows serial API has them. */
enum {
    UARTIO_NOPARITY = 0,
    UARTIO_ODDPARITY = 1,
    UARTIO_EVENPARITY = 2,
    UARTIO_MARKPARITY = 3,
    UARTIO_SPACEPARITY = 4
};
enum { UARTIO_ONESTOPBIT = 0, UARTIO_ONE5STOPBITS = 1, UARTIO_TWOSTOPBITS = 2 };
enum {
    UARTIO_SETXOFF = 1,
    UARTIO_SETXON = 2,
    UARTIO_SETRTS = 3,
    UARTIO_CLRRTS = 4,
    UARTIO_SETDTR = 5,
    UARTIO_CLRDTR = 6,
    UARTIO_RESETDEV = 7,
    UARTIO_SETBREAK = 8,
    UARTIO_CLRBREAK = 9
};
/* Modem status bits of GetModem. */
enum { UARTIO_MS_CTS_ON = 0x10, UARTIO_MS_DSR_ON = 0x20, UARTIO_MS_RING_ON = 0x40, UARTIO_MS_RLSD_ON = 0x80 };

UARTIO_API UartBool AccessCOM(const char* portName);
UARTIO_API UartBool OpenCOM(const char* portName);
UARTIO_API UartBool CloseCOM(void);
UARTIO_API UartBool SetCOM(uint32_t baudRate, uint8_t byteSize, uint8_t parity, uint8_t stopBits);
UARTIO_API UartBool SetModCOM(uint32_t baudRate, uint8_t byteSize, uint8_t parity, uint8_t stopBits,
                              UartBool dtr, UartBool rts);
UARTIO_API UartBool SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                             uint32_t writeMultiplier, uint32_t writeConstant);
UARTIO_API UartBool SetCOMBuff(uint32_t inQueue, uint32_t outQueue);
UARTIO_API UartBool EscFuncCOM(uint32_t function);
UARTIO_API UartBool GetModem(uint32_t* status);
UARTIO_API UartBool PurgeCOM(void);
UARTIO_API UartBool FlushCOM(void);
UARTIO_API UartBool TxByteCOM(uint8_t data);
UARTIO_API UartBool TxDataCOM(const void* data, uint32_t count, uint32_t* written);
UARTIO_API UartBool RxDataCOM(void* buffer, uint32_t count, uint32_t* read);
UARTIO_API UartBool ClrErrCOM(uint32_t* errors);

#ifdef __cplusplus
}
#endif

#endif /* UARTIO_H */
