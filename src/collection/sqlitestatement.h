#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQLite statement, finalised when it goes. Every value from outside (a path, the
// DJ's words) reaches SQLite through Bind, never through the statement's text.
class SqliteStatement {
public:
  using Value = std::variant<std::monostate, qint64, double, QString>;

  // Prepares sql on db; IsValid() says whether it took, ErrorText() why not.
  SqliteStatement(sqlite3* db, const char* sql);
  SqliteStatement(sqlite3* db, const QByteArray& sql) : SqliteStatement(db, sql.constData()) {}
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool IsValid() const { return statement_ != nullptr; }

  // Binds the parameter at position (from 1).
  void Bind(int position, const Value& value);
  void Bind(int position, qint64 value) { Bind(position, Value(value)); }
  void Bind(int position, const QString& value) { Bind(position, Value(value)); }
  // Binds the values to ?1, ?2, ... in order.
  void BindAll(const std::vector<Value>& values);

  // Runs the statement one step: true while a row stands ready; false at its end or on an error
  // (then Failed() and LastCode() tell).
  bool Step();
  // Runs the statement to its end; true when it finished without an error.
  bool Run();
  // Ready to run again with new values.
  void Reset();

  qint64 Int(int column) const;
  double Real(int column) const;
  QString Text(int column) const;
  bool IsNull(int column) const;

  bool Failed() const { return failed_; }
  int LastCode() const { return lastCode_; }

private:
  sqlite3_stmt* statement_ = nullptr;
  bool failed_ = false;
  int lastCode_ = 0;
};

// The text of the connection's last error.
QString SqliteErrorText(sqlite3* db);
// Runs SQL without values (schema, pragmas); true when every statement in it ran.
bool SqliteExecute(sqlite3* db, const char* sql);
