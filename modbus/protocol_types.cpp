/*
 * Turns a driver's result code into the text the application shows, and gives the element width in
 * bits of each tag type. Both are plain switches that keep no state.
 */
#include "modbus/protocol_types.h"

const char* ProtocolIOResultText(TProtocolIOResult result) {
    switch (result) {
    case ioDriverError:
        return "Internal driver error.";
    case ioCommError:
        return "Communication error.";
    case ioOk:
        return "Sucessfull request.";
    case ioTimeOut:
        return "Communication timeout.";
    case ioIllegalFunction:
        return "Invalid IO function.";
    case ioIllegalRegAddress:
        return "Invalid memory address.";
    case ioIllegalValue:
        return "Invalid value.";
    case ioPLCError:
        return "Device error.";
    case ioTagError:
        return "Internal tag error.";
    case ioNullDriver:
        return "Tag without a driver.";
    case ioIllegalRequest:
        return "The request is invalid or not supported.";
    case ioIllegalStationAddress:
        return "Invalid device address.";
    case ioObjectNotExists:
        return "The requested object doesn't exists.";
    case ioIllegalMemoryAddress:
        return "The request is out of bound of the memory space of device.";
    case ioUnknownError:
        return "A invalid error code was returned.";
    case ioEmptyPacket:
        return "A empty packet was returned.";
    case ioPartialOk:
        return "An action was partially successful.";
    case ioAcknowledge:
        return "The device accepted the request and is still processing it.";
    case ioBusy:
        return "The device is busy.";
    case ioNACK:
        return "The device cannot carry out the request.";
    case ioMemoryParityError:
        return "The device reports a memory parity error.";
    case ioGatewayUnavailable:
        return "The gateway has no path to the device.";
    case ioDeviceGatewayFailedToRespond:
        return "The device behind the gateway did not respond.";
    // Any code without a case of its own gets this text, including ioNone,
    // ioObjectAccessNotAllowed and ioReadOnlyProtocol.
    default:
        return "Unknown bug!";
    }
}

// The signed and unsigned types of one size share a width, and pttFloat and pttDouble go with the
// 32- and 64-bit integers. For example, pttWord gives 16 whatever wordBits is.
uint8_t TagTypeBits(TTagType type, uint8_t wordBits) {
    switch (type) {
    case pttShortInt:
    case pttByte:
        return 8;
    case pttSmallInt:
    case pttWord:
        return 16;
    case pttLongInt:
    case pttDWord:
    case pttFloat:
        return 32;
    case pttInt64:
    case pttQWord:
    case pttDouble:
        return 64;
    // pttDefault, or any value outside the enum, takes the protocol word size. For example,
    // pttDefault with wordBits 16 gives 16.
    default:
        return wordBits;
    }
}
