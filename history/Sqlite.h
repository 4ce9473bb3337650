// SPDX-License-Identifier: GPL-3.0-or-later
// A thin hold on SQLite's C interface: a connection and its prepared statements, closed by
// their destructors. Values only ever reach SQL as bound parameters.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace qm52::history {

// A failed SQLite call: its result code (SQLITE_FULL, SQLITE_CORRUPT, ...) and message.
class SqliteError : public std::runtime_error {
  public:
    SqliteError(int code, const std::string& message);
    int Code() const { return m_code; }
    // The primary code says the file is no database or is damaged.
    bool Corrupt() const;

  private:
    int m_code;
};

class Statement;

class Connection {
  public:
    enum class Mode { ReadWrite, ReadOnly };
    // Opens (ReadWrite: creates) the file; throws SqliteError.
    Connection(const std::string& path, Mode mode);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs statements without parameters (schema, pragmas, BEGIN/COMMIT).
    void Execute(const char* sql);
    Statement Prepare(const char* sql);
    std::int64_t Changes() const;
    sqlite3* Handle() const { return m_db; }
    [[noreturn]] void Fail(int code) const;

  private:
    sqlite3* m_db = nullptr;
};

class Statement {
  public:
    Statement(Connection& connection, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Parameters count from 1, as in SQLite.
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, const std::string& value);
    Statement& BindNull(int index);
    // True while a row is there to read; false when done.
    bool Step();
    // Step until done, then Reset.
    void Run();
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

  private:
    Connection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
};

// BEGIN IMMEDIATE to COMMIT; rolled back when left by an exception.
class Transaction {
  public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

  private:
    Connection& m_connection;
    bool m_open = true;
};

}  // namespace qm52::history
