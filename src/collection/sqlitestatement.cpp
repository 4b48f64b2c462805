/*
 * Wraps one prepared SQLite statement and two helpers for a connection. A statement is prepared
 * once, given values by position, stepped row by row, read by column, then reset to run again. A
 * prepare that fails leaves a null statement, so each later call either does nothing or returns
 * false.
 */
#include "collection/sqlitestatement.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  // A length of -1 makes SQLite read the text up to its terminating NUL.
  lastCode_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  if (lastCode_ != SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    failed_ = true;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::Bind(int position, const Value& value) {
  if (!statement_) {
    return;
  }
  if (const auto* whole = std::get_if<qint64>(&value)) {
    sqlite3_bind_int64(statement_, position, *whole);
  } else if (const auto* real = std::get_if<double>(&value)) {
    sqlite3_bind_double(statement_, position, *real);
  } else if (const auto* text = std::get_if<QString>(&value)) {
    const QByteArray bytes = text->toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local UTF-8 array is freed when
    // this branch ends.
    sqlite3_bind_text(statement_, position, bytes.constData(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(statement_, position);
  }
}

void SqliteStatement::BindAll(const std::vector<Value>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers its parameters from 1, so value i goes to ?i+1. This matches the ?1, ?2, …
    // placeholders that SearchSql's builder writes in order.
    Bind(static_cast<int>(i) + 1, values[i]);
  }
}

bool SqliteStatement::Step() {
  if (!statement_) {
    return false;
  }
  lastCode_ = sqlite3_step(statement_);
  if (lastCode_ == SQLITE_ROW) {
    return true;
  }
  // SQLITE_DONE is a normal end. Any other code marks the statement as failed.
  failed_ = lastCode_ != SQLITE_DONE;
  return false;
}

bool SqliteStatement::Run() {
  // The rows are stepped through and dropped. This suits statements that return no rows worth
  // reading.
  while (Step()) {
  }
  return statement_ && !failed_;
}

void SqliteStatement::Reset() {
  if (statement_) {
    sqlite3_reset(statement_);
    // The bindings are cleared too, so any parameter not bound again runs as NULL.
    sqlite3_clear_bindings(statement_);
  }
  failed_ = false;
}

qint64 SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::Real(int column) const { return sqlite3_column_double(statement_, column); }

QString SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // A NULL column gives a null pointer and so an empty QString. The byte count is read after the
  // text, which keeps text that holds a NUL whole.
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement_, column)) : QString();
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

QString SqliteErrorText(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

bool SqliteExecute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
