#pragma once
// A write transaction on the connection a Query holds, rolled back unless it was committed.
// The write lock is taken at the start: a transaction that read first and then wanted to write
// while another connection was writing would be refused at once, without the lock wait, so
// another connection's write makes this one wait for its commit instead.
class Query;

class Transaction {
public:
    explicit Transaction(Query& query);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the transaction began (the store answered BEGIN).
    bool Open() const { return m_open; }
    // A commit that fails (the store busy past the wait) leaves the transaction open: it is
    // rolled back here and now, never left holding its locks on a connection that is kept.
    bool Commit();
    // The store's result code of a commit that failed (the rollback after it has one of its own).
    int CommitFailure() const { return m_failure; }

private:
    Query& m_query;
    bool m_open;
    int m_failure = 0;
};
