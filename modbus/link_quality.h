#pragma once
// TLinkQuality: how well each station answers, counted by the master for every request it sends:
// requests, answers, time-outs, check-field errors, exception answers by code, other transfer
// errors, and the response times of the last SampleWindow answers (an exception answer is an
// answer too; a time-out has no response time).
//
// Threads: Count runs on whichever thread runs a request, at the same time as other requests,
// Stats and Reset. Every field is an atomic updated with relaxed order, so counting costs a few
// additions and takes no lock; a station's record is created once, without a lock, at its first
// request. A snapshot taken while requests run may be a request apart between its fields.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

enum TLinkOutcome { loAnswer, loException, loTimeOut, loCheckField, loOtherError };

// One station's figures; the response times are in milliseconds.
struct TLinkStats {
    static constexpr int ExceptionCodes = 16; // codes 1 to 15; any other code is counted at 0

    uint32_t Station = 0;
    uint64_t Requests = 0;
    uint64_t Answers = 0; // exception answers included
    uint64_t TimeOuts = 0;
    uint64_t CheckFieldErrors = 0;
    uint64_t OtherErrors = 0;
    std::array<uint64_t, ExceptionCodes> Exceptions{}; // by exception code
    uint64_t Samples = 0;      // response times recorded since the start (or the reset)
    uint32_t TimedAnswers = 0; // of those, the ones the times below are taken over
    double MinMs = 0;
    double MeanMs = 0;
    double P95Ms = 0;
    double MaxMs = 0;

    uint64_t ExceptionAnswers() const;
    uint64_t Errors() const { return TimeOuts + CheckFieldErrors + OtherErrors; }
};

class TLinkQuality {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint32_t SampleWindow = 1000;

    TLinkQuality();
    ~TLinkQuality();
    TLinkQuality(const TLinkQuality&) = delete;
    TLinkQuality& operator=(const TLinkQuality&) = delete;

    // One request to station (0 to 255) that started at `started` and ended now; exceptionCode
    // for loException.
    void Count(uint8_t station, TLinkOutcome outcome, Clock::time_point started,
               uint8_t exceptionCode = 0);

    // The figures of a station (all zero for a station never asked). With since, a snapshot of
    // the same station taken earlier: the counters since then, and the response times of the
    // answers since then (at most the last SampleWindow).
    TLinkStats Stats(uint8_t station, const TLinkStats* since = nullptr) const;
    // The stations asked so far, in order.
    std::vector<uint8_t> Stations() const;
    void Reset();

private:
    struct TStation;
    TStation& Entry(uint8_t station);

    std::array<std::atomic<TStation*>, 256> FStations{};
};
