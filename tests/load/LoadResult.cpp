/*
 * Turns the records of a run into figures: throughput, latency percentiles per kind, counts per
 * outcome, and the highest score per account. Every figure is computed from FRecords each time it
 * is asked for.
 */
#include "tests/load/LoadResult.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string TLoadRecord::Outcome() const
{
    // A status of 503 with the error "database unavailable", for example, gives "503 database
    // unavailable".
    if (Status == 0)
        return "no answer";
    std::string outcome = std::to_string(Status);
    if (!Error.empty())
        outcome += ' ' + Error;
    return outcome;
}

TLoadResult::TLoadResult(std::vector<TLoadRecord> ARecords, std::int64_t AElapsedUs, int AAccounts)
    : FRecords(std::move(ARecords))
    , FElapsedUs(AElapsedUs)
    , FAccounts(AAccounts)
{}

double TLoadResult::RequestsPerSecond() const
{
    const auto answered = std::count_if(FRecords.begin(), FRecords.end(),
                                        [](const TLoadRecord &ARecord) { return ARecord.Status; });
    // For example, 400 answers in 2,000,000 µs give 200 per second.
    return FElapsedUs > 0 ? double(answered) * 1e6 / double(FElapsedUs) : 0;
}

double TLoadResult::LatencyMs(TKind AKind, double AFraction) const
{
    std::vector<std::int64_t> latencies;
    for (const TLoadRecord &record : FRecords) {
        if (record.Kind == AKind && record.Status != 0)
            latencies.push_back(record.LatencyUs);
    }
    if (latencies.empty())
        return 0;
    // The nearest-rank percentile: the smallest latency that AFraction of them do not exceed.
    const double rank = std::ceil(AFraction * double(latencies.size()));
    const auto index =
        static_cast<std::size_t>(std::clamp(rank, 1.0, double(latencies.size()))) - 1;
    // nth_element puts the index-th smallest value at that place without a full sort, working on
    // the local copy.
    std::nth_element(latencies.begin(), latencies.begin() + std::ptrdiff_t(index), latencies.end());
    return double(latencies[index]) / 1000;
}

std::map<std::string, long> TLoadResult::Outcomes() const
{
    std::map<std::string, long> outcomes;
    for (const TLoadRecord &record : FRecords)
        ++outcomes[record.Outcome()];
    return outcomes;
}

std::vector<int> TLoadResult::AcknowledgedBest() const
{
    return HighestScores(true);
}

std::vector<int> TLoadResult::SentBest() const
{
    return HighestScores(false);
}

std::vector<int> TLoadResult::HighestScores(bool AAcknowledgedOnly) const
{
    // Accounts with no matching add keep -1. record.Account must lie in 0 to FAccounts - 1.
    std::vector<int> best(std::size_t(FAccounts), -1);
    for (const TLoadRecord &record : FRecords) {
        if (record.Kind == TKind::Add && (!AAcknowledgedOnly || record.Status == 200))
            best[std::size_t(record.Account)] =
                std::max(best[std::size_t(record.Account)], record.Score);
    }
    return best;
}

std::string TLoadResult::Summary() const
{
    long adds = 0;
    for (const TLoadRecord &record : FRecords)
        adds += record.Kind == TKind::Add;
    char line[256];
    std::string text;
    // snprintf cuts any text longer than the 256-byte line to fit.
    std::snprintf(line, sizeof line, "%zu requests (%ld add, %ld top) in %.2f s: %.1f answered/s\n",
                  FRecords.size(), adds, long(FRecords.size()) - adds, ElapsedSeconds(),
                  RequestsPerSecond());
    text += line;
    for (const auto &[kind, name] : {std::pair{TKind::Add, "add"}, std::pair{TKind::Top, "top"}}) {
        std::snprintf(line, sizeof line, "%s latency ms: p50 %.1f, p90 %.1f, p99 %.1f, max %.1f\n",
                      name, LatencyMs(kind, 0.5), LatencyMs(kind, 0.9), LatencyMs(kind, 0.99),
                      LatencyMs(kind, 1));
        text += line;
    }
    // std::map lists the outcomes in string order, so "200" comes before "429", which comes before
    // "no answer".
    for (const auto &[outcome, count] : Outcomes()) {
        std::snprintf(line, sizeof line, "%s: %ld\n", outcome.c_str(), count);
        text += line;
    }
    return text;
}
