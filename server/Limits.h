#pragma once

#include "server/ServiceOptions.h"

#include <QString>

#include <memory>

class TScoreStore;

// The limits on submissions per client address and on wrong passwords per name, kept in this
// process or, with PostgreSQL, in the database, so that every instance of the service enforces
// the same limit and a restart forgets nothing. Safe to call from any thread.
class TLimits
{
public:
    enum class TVerdict {
        Allowed,
        Refused,
        Unavailable, // the database did not answer: refused too, to be safe
    };
    enum class TCheck { Failed, Succeeded, Undecided };

    struct TReservation
    {
        TVerdict Verdict = TVerdict::Unavailable;
        int RetryAfter = 0;
        bool Slow = false; // the name is under attack and the address is not known to its owner
        qint64 Ticket = 0; // what FinishCheck needs to find the reservation again
    };

    virtual ~TLimits() = default;

    // Whether the calls wait for a database, and so must not run where connections are served.
    virtual bool IsShared() const = 0;
    // Takes one submission from AClient's allowance; ARetryAfter is set when refused.
    virtual TVerdict TakeSubmission(const QString &AClient, int &ARetryAfter) = 0;
    // Reserves one password check of the account AName (its folded name) from AClient. A
    // reservation counts as a wrong password until FinishCheck says otherwise.
    virtual TReservation ReserveCheck(const QString &AName, const QString &AClient) = 0;
    virtual void FinishCheck(const QString &AName, const QString &AClient, qint64 ATicket,
                             TCheck AResult) = 0;
    // Forgets what no longer counts.
    virtual void Prune() = 0;

    static std::unique_ptr<TLimits> InMemory(const TServiceOptions &AOptions);
    static std::unique_ptr<TLimits> InDatabase(const TServiceOptions &AOptions,
                                               TScoreStore &AStore);

    // How long an address that gave a name's right password skips that name's slow lane.
    static constexpr qint64 KnownClientMs = 30LL * 24 * 3600 * 1000;
};
