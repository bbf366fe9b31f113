/*
 * Keeps per-station counters and a ring of recent response times for up to 256 stations, with no
 * lock. Count finds or creates a station's record through Entry, adds to the counters its outcome
 * selects and, for answers, stores the elapsed time in the ring slot its sample number picks.
 * Stats copies the counters, subtracts an earlier snapshot if given, and sorts the times still in
 * the ring to give minimum, mean, 95th percentile and maximum. A record published in FStations
 * lives until destruction; Reset zeroes it in place.
 */
#include "modbus/link_quality.h"

#include <algorithm>
#include <numeric>

// Samples numbers every recorded time since the start or the last Reset; time n lives at n %
// SampleWindow, so time 1003 overwrites time 3.
struct TLinkQuality::TStation {
    std::atomic<uint64_t> Requests{0};
    std::atomic<uint64_t> Answers{0};
    std::atomic<uint64_t> TimeOuts{0};
    std::atomic<uint64_t> CheckFieldErrors{0};
    std::atomic<uint64_t> OtherErrors{0};
    std::array<std::atomic<uint64_t>, TLinkStats::ExceptionCodes> Exceptions{};
    std::atomic<uint64_t> Samples{0};
    // Response times in microseconds; sample n lies at n % SampleWindow.
    std::array<std::atomic<uint32_t>, SampleWindow> Micros{};
};

// Sums every code slot, slot 0 included, which also holds code 0 and codes 16 and above.
uint64_t TLinkStats::ExceptionAnswers() const {
    return std::accumulate(Exceptions.begin(), Exceptions.end(), uint64_t{0});
}

TLinkQuality::TLinkQuality() = default;

TLinkQuality::~TLinkQuality() {
    // The records were released into the slots by Entry; they are owned here again to go.
    for (auto& slot : FStations)
        std::unique_ptr<TStation> owned(slot.load());
}

// Once a slot is set it is never changed or freed before destruction, so the returned reference
// stays good while Count uses it.
TLinkQuality::TStation& TLinkQuality::Entry(uint8_t station) {
    std::atomic<TStation*>& slot = FStations[station];
    TStation* entry = slot.load(std::memory_order_acquire);
    if (entry)
        return *entry;
    auto fresh = std::make_unique<TStation>();
    // Two first requests at once: one record wins, the other is dropped.
    if (slot.compare_exchange_strong(entry, fresh.get(), std::memory_order_acq_rel))
        return *fresh.release();
    // On a lost race compare_exchange_strong has loaded the winner's record into entry, and fresh
    // frees the unused one on scope exit.
    return *entry;
}

// Requests counts every outcome; time-outs, check-field and other errors end there with no
// response time, while an exception counts its code and then goes on as an answer.
void TLinkQuality::Count(uint8_t station, TLinkOutcome outcome, Clock::time_point started,
                         uint8_t exceptionCode) {
    constexpr auto relaxed = std::memory_order_relaxed;
    TStation& entry = Entry(station);
    entry.Requests.fetch_add(1, relaxed);
    switch (outcome) {
    case loTimeOut:
        entry.TimeOuts.fetch_add(1, relaxed);
        return;
    case loCheckField:
        entry.CheckFieldErrors.fetch_add(1, relaxed);
        return;
    case loOtherError:
        entry.OtherErrors.fetch_add(1, relaxed);
        return;
    case loException:
        entry.Exceptions[exceptionCode < TLinkStats::ExceptionCodes ? exceptionCode : 0].fetch_add(
            1, relaxed);
        [[fallthrough]];
    case loAnswer:
        break;
    }
    entry.Answers.fetch_add(1, relaxed);
    // Clamped to 0..UINT32_MAX microseconds, about 71 minutes at the top, to fit a 32-bit slot.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
    const uint64_t sample = entry.Samples.fetch_add(1, relaxed);
    entry.Micros[sample % SampleWindow].store(
        static_cast<uint32_t>(std::clamp<int64_t>(micros, 0, UINT32_MAX)), relaxed);
}

