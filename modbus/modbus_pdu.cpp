/*
 * Builds Modbus request PDUs from a request record and decodes answer PDUs against the request
 * that caused them. Encoding appends the function code, big-endian 16-bit fields and, for the
 * multiple writes, a byte count with packed bits or registers to a frame the caller keeps; each
 * check runs before the first push, so a false result leaves the frame as it was. Decoding resets
 * the caller's answer but keeps the capacity of its Values, then takes one of three paths: the
 * exception form, function 7, or the read and write functions. The length checks in the helpers
 * run before any data is unpacked, and with transferOk false only the target is worked out.
 */
#include "modbus/modbus_pdu.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The largest value of a two-byte field (address, quantity, value) and of the one-byte byte count
// of the multiple writes.
constexpr int kMaxField = 0xFFFF;
constexpr int kMaxByteCount = 0xFF;

bool FitsField(int value) {
    return value >= 0 && value <= kMaxField;
}

// High byte first; only the low 16 bits are kept, so callers check FitsField first, e.g. 0x1234
// gives 0x12, 0x34.
void PutWord(std::vector<uint8_t>& pdu, int value) {
    pdu.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    pdu.push_back(static_cast<uint8_t>(value & 0xFF));
}

// Reads a big-endian word from index and index + 1; every caller has checked the span's length
// first.
int WordAt(std::span<const uint8_t> bytes, size_t index) {
    return (bytes[index] << 8) | bytes[index + 1];
}

// Bits travel least significant bit first, byte after byte, in the coil functions.
void UnpackBits(std::span<const uint8_t> data, int quantity, std::vector<double>& bits) {
    // The count is bounded both by the quantity asked for and by the bits the data holds, so a
    // short span is never read past; a negative quantity gives no bits, and quantity 10 with one
    // data byte gives 8.
    const size_t count = std::min(static_cast<size_t>(std::max(quantity, 0)), 8 * data.size());
    bits.resize(count);
    for (size_t i = 0; i < count; ++i)
        bits[i] = (data[i / 8] >> (i % 8)) & 1;
}

// Bit i goes to byte i / 8 at position i % 8 of zero-filled bytes; quantity 10 with every value
// nonzero appends 0xFF, 0x03. values must hold quantity entries, which AppendMultipleCoils ensures
// through its min.
void AppendBits(std::span<const double> values, int quantity, std::vector<uint8_t>& frame) {
    const size_t first = frame.size();
    frame.resize(first + static_cast<size_t>((quantity + 7) / 8), 0);
    for (int i = 0; i < quantity; ++i)
        if (values[i] != 0)
            frame[first + static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1 << (i % 8));
}

bool AppendMultipleCoils(const TModbusPduRequest& request, std::span<const double> values,
                         std::vector<uint8_t>& frame) {
    const int start = request.Address + request.WordOffset;
    // The byte count follows the quantity actually sent, so that both always agree.
    const int quantity = std::min<int>(request.WordCount, static_cast<int>(values.size()));
    // The byte count must fit one byte, so at most 2040 coils pass: (2040 + 7) / 8 is 255, while
    // 2041 gives 256.
    if (!FitsField(start) || quantity < 0 || (quantity + 7) / 8 > kMaxByteCount)
        return false;
    frame.push_back(mfWriteMultipleCoils);
    PutWord(frame, start);
    PutWord(frame, quantity);
    frame.push_back(static_cast<uint8_t>((quantity + 7) / 8));
    AppendBits(values, quantity, frame);
    return true;
}

bool AppendMultipleRegisters(const TModbusPduRequest& request, std::span<const double> values,
                             std::vector<uint8_t>& frame) {
    const int start = request.Address + request.WordOffset;
    const int count = request.WordCount;
    // Two bytes per register in a one-byte count allows at most 127 registers, and there must be a
    // value for each one.
    if (!FitsField(start) || count < 0 || 2 * count > kMaxByteCount ||
        values.size() < static_cast<size_t>(count))
        return false;
    frame.push_back(mfWriteMultipleRegisters);
    PutWord(frame, start);
    PutWord(frame, count);
    frame.push_back(static_cast<uint8_t>(2 * count));
    for (int i = 0; i < count; ++i)
        PutWord(frame, ModbusRegisterValue(values[i]));
    return true;
}

