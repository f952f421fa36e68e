#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One request of a load run as its client saw it.
struct TLoadRecord
{
    enum class TKind { Add, Top };

    TKind Kind = TKind::Top;
    int Status = 0;           // 0 when no answer came
    std::int64_t StartUs = 0; // since the run began
    std::int64_t LatencyUs = 0;
    int Account = -1; // an add's account and the score it sent
    int Score = 0;
    int Best = -1;     // the best an add answered with success reported
    int TopValue = -1; // the value a top answered with success reported
    std::string Error; // an error answer's "error" text

    std::int64_t EndUs() const { return StartUs + LatencyUs; }
    // "200", "429", "503 database unavailable", "no answer": how the request ended.
    std::string Outcome() const;
};

// What a load run did, and the figures drawn from it.
class TLoadResult
{
public:
    using TKind = TLoadRecord::TKind;

    TLoadResult(std::vector<TLoadRecord> ARecords, std::int64_t AElapsedUs, int AAccounts);

    const std::vector<TLoadRecord> &Records() const { return FRecords; }
    double ElapsedSeconds() const { return double(FElapsedUs) / 1e6; }
    // Answered requests per second over the whole run.
    double RequestsPerSecond() const;
    // The latency in milliseconds below which AFraction of the answered requests of AKind
    // stayed (1: the slowest); 0 when there was none.
    double LatencyMs(TKind AKind, double AFraction) const;
    // How many requests ended in each outcome.
    std::map<std::string, long> Outcomes() const;
    // Per account, the highest score answered with success, or -1.
    std::vector<int> AcknowledgedBest() const;
    // Per account, the highest score sent, answered or not, or -1.
    std::vector<int> SentBest() const;
    // The figures as a few lines of text, for the log.
    std::string Summary() const;

private:
    // Per account, the highest score of its adds (only those answered with success when
    // AAcknowledgedOnly), or -1.
    std::vector<int> HighestScores(bool AAcknowledgedOnly) const;

    std::vector<TLoadRecord> FRecords;
    std::int64_t FElapsedUs;
    int FAccounts;
};
