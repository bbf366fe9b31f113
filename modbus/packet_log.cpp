/*
 * Turns a port's commands into log lines. The tap runs on the port's thread: it copies each
 * command's sent and received bytes into a TPortTraffic and pushes it onto the bounded queue. The
 * reader takes a batch, and the decoder pairs each request with its answer. Between calls the
 * decoder keeps the open request and the answer bytes gathered so far, so the commands of one port
 * must reach it in the order they ran. The resulting lines go to the log buffer, which trims the
 * oldest lines, holds lines back while paused and filters what is shown.
 */
#include "modbus/packet_log.h"

#include "modbus/modbus_pdu.h"
#include "modbus/rtu_framing.h"
#include "modbus/tcp_framing.h"

#include <algorithm>
#include <iterator>

namespace {

// Where station and function sit in a frame: RTU starts with the address, Modbus TCP with the
// seven bytes of its MBAP header, the unit identifier last.
std::size_t StationIndex(TPacketFraming framing) {
    // The function byte follows the station byte in both framings, at StationIndex + 1.
    return framing == pfRtu ? 0 : kTcpMbapLength - 1;
}

int ByteAt(const BYTES& bytes, std::size_t index) {
    // A frame too short for the index gives -1, the "not known" value of TPacketLine's Station and
    // Function.
    return index < bytes.size() ? bytes[index] : -1;
}

// iorNone counts as success, because a half the command did not run has nothing to fail.
// iorNotReady, iorPortError and any value not listed all become poPortError.
TPacketOutcome OutcomeOf(TIOResult result) {
    switch (result) {
    case iorOK:
    case iorNone:
        return poOk;
    case iorTimeOut:
        return poTimeOut;
    case iorNotReady:
    case iorPortError:
        break;
    }
    return poPortError;
}

BYTES Done(const BYTES& buffer, std::uint32_t count) {
    // The count is clamped to the buffer size, so a count larger than the buffer copies the whole
    // buffer and never reads past its end.
    return BYTES(buffer.begin(), buffer.begin() + std::min<std::size_t>(count, buffer.size()));
}

bool Writes(TIOCommand command) {
    return command == iocWrite || command == iocWriteRead || command == iocReadWrite;
}

bool Reads(TIOCommand command) {
    return command == iocRead || command == iocWriteRead || command == iocReadWrite;
}

} // namespace

void TPacketQueue::Push(TPortTraffic traffic) {
    std::lock_guard lock(Mutex_);
    // When full, the new command is dropped rather than an old one, and only the counter records
    // it.
    if (Items_.size() >= Capacity_) {
        Dropped_.fetch_add(1);
        return;
    }
    Items_.push_back(std::move(traffic));
}

std::vector<TPortTraffic> TPacketQueue::Take() {
    std::vector<TPortTraffic> taken;
    {
        std::lock_guard lock(Mutex_);
        // Swapping under the lock keeps Push blocked only for the swap and leaves the queue empty.
        taken.swap(Items_);
    }
    Dropped_.store(0);
    return taken;
}

void TPacketTap::PortCommandDone(TIOCommand command, const TIOPacket& packet,
                                 TPacketClock::time_point started) {
    TPortTraffic traffic;
    traffic.Started = started;
    traffic.Ended = TPacketClock::now();
    traffic.Framing = Framing_.load();
    traffic.Command = command;
    if (Writes(command)) {
        // After a successful write, all BytesToWrite count as sent; after a failed one, only the
        // BytesWritten the port reported.
        traffic.Sent = Done(packet.WriteBuffer, packet.WriteResult == iorOK ? packet.BytesToWrite
                                                                            : packet.BytesWritten);
        traffic.WriteResult = packet.WriteResult;
    }
    if (Reads(command)) {
        traffic.Received = Done(packet.ReadBuffer, packet.BytesReceived);
        traffic.ReadResult = packet.ReadResult;
    }
    Queue_.Push(std::move(traffic));
}

std::string ModbusFunctionName(int function) {
    switch (function) {
    case mfReadCoils:
        return "Read Coils";
    case mfReadDiscreteInputs:
        return "Read Discrete Inputs";
    case mfReadHoldingRegisters:
        return "Read Holding Registers";
    case mfReadInputRegisters:
        return "Read Input Registers";
    case mfWriteSingleCoil:
        return "Write Single Coil";
    case mfWriteSingleRegister:
        return "Write Single Register";
    case mfReadExceptionStatus:
        return "Read Exception Status";
    case 8:
        return "Diagnostics";
    case 11:
        return "Get Comm Event Counter";
    case mfWriteMultipleCoils:
        return "Write Multiple Coils";
    case mfWriteMultipleRegisters:
        return "Write Multiple Registers";
    case 17:
        return "Report Server ID";
    case 43:
        return "Read Device Identification";
    default:
        return {};
    }
}