// Start and quantity (or address and 1 for the single writes) as the request states them.
bool ReadTarget(std::span<const uint8_t> request, TModbusPduAnswer& answer) {
    // Function code plus two words; shorter requests have no target.
    if (request.size() < 5)
        return false;
    answer.Start = WordAt(request, 1);
    // The single writes carry a value, not a quantity, in bytes 3 and 4, so their quantity is 1.
    const bool single = request[0] == mfWriteSingleCoil || request[0] == mfWriteSingleRegister;
    answer.Quantity = single ? 1 : WordAt(request, 3);
    return true;
}

// Eight big-endian registers at a time where the processor has SSE2: bytes swapped into
// machine order, widened to 32 bits and converted two at a time.
size_t UnpackRegisterBlocks(const uint8_t* bytes, size_t count, double* out) {
    // Returns how many registers it converted (0 without SSE2), and the scalar loop in
    // UnpackRegisters carries on from there.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Each pass loads 16 bytes and stops while fewer than 8 registers remain, so no load goes past
    // 2 * count bytes.
    for (; i + 8 <= count; i += 8) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
        // Swaps the two bytes of each 16-bit lane: bytes 0x12 0x34, loaded as 0x3412, become
        // 0x1234.
        const __m128i words = _mm_or_si128(_mm_slli_epi16(raw, 8), _mm_srli_epi16(raw, 8));
        // Unpacking against zero widens each word to 32 bits without sign, so 0xFFFF becomes 65535
        // and not -1.
        const __m128i low = _mm_unpacklo_epi16(words, zero);
        const __m128i high = _mm_unpackhi_epi16(words, zero);
        // cvtepi32_pd converts only the two lowest 32-bit lanes; shuffle 0x0E moves lanes 2 and 3
        // down for the next pair.
        _mm_storeu_pd(out + i, _mm_cvtepi32_pd(low));
        _mm_storeu_pd(out + i + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0x0E)));
        _mm_storeu_pd(out + i + 4, _mm_cvtepi32_pd(high));
        _mm_storeu_pd(out + i + 6, _mm_cvtepi32_pd(_mm_shuffle_epi32(high, 0x0E)));
    }
#endif
    return i;
}

