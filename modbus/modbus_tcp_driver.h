#pragma once
// TModBusTCPDriver: the Modbus driver for Modbus TCP. Every PDU travels behind a 7-byte MBAP
// header; there is no check field and no broadcast. The transaction identifier counts up with
// every request, so that an answer can be told from a late answer to an earlier request.

#include "modbus/modbus_driver.h"

#include <atomic>

class TModBusTCPDriver : public TModBusDriver {
public:
    TModBusTCPDriver();
    ~TModBusTCPDriver() override;

    // Each call builds a new request and takes the next transaction identifier (from 0, wrapping
    // after 65535).
    void EncodeRequest(const TTagRec& tagRec, const TArrayOfDouble* values, BYTES& frame) override;
    // Besides the shared rules the MBAP header must belong to the request (transaction and
    // protocol identifier, unit) and its length field must be the length of the answer.
    TProtocolIOResult DecodeResponse(const TIOPacket& packet, TArrayOfDouble& values) override;
    int32_t RemainingBytes(std::span<const uint8_t> header) override;
    bool HeaderMatches(std::span<const uint8_t> request,
                       std::span<const uint8_t> header) const override;

protected:
    // For a further derived class, which then starts the worker threads itself as the last step
    // of its constructor and calls DestroyDriver() first in its destructor, so that the threads
    // never see a half-built or half-destroyed object.
    explicit TModBusTCPDriver(TDeferWorkers);

private:
    std::atomic<uint16_t> FTransactionId{0};
};