std::vector<TPacketLine> TPacketDecoder::Decode(const TPortTraffic& traffic) {
    std::vector<TPacketLine> out;
    // The framing is read again from each command, so a port that changes framing is decoded
    // correctly from its next command on.
    Framing_ = traffic.Framing;
    // A read before the write (iocReadWrite) belongs to whatever came before the request.
    if (traffic.Command == iocReadWrite)
        AddAnswer(traffic, out);
    // The order matters. The read half of iocReadWrite finishes the previous request; the write
    // then opens a new request; the read of iocWriteRead answers that new request.
    if (Writes(traffic.Command))
        StartRequest(traffic, out);
    if (traffic.Command == iocRead || traffic.Command == iocWriteRead)
        AddAnswer(traffic, out);
    // A request sent on its own (a broadcast) waits for no answer.
    if (traffic.Command == iocWrite && Request_) {
        out.push_back(std::move(*Request_));
        Request_.reset();
    }
    return out;
}

void TPacketDecoder::StartRequest(const TPortTraffic& traffic, std::vector<TPacketLine>& out) {
    // A new request ends the wait for the previous answer: what came of it is all there is.
    if (Request_)
        FinishExchange(Answer_.empty() ? poTimeOut : poBroken, traffic.Started, out);
    TPacketLine line;
    line.Time = traffic.Started;
    line.Direction = pdSent;
    line.Bytes = traffic.Sent;
    // Station and function come from the sent frame. The answer is later checked against these
    // values.
    line.Station = ByteAt(line.Bytes, StationIndex(Framing_));
    line.Function = ByteAt(line.Bytes, StationIndex(Framing_) + 1);
    line.Outcome = OutcomeOf(traffic.WriteResult);
    Request_ = std::move(line);
    Answer_.clear();
    // A failed write expects no answer. It is logged at once as failed, and any bytes read next
    // arrive with no request pending and become poUnasked.
    if (Request_->Outcome != poOk) {
        Request_->Failed = true;
        out.push_back(std::move(*Request_));
        Request_.reset();
    }
}

void TPacketDecoder::AddAnswer(const TPortTraffic& traffic, std::vector<TPacketLine>& out) {
    // With no request pending, an empty read adds nothing, and received bytes become a failed
    // poUnasked line stamped with the command's end time.
    if (!Request_) {
        if (traffic.Received.empty())
            return;
        TPacketLine line;
        line.Time = traffic.Ended;
        line.Direction = pdReceived;
        line.Bytes = traffic.Received;
        line.Station = ByteAt(line.Bytes, StationIndex(Framing_));
        line.Outcome = poUnasked;
        line.Failed = true;
        out.push_back(std::move(line));
        return;
    }
    // The bytes are added before the result is checked, so a failed read still shows the partial
    // answer in its line.
    Answer_.insert(Answer_.end(), traffic.Received.begin(), traffic.Received.end());
    // A failed read ends the exchange at once, for example iorTimeOut giving poTimeOut, whether or
    // not any bytes came.
    if (traffic.ReadResult != iorOK) {
        FinishExchange(OutcomeOf(traffic.ReadResult), traffic.Ended, out);
        return;
    }
    // An answer that is not yet complete leaves Request_ open, and the next read command appends
    // to Answer_.
    if (AnswerComplete()) {
        int code = 0;
        const TPacketOutcome outcome = AnswerOutcome(code);
        const bool exception = outcome == poException;
        FinishExchange(outcome, traffic.Ended, out);
        if (exception)
            out.back().ExceptionCode = code;
    }
}

