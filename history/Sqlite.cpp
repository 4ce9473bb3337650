// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/Sqlite.h"

#include <sqlite3.h>

namespace qm52::history {

// Wraps SQLite calls so that failures become SqliteError and handles are released by destructors.
// A Connection prepares Statements, which are bound, stepped and reset for the next use; they keep
// a reference to their Connection, which must outlive them. A Transaction brackets writes on the
// same Connection and rolls back unless Commit succeeded.
SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), m_code(code) {}

bool SqliteError::Corrupt() const {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Connection::Connection(const std::string& path, Mode mode) {
    const int flags =
        mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // NOMUTEX drops SQLite's own lock on the connection, so it and its statements must not be used
    // by two threads at once.
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The handle is
        // closed here because no destructor runs when a constructor throws.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc, path + ": " + message);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

Connection::~Connection() { sqlite3_close_v2(m_db); }

void Connection::Fail(int code) const { throw SqliteError(code, sqlite3_errmsg(m_db)); }

void Connection::Execute(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
}

Statement Connection::Prepare(const char* sql) { return Statement(*this, sql); }

std::int64_t Connection::Changes() const { return sqlite3_changes64(m_db); }

Statement::Statement(Connection& connection, const char* sql) : m_connection(connection) {
    const int rc = sqlite3_prepare_v3(connection.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT,
                                      &m_statement, nullptr);
    if (rc != SQLITE_OK) connection.Fail(rc);
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_statement(other.m_statement) {
    other.m_statement = nullptr;
}

// A moved-from statement holds null, which sqlite3_finalize ignores.
Statement::~Statement() { sqlite3_finalize(m_statement); }

Statement& Statement::Bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK) m_connection.Fail(rc);
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    const int rc = sqlite3_bind_double(m_statement, index, value);
    if (rc != SQLITE_OK) m_connection.Fail(rc);
    return *this;
}

Statement& Statement::Bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so value may be a temporary.
    const int rc = sqlite3_bind_text(m_statement, index, value.data(),
                                     static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) m_connection.Fail(rc);
    return *this;
}

Statement& Statement::BindNull(int index) {
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK) m_connection.Fail(rc);
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Resetting before the throw leaves the statement ready to be run again.
    sqlite3_reset(m_statement);
    m_connection.Fail(rc);
}

void Statement::Run() {
    while (Step()) {
    }
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the bindings; clearing them makes a parameter left unbound next time
    // NULL instead of the previous row's value.
    sqlite3_clear_bindings(m_statement);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// Columns count from 0, unlike parameters. A NULL reads as 0 here, so ask IsNull where the
// difference matters.
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(m_statement, column); }

double Statement::Real(int column) const { return sqlite3_column_double(m_statement, column); }

std::string Statement::Text(int column) const {
    const auto* text = sqlite3_column_text(m_statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

Transaction::Transaction(Connection& connection) : m_connection(connection) {
    // IMMEDIATE takes the write lock now, so a competing writer shows up here and not at the first
    // write.
    m_connection.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Calls SQLite directly because Execute could throw, which a destructor must not do while an
    // exception unwinds.
    if (m_open) sqlite3_exec(m_connection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
    m_connection.Execute("COMMIT");
    // Cleared only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_open = false;
}

}  // namespace qm52::history