void UnpackRegisters(std::span<const uint8_t> data, int quantity, std::vector<double>& registers) {
    // Bounded by the whole registers in the data as well, so an odd trailing byte is ignored.
    const size_t count = std::min(static_cast<size_t>(std::max(quantity, 0)), data.size() / 2);
    registers.resize(count);
    const uint8_t* bytes = data.data();
    for (size_t i = UnpackRegisterBlocks(bytes, count, registers.data()); i < count; ++i)
        registers[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
}

// A read answer carries exactly the data asked for: a byte count that announces more or less,
// or a frame that holds more or less than its byte count, belongs to no request of ours.
bool ReadAnswerFits(std::span<const uint8_t> response, size_t dataBytes) {
    // response[1] is the byte count: 10 coils need 2 data bytes, so the count must be 2 and the
    // answer exactly 4 bytes.
    return response.size() >= 2 && response[1] == dataBytes && response.size() == 2 + dataBytes;
}

// The answer to a write echoes the request's address and value (or start and quantity).
bool WriteAnswerFits(std::span<const uint8_t> request, std::span<const uint8_t> response) {
    // Requires exactly function code plus two words; the request is known to hold 5 bytes because
    // ReadTarget succeeded before DecodeData runs.
    return response.size() == 5 && std::equal(response.begin() + 1, response.end(),
                                              request.begin() + 1, request.begin() + 5);
}

void DecodeData(std::span<const uint8_t> request, std::span<const uint8_t> response,
                bool transferOk, TModbusPduAnswer& answer) {
    const uint8_t function = request[0];
    // The data of the multiple writes follows function code, start, quantity and byte count, 6
    // bytes in all.
    const auto requestData = request.size() > 6 ? request.subspan(6) : std::span<const uint8_t>{};
    const auto responseData =
        response.size() > 2 ? response.subspan(2) : std::span<const uint8_t>{};
    const size_t quantity = static_cast<size_t>(answer.Quantity);
    // Preset for every known function, so that a failed transfer still marks the target; the
    // default branch undoes both.
    answer.Kind = mpkData;
    answer.CacheOnFailure = true;
    bool fits = true;
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
        answer.Area = ReadArea(function);
        // Without a good transfer no length is checked and no values are unpacked; only the target
        // stands.
        fits = !transferOk || ReadAnswerFits(response, (quantity + 7) / 8);
        if (transferOk && fits)
            UnpackBits(responseData, answer.Quantity, answer.Values);
        break;
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
        answer.Area = ReadArea(function);
        fits = !transferOk || ReadAnswerFits(response, 2 * quantity);
        if (transferOk && fits)
            UnpackRegisters(responseData, answer.Quantity, answer.Values);
        break;
    case mfWriteSingleCoil:
        answer.Area = maCoils;
        // Any nonzero value word counts as on.
        answer.Values.assign(1, WordAt(request, 3) != 0 ? 1.0 : 0.0);
        break;
    case mfWriteSingleRegister:
        answer.Area = maHoldingRegisters;
        answer.Values.assign(1, static_cast<double>(WordAt(request, 3)));
        break;
    case mfWriteMultipleCoils:
        answer.Area = maCoils;
        // The write answer only echoes, so the written values come from the request's own data,
        // bounded by its length.
        UnpackBits(requestData, answer.Quantity, answer.Values);
        break;
    case mfWriteMultipleRegisters:
        answer.Area = maHoldingRegisters;
        UnpackRegisters(requestData, answer.Quantity, answer.Values);
        break;
    default:
        answer.Kind = mpkMalformed;
        answer.CacheOnFailure = false;
        return;
    }
    // The reads were checked above; this applies the echo check to the four write functions.
    const bool write = ReadArea(function) == maNone;
    if (write)
        fits = !transferOk || WriteAnswerFits(request, response);
    // A misfit answer keeps its target and CacheOnFailure but loses any values.
    if (!fits) {
        answer.Kind = mpkMalformed;
        answer.Values.clear();
    }
}

void DecodeExceptionStatus(std::span<const uint8_t> response, bool transferOk,
                           TModbusPduAnswer& answer) {
    // Function 7 has no start or quantity; its answer is the function code and one status byte.
    answer.Area = maExceptionStatus;
    answer.Kind = mpkData;
    if (transferOk) {
        if (response.size() != 2)
            answer.Kind = mpkMalformed;
        else
            answer.ExceptionStatus = response[1];
    }
}

void DecodeException(std::span<const uint8_t> request, std::span<const uint8_t> response,
                     bool transferOk, TModbusPduAnswer& answer) {
    // An exception answer is the function code and the exception code, nothing more.
    if (response.size() < 2 || (transferOk && response.size() != 2))
        return;
    answer.Kind = mpkException;
    answer.ExceptionCode = response[1];
    // Only the four reads get a target to mark failed; for writes CacheOnFailure stays false.
    if (ReadArea(request[0]) != maNone && ReadTarget(request, answer)) {
        answer.Area = ReadArea(request[0]);
        answer.CacheOnFailure = true;
    }
}

} // namespace

TModbusArea ReadArea(uint8_t function) {
    switch (function) {
    case mfReadCoils:
        return maCoils;
    case mfReadDiscreteInputs:
        return maDiscreteInputs;
    case mfReadHoldingRegisters:
        return maHoldingRegisters;
    case mfReadInputRegisters:
        return maInputRegisters;
    default:
        return maNone;
    }
}

uint16_t ModbusRegisterValue(double value) {
    // In the default rounding mode ties go to even: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    if (!std::isfinite(rounded))
        return 0;
    // fmod is exact, so the low 16 bits survive for any magnitude; negatives wrap as two's
    // complement would.
    double low = std::fmod(rounded, 65536.0);
    // For example -1 leaves -1 and becomes 65535; 70000 leaves 4464.
    if (low < 0)
        low += 65536.0;
    return static_cast<uint16_t>(low);
}

