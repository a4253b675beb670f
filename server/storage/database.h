#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

// A statement that failed for a reason the caller cannot act on (disk full, lost connection,
// broken schema). The HTTP layer turns it into a 500 answer.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One connection to SQLite (a file) or PostgreSQL (a postgresql:// URL), brought to the current
// schema on open. Every statement with values is prepared once and reused with bound values.
class Database
{
public:
    enum class Dialect {
        Sqlite,
        Postgres
    };
    using Row = QVariantList;

    // spec: a file path (optionally prefixed "sqlite:") or postgresql://user:password@host:port/name
    // with libpq options such as sslmode or host (a socket folder) as query items.
    static std::unique_ptr<Database> open(const QString &spec, QString *error);
    // A configured but unopened connection for spec, for tools that manage databases themselves.
    static QSqlDatabase connection(const QString &spec, const QString &connectionName);
    static bool isPostgres(const QString &spec);
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] Dialect dialect() const { return m_dialect; }
    [[nodiscard]] int schemaVersion();

    QList<Row> select(const QString &sql, const QVariantList &values = {});
    std::optional<Row> selectOne(const QString &sql, const QVariantList &values = {});
    // Answers the number of rows the statement changed.
    int execute(const QString &sql, const QVariantList &values = {});

    // Schema: the transaction waits for, and holds off, every other one that asks for this lock.
    enum class Lock {
        None,
        Schema
    };

    // Runs work in one transaction; an exception rolls it back and propagates.
    template<typename Work> auto transaction(Work &&work, Lock lock = Lock::None)
    {
        begin(lock);
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                commit();
            } else {
                auto result = work();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    Database(const QSqlDatabase &connection, Dialect dialect);

    void enterWalMode();
    bool migrate(QString *error);
    void setSchemaVersion(int version);
    QSqlQuery &run(const QString &sql, const QVariantList &values);
    void begin(Lock lock);
    void commit();
    void rollback();

    QSqlDatabase m_connection;
    Dialect m_dialect;
    QHash<QString, QSqlQuery> m_statements;
    QSqlQuery m_direct;
};