bool TPacketDecoder::AnswerComplete() const {
    // RTU needs kRtuHeaderLength bytes before RtuRemainingBytes can be asked, using the first
    // three bytes, how much follows.
    if (Framing_ == pfRtu) {
        if (Answer_.size() < static_cast<std::size_t>(kRtuHeaderLength))
            return false;
        return Answer_.size() >=
               kRtuHeaderLength +
                   static_cast<std::size_t>(RtuRemainingBytes(std::span(Answer_.data(), 3)));
    }
    if (Answer_.size() < static_cast<std::size_t>(kTcpHeaderLength))
        return false;
    const int remaining = TcpRemainingBytes(std::span(Answer_.data(), kTcpHeaderLength));
    // A negative remaining count from the TCP header counts as complete, so AnswerOutcome judges
    // the answer now instead of waiting for bytes that cannot make it whole.
    return remaining < 0 ||
           Answer_.size() >= kTcpHeaderLength + static_cast<std::size_t>(remaining);
}

TPacketOutcome TPacketDecoder::AnswerOutcome(int& exceptionCode) const {
    const std::size_t at = StationIndex(Framing_);
    // The framing check comes first: the RTU check field, or the TCP header against the request.
    // Station and function are compared only after that.
    if (Framing_ == pfRtu && !RtuCheckFieldValid(Answer_))
        return poCheckField;
    if (Framing_ == pfTcp && !TcpHeaderMatches(Request_->Bytes, Answer_))
        return poBroken;
    const int function = ByteAt(Answer_, at + 1);
    // The exception flag is masked off before comparing, so an exception answer still matches its
    // request. The exception code is taken from the byte after the function.
    if (ByteAt(Answer_, at) != Request_->Station ||
        (function & ~kModbusExceptionFlag) != Request_->Function)
        return poBroken;
    if (function & kModbusExceptionFlag) {
        exceptionCode = ByteAt(Answer_, at + 2);
        return poException;
    }
    return poOk;
}

void TPacketDecoder::FinishExchange(TPacketOutcome outcome, TPacketClock::time_point time,
                                    std::vector<TPacketLine>& out) {
    const bool wrote = Request_->Outcome == poOk;
    // The request and answer lines share one Failed flag. It is set when either the write failed
    // or the answer's outcome is not poOk.
    const bool failed = !wrote || outcome != poOk;
    TPacketLine request = std::move(*Request_);
    Request_.reset();
    request.Failed = failed;
    TPacketLine answer;
    answer.Time = time;
    answer.Direction = pdReceived;
    answer.Station = request.Station;
    answer.Function = request.Function;
    answer.Outcome = outcome;
    answer.Failed = failed;
    answer.Bytes = std::move(Answer_);
    // Clearing after the move puts Answer_ back in a known empty state for the next request.
    Answer_.clear();
    out.push_back(std::move(request));
    out.push_back(std::move(answer));
}

bool TPacketFilter::Matches(const TPacketLine& line) const {
    // Station 0 matches every line, including the -1 "not known" ones.
    return (Station == 0 || line.Station == Station) && (!ErrorsOnly || line.Failed);
}

std::size_t TPacketLogBuffer::Trim(std::deque<TPacketLine>& lines, std::size_t capacity) {
    // For example, 10005 lines with capacity 10000 gives an excess of 5. The five oldest lines are
    // erased and 5 is returned.
    const std::size_t excess = lines.size() > capacity ? lines.size() - capacity : 0;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(excess));
    return excess;
}

std::size_t TPacketLogBuffer::Append(std::vector<TPacketLine> lines) {
    // While paused, lines go to Held_, which is trimmed on its own to the same capacity. The
    // return is 0 because no shown line was dropped.
    std::deque<TPacketLine>& target = Paused_ ? Held_ : Lines_;
    std::move(lines.begin(), lines.end(), std::back_inserter(target));
    const std::size_t dropped = Trim(target, Capacity_);
    return Paused_ ? 0 : dropped;
}

void TPacketLogBuffer::Clear() {
    Lines_.clear();
    Held_.clear();
}

void TPacketLogBuffer::SetPaused(bool paused) {
    if (paused == Paused_)
        return;
    Paused_ = paused;
    if (paused)
        return;
    // On resume, the held lines follow the shown ones, and the oldest lines are trimmed back to
    // capacity. The number dropped here is not reported.
    std::move(Held_.begin(), Held_.end(), std::back_inserter(Lines_));
    Held_.clear();
    Trim(Lines_, Capacity_);
}

std::vector<TPacketLine> TPacketLogBuffer::Shown(const TPacketFilter& filter) const {
    std::vector<TPacketLine> shown;
    std::copy_if(Lines_.begin(), Lines_.end(), std::back_inserter(shown),
                 [&](const TPacketLine& line) { return filter.Matches(line); });
    return shown;
}