bool AppendReadPdu(const TModbusPduRequest& request, std::vector<uint8_t>& frame) {
    // Function 7 has no fields, so the PDU is its function code alone.
    if (request.Function == mfReadExceptionStatus) {
        frame.push_back(mfReadExceptionStatus);
        return true;
    }
    // Apart from 7, only functions 1 to 4 have a read form.
    if (request.Function < mfReadCoils || request.Function > mfReadInputRegisters)
        return false;
    if (!FitsField(request.Address) || !FitsField(request.WordCount))
        return false;
    frame.push_back(static_cast<uint8_t>(request.Function));
    PutWord(frame, request.Address);
    PutWord(frame, request.WordCount);
    return true;
}

bool AppendWritePdu(const TModbusPduRequest& request, std::span<const double> values,
                    std::vector<uint8_t>& frame) {
    switch (request.Function) {
    case mfWriteSingleCoil:
    case mfWriteSingleRegister:
        if (!FitsField(request.Address) || values.empty())
            return false;
        frame.push_back(static_cast<uint8_t>(request.Function));
        PutWord(frame, request.Address);
        // A coil is switched on with 0xFF00 and off with 0x0000, whatever nonzero value was given.
        if (request.Function == mfWriteSingleCoil)
            PutWord(frame, values[0] != 0 ? 0xFF00 : 0x0000);
        else
            PutWord(frame, ModbusRegisterValue(values[0]));
        return true;
    case mfWriteMultipleCoils:
        return AppendMultipleCoils(request, values, frame);
    case mfWriteMultipleRegisters:
        return AppendMultipleRegisters(request, values, frame);
    default:
        return false;
    }
}

// A refused request yields an empty vector; EncodeWritePdu below does the same.
std::vector<uint8_t> EncodeReadPdu(const TModbusPduRequest& request) {
    std::vector<uint8_t> pdu;
    AppendReadPdu(request, pdu);
    return pdu;
}

std::vector<uint8_t> EncodeWritePdu(const TModbusPduRequest& request,
                                    std::span<const double> values) {
    std::vector<uint8_t> pdu;
    AppendWritePdu(request, values, pdu);
    return pdu;
}

TModbusPduAnswer DecodeModbusPdu(std::span<const uint8_t> requestPdu,
                                 std::span<const uint8_t> responsePdu, bool transferOk) {
    TModbusPduAnswer answer;
    DecodeModbusPdu(requestPdu, responsePdu, transferOk, answer);
    return answer;
}

void DecodeModbusPdu(std::span<const uint8_t> requestPdu, std::span<const uint8_t> responsePdu,
                     bool transferOk, TModbusPduAnswer& answer) {
    // Moves Values out, resets every other field, then moves it back, so its capacity survives the
    // reset.
    std::vector<double> values = std::move(answer.Values);
    values.clear();
    answer = TModbusPduAnswer{};
    answer.Values = std::move(values);
    // An empty request leaves the answer malformed with no target.
    if (requestPdu.empty())
        return;
    const uint8_t function = requestPdu[0];
    // The exception form is the request's function code with 0x80 set, e.g. 0x83 for function 3.
    const bool exceptionForm =
        !responsePdu.empty() && responsePdu[0] == (function | kModbusExceptionFlag);
    if (exceptionForm)
        return DecodeException(requestPdu, responsePdu, transferOk, answer);
    // After a good transfer, an answer with another function code stays malformed; after a failed
    // one decoding goes on to work out the target.
    if (transferOk && (responsePdu.empty() || responsePdu[0] != function))
        return;
    if (function == mfReadExceptionStatus)
        return DecodeExceptionStatus(responsePdu, transferOk, answer);
    // A request shorter than 5 bytes leaves the answer malformed with no target.
    if (!ReadTarget(requestPdu, answer))
        return;
    DecodeData(requestPdu, responsePdu, transferOk, answer);
}
