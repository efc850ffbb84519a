/*
 * The constructor begins the transaction and the destructor rolls it back while open; Commit ends
 * it either way.
 */
#include "store/Transaction.h"

#include "store/Query.h"

Transaction::Transaction(Query& query) : m_query(query), m_open(query.execute("BEGIN IMMEDIATE TRANSACTION;")) {}

Transaction::~Transaction()
{
    if (m_open)
        m_query.execute("ROLLBACK;");
}

bool Transaction::Commit()
{
    if (!m_open)
        return false;
    // Cleared before END, so a failed commit is rolled back once, here, and the destructor adds no
    // second ROLLBACK.
    m_open = false;
    if (m_query.execute("END TRANSACTION;"))
        return true;
    m_failure = m_query.last_error();
    m_query.execute("ROLLBACK;");
    return false;
}
