// The link figures of the stations: counters by kind, the response times of the last answers,
// figures since an earlier snapshot, and counting from several threads at once.
#include "modbus/link_quality.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Clock = TLinkQuality::Clock;
using std::chrono::milliseconds;

// A request that took ms milliseconds.
void Answered(TLinkQuality& link, uint8_t station, int ms) {
    // The start time lies ms in the past, so the response time Count measures up to now is about
    // ms.
    link.Count(station, loAnswer, Clock::now() - milliseconds(ms));
}

TEST(LinkQualityTest, CountsEveryKindAtItsStation) {
    TLinkQuality link;
    Answered(link, 3, 10);
    link.Count(3, loException, Clock::now() - milliseconds(12), 2);
    link.Count(3, loException, Clock::now(), 99); // a code beyond the table
    link.Count(3, loTimeOut, Clock::now() - milliseconds(500));
    link.Count(3, loCheckField, Clock::now());
    link.Count(3, loOtherError, Clock::now());
    Answered(link, 9, 1);
    // Station 3 has six requests: a plain answer and two exception answers make three answers, and
    // the time-out, check-field and other errors count once each.
    const TLinkStats s = link.Stats(3);
    EXPECT_EQ(s.Requests, 6u);
    EXPECT_EQ(s.Answers, 3u) << "an exception answer is an answer";
    EXPECT_EQ(s.TimeOuts, 1u);
    EXPECT_EQ(s.CheckFieldErrors, 1u);
    EXPECT_EQ(s.OtherErrors, 1u);
    EXPECT_EQ(s.Exceptions[2], 1u);
    // Code 99 lies beyond the exception table and is counted in slot 0.
    EXPECT_EQ(s.Exceptions[0], 1u);
    EXPECT_EQ(s.ExceptionAnswers(), 2u);
    EXPECT_EQ(s.TimedAnswers, 3u) << "the time-out has no response time";
    // The largest timed response is the 12 ms exception answer; the 500 ms time-out is not timed.
    EXPECT_NEAR(s.MaxMs, 12, 1);
    EXPECT_EQ(link.Stats(9).Requests, 1u);
    // A station never counted gives zeroes and is not listed; Stations gives only the counted
    // ones, in ascending order.
    EXPECT_EQ(link.Stats(4).Requests, 0u);
    EXPECT_EQ(link.Stations(), (std::vector<uint8_t>{3, 9}));
    link.Reset();
    EXPECT_EQ(link.Stats(3).Requests, 0u);
    EXPECT_EQ(link.Stats(3).TimedAnswers, 0u);
}

// The answers take 1000 ms down to 1 ms, all inside the window, so the mean is (1 + 1000) / 2 =
// 500.5 and the 95th percentile is about 950.
TEST(LinkQualityTest, ResponseTimesOfTheLastThousandAnswers) {
    TLinkQuality link;
    for (int ms = 1000; ms >= 1; --ms)
        Answered(link, 1, ms);
    TLinkStats s = link.Stats(1);
    EXPECT_EQ(s.TimedAnswers, 1000u);
    EXPECT_NEAR(s.MinMs, 1, 0.5);
    EXPECT_NEAR(s.MeanMs, 500.5, 0.5);
    EXPECT_NEAR(s.P95Ms, 950, 0.5);
    EXPECT_NEAR(s.MaxMs, 1000, 0.5);

    const TLinkStats before = s;
    for (int i = 0; i < 20; ++i)
        Answered(link, 1, 5);
    link.Count(1, loTimeOut, Clock::now());
    // With the snapshot the figures are differences: 20 answers plus one time-out make 21
    // requests, and only the twenty 5 ms answers are timed.
    s = link.Stats(1, &before);
    EXPECT_EQ(s.Requests, 21u);
    EXPECT_EQ(s.TimeOuts, 1u);
    EXPECT_EQ(s.TimedAnswers, 20u) << "only the answers since the earlier snapshot";
    EXPECT_NEAR(s.MaxMs, 5, 0.5);
    s = link.Stats(1);
    EXPECT_EQ(s.TimedAnswers, 1000u);
    EXPECT_NEAR(s.MaxMs, 980, 0.5) << "the 20 oldest answers (1000 to 981 ms) left the window";
    // The 1 ms answer is still among the 980 older answers left in the window.
    EXPECT_NEAR(s.MinMs, 1, 0.5);
}

// Four threads count 2000 requests each over stations 0 to 2; thread 0 counts only time-outs. A
// fifth thread reads Stats while they count.
TEST(LinkQualityTest, ThreadsCountAtOnceWithoutLosingARequest) {
    TLinkQuality link;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&link, t] {
            for (int i = 0; i < 2000; ++i)
                link.Count(static_cast<uint8_t>(i % 3), t == 0 ? loTimeOut : loAnswer,
                           Clock::now());
        });
    threads.emplace_back([&link] {
        for (int i = 0; i < 50; ++i)
            (void)link.Stats(static_cast<uint8_t>(i % 3));
    });
    for (auto& thread : threads)
        thread.join();
    uint64_t requests = 0, timeOuts = 0;
    // Summed over every station: 4 × 2000 = 8000 requests, of which thread 0's 2000 are time-outs.
    for (uint8_t station : link.Stations()) {
        requests += link.Stats(station).Requests;
        timeOuts += link.Stats(station).TimeOuts;
    }
    EXPECT_EQ(requests, 8000u);
    EXPECT_EQ(timeOuts, 2000u);
}

} // namespace