TLinkStats TLinkQuality::Stats(uint8_t station, const TLinkStats* since) const {
    constexpr auto relaxed = std::memory_order_relaxed;
    TLinkStats stats;
    stats.Station = station;
    const TStation* entry = FStations[station].load(std::memory_order_acquire);
    if (!entry)
        return stats;
    stats.Requests = entry->Requests.load(relaxed);
    stats.Answers = entry->Answers.load(relaxed);
    stats.TimeOuts = entry->TimeOuts.load(relaxed);
    stats.CheckFieldErrors = entry->CheckFieldErrors.load(relaxed);
    stats.OtherErrors = entry->OtherErrors.load(relaxed);
    for (size_t i = 0; i < stats.Exceptions.size(); ++i)
        stats.Exceptions[i] = entry->Exceptions[i].load(relaxed);
    stats.Samples = entry->Samples.load(relaxed);

    // Without since, the ring is read from its oldest live sample: with Samples 2500, first is
    // 1500 and samples 1500 to 2499 are read.
    uint64_t first = stats.Samples > SampleWindow ? stats.Samples - SampleWindow : 0;
    if (since) {
        // A reset in between leaves counters below the earlier snapshot: count from the reset.
        const auto minus = [](uint64_t now, uint64_t then) {
            return now >= then ? now - then : now;
        };
        stats.Requests = minus(stats.Requests, since->Requests);
        stats.Answers = minus(stats.Answers, since->Answers);
        stats.TimeOuts = minus(stats.TimeOuts, since->TimeOuts);
        stats.CheckFieldErrors = minus(stats.CheckFieldErrors, since->CheckFieldErrors);
        stats.OtherErrors = minus(stats.OtherErrors, since->OtherErrors);
        for (size_t i = 0; i < stats.Exceptions.size(); ++i)
            stats.Exceptions[i] = minus(stats.Exceptions[i], since->Exceptions[i]);
        // With since->Samples 2200 and Samples 2500 only the 300 newer times count; a snapshot
        // ahead of the counter (a reset between) leaves first as it was.
        if (since->Samples <= stats.Samples)
            first = std::max(first, since->Samples);
    }
    std::vector<uint32_t> micros;
    micros.reserve(static_cast<size_t>(stats.Samples - first));
    for (uint64_t n = first; n < stats.Samples; ++n)
        micros.push_back(entry->Micros[n % SampleWindow].load(relaxed));
    if (micros.empty())
        return stats;
    std::sort(micros.begin(), micros.end());
    const auto ms = [](uint64_t us) { return static_cast<double>(us) / 1000.0; };
    stats.TimedAnswers = static_cast<uint32_t>(micros.size());
    stats.MinMs = ms(micros.front());
    stats.MaxMs = ms(micros.back());
    stats.MeanMs = ms(std::accumulate(micros.begin(), micros.end(), uint64_t{0})) /
                   static_cast<double>(micros.size());
    // The nearest rank: the smallest time that 95 % of the answers do not exceed.
    const size_t rank = (micros.size() * 95 + 99) / 100;
    // rank is at least 1 because micros is not empty: one time gives rank 1, twenty give rank 19,
    // a full ring of 1000 gives 950.
    stats.P95Ms = ms(micros[rank - 1]);
    return stats;
}

// Slots are scanned by index, so the list is ascending; Reset does not remove stations from it.
std::vector<uint8_t> TLinkQuality::Stations() const {
    std::vector<uint8_t> stations;
    for (size_t i = 0; i < FStations.size(); ++i)
        if (FStations[i].load(std::memory_order_acquire))
            stations.push_back(static_cast<uint8_t>(i));
    return stations;
}

// Zeroes counters instead of freeing records, since Count may hold a reference from Entry; old
// times stay in the ring but, with Samples at 0, Stats reads only slots written after the reset.
void TLinkQuality::Reset() {
    constexpr auto relaxed = std::memory_order_relaxed;
    for (auto& slot : FStations) {
        TStation* entry = slot.load(std::memory_order_acquire);
        if (!entry)
            continue;
        for (auto* counter : {&entry->Requests, &entry->Answers, &entry->TimeOuts,
                              &entry->CheckFieldErrors, &entry->OtherErrors, &entry->Samples})
            counter->store(0, relaxed);
        for (auto& counter : entry->Exceptions)
            counter.store(0, relaxed);
    }
}
