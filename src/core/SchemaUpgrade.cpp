#include "SchemaUpgrade.h"

#include "Backup.h"
#include "Dialect.h"
#include "Sql.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace ovantis {

static const QString kStepFolder = QStringLiteral(":/database/upgrade");
static const QRegularExpression kStepName(QStringLiteral("^(\\d{4})_[^.]+(\\.([a-z]+))?\\.sql$"));

QList<UpgradeStep> shippedUpgradeSteps(const QString& engine)
{
    QList<UpgradeStep> out;
    const QDir dir(kStepFolder);
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = kStepName.match(f);
        if (!m.hasMatch())
            continue;
        if (m.hasCaptured(3) && m.captured(3) != engine)
            continue;
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        out.append({m.captured(1).toInt(), f, QString::fromUtf8(file.readAll())});
    }
    std::stable_sort(out.begin(), out.end(), [](const UpgradeStep& a, const UpgradeStep& b) {
        return a.version < b.version;
    });
    return out;
}

static int latestVersion(const QList<UpgradeStep>& steps)
{
    int v = 1;
    for (const UpgradeStep& s : steps)
        v = std::max(v, s.version);
    return v;
}

int programSchemaVersion()
{
    // Both engines ship the same versions; a step may exist for one engine only. The names of
    // the steps suffice, and they are compiled in: counted once.
    static const int version = [] {
        int v = 1;
        const QStringList files =
            QDir(kStepFolder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& f : files) {
            const QRegularExpressionMatch m = kStepName.match(f);
            if (m.hasMatch() && (!m.hasCaptured(3) || m.captured(3) == QLatin1String("sqlite") ||
                                 m.captured(3) == QLatin1String("postgres")))
                v = std::max(v, m.captured(1).toInt());
        }
        return v;
    }();
    return version;
}

static bool hasVersionTable(QSqlDatabase& db)
{
    return db.tables().contains(QStringLiteral("sys_schema_version"), Qt::CaseInsensitive);
}

int schemaVersion(QSqlDatabase& db, QString* error)
{
    if (!hasVersionTable(db))
        return 1;
    const auto row =
        sql::firstRow(db, QStringLiteral("select max(version) from sys_schema_version"), {}, error);
    if (!row)
        return -1;
    return row->isEmpty() || row->value(0).isNull() ? 1 : row->value(0).toInt();
}

bool applyUpgradeSteps(QSqlDatabase& db, const QList<UpgradeStep>& steps, int targetVersion,
                       QString* error)
{
    QSqlQuery q(db);
    if (!hasVersionTable(db)) {
        if (!sql::exec(q,
                       QStringLiteral("create table sys_schema_version (version integer not null)"),
                       {}, error) ||
            !sql::exec(q, QStringLiteral("insert into sys_schema_version (version) values (1)"), {},
                       error))
            return false;
    }
    const int from = schemaVersion(db, error);
    if (from < 0)
        return false;
    int reached = std::max(from, targetVersion);
    for (const UpgradeStep& step : steps) {
        if (step.version <= from)
            continue;
        QString err;
        if (!runSqlScript(db, step.sql, &err)) {
            if (error)
                *error = step.name + QStringLiteral(": ") + err;
            return false;
        }
    }
    if (reached != from) {
        if (!sql::exec(q, QStringLiteral("update sys_schema_version set version = :v"),
                       {{QStringLiteral("v"), reached}}, error))
            return false;
    }
    return true;
}

QString sqliteDamage(QSqlDatabase& db, bool thorough)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                               "lower(name) = 'sys_yhxx'")) ||
        !q.next())
        return sql::reason(q.lastError());
    if (q.value(0).toInt() == 0)
        return QStringLiteral("no table sys_yhxx");
    q.finish();
    // A file cut short holds fewer bytes than its header's pages: found without reading them.
    const auto pages = sql::firstRow(db, QStringLiteral("pragma page_count"), {}, nullptr);
    const auto pageSize = sql::firstRow(db, QStringLiteral("pragma page_size"), {}, nullptr);
    const QFileInfo file(db.databaseName());
    if (pages && pageSize && !pages->isEmpty() && !pageSize->isEmpty() && file.exists() &&
        file.size() < pages->value(0).toLongLong() * pageSize->value(0).toLongLong())
        return QStringLiteral("file shorter than its pages");
    // Every page is read only where it matters: before an upgrade and of a backup to restore
    // (on every opening it would slow the start of a large register).
    if (!thorough)
        return QString();
    if (!q.exec(QStringLiteral("pragma quick_check")) || !q.next())
        return sql::reason(q.lastError());
    const QString verdict = q.value(0).toString();
    q.finish();
    return verdict == QLatin1String("ok") ? QString() : verdict;
}

// A damaged file is refused before anything reads, copies or changes it.
static bool refuseDamaged(QSqlDatabase& db, QString* error, bool thorough = false)
{
    if (engineOf(db) != Engine::Sqlite)
        return false;
    const QString damage = sqliteDamage(db, thorough);
    if (damage.isEmpty())
        return false;
    qWarning("damaged database %s: %s", qPrintable(db.databaseName()), qPrintable(damage));
    if (error)
        *error = kDamagedDatabase;
    return true;
}

UpgradeResult upgradeDatabase(QSqlDatabase& db, const ConnectionSettings& settings, QString* error,
                              QString* backupFile, bool backupFirst)
{
    if (refuseDamaged(db, error))
        return UpgradeResult::Damaged;
    // Nearly every opening finds the database up to date, which needs the versions only; the
    // scripts of the steps are read when there is something to do.
    if (hasVersionTable(db)) {
        const auto row = sql::firstRow(
            db, QStringLiteral("select max(version) from sys_schema_version"), {}, nullptr);
        if (row && !row->isEmpty() && !row->value(0).isNull() &&
            row->value(0).toInt() == programSchemaVersion())
            return UpgradeResult::UpToDate;
    }
    if (refuseDamaged(db, error, true))
        return UpgradeResult::Damaged;
    return upgradeDatabase(db, settings, shippedUpgradeSteps(engineName(engineOf(db))),
                           programSchemaVersion(), error, backupFile, backupFirst);
}

// The copy before an upgrade, made while `db` holds the write lock: VACUUM cannot run inside
// that transaction, so a second connection to the same file reads it (readers are not blocked
// by the lock) and writes the copy.
static bool copyUnderLock(QSqlDatabase& db, const ConnectionSettings& settings, QString* file,
                          QString* error)
{
    const QString name = db.connectionName() + QStringLiteral("_upgrade_copy");
    bool ok = false;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        reader.setDatabaseName(db.databaseName());
        reader.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!reader.open()) {
            if (error)
                *error = sql::reason(reader.lastError());
        } else {
            ok = copySqliteDatabase(reader, settings, QStringLiteral("-before-upgrade"), file,
                                    error);
        }
        reader.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

static QString tooNewMessage(int found, int known)
{
    return QStringLiteral("数据库的版本(%1)比本程序(%2)新,请使用新版本的程序!")
        .arg(found)
        .arg(known);
}

UpgradeResult upgradeDatabase(QSqlDatabase& db, const ConnectionSettings& settings,
                              const QList<UpgradeStep>& steps, int targetVersion, QString* error,
                              QString* backupFile, bool backupFirst)
{
    const int target = std::max(targetVersion, latestVersion(steps));
    QString err;
    int found = schemaVersion(db, &err);
    if (found < 0) {
        if (error)
            *error = QStringLiteral("不能读取数据库的版本: ") + err;
        return UpgradeResult::Failed;
    }
    if (found > target) {
        if (error)
            *error = tooNewMessage(found, target);
        return UpgradeResult::TooNew;
    }
    if (found == target && hasVersionTable(db))
        return UpgradeResult::UpToDate;

    if (found < target && refuseDamaged(db, error))
        return UpgradeResult::Damaged;

    const Engine engine = engineOf(db);
    QSqlQuery q(db);
    // Take the write lock first: a second program opening the same old database waits here and
    // then finds it upgraded.
    const bool begun =
        engine == Engine::Sqlite
            ? sql::exec(q, QStringLiteral("begin immediate"), {}, &err)
            : (sql::exec(q, QStringLiteral("begin"), {}, &err) &&
               sql::exec(q, QStringLiteral("select pg_advisory_xact_lock(73516001)"), {}, &err));
    if (!begun) {
        if (error)
            *error = QStringLiteral("升级数据库失败: ") + err;
        if (engine == Engine::Postgres)
            q.exec(QStringLiteral("rollback"));
        return UpgradeResult::Failed;
    }
    q.finish();
    found = schemaVersion(db, &err);
    bool ok = found >= 0;
    UpgradeResult result = UpgradeResult::Upgraded;
    if (ok && found > target) {
        err = tooNewMessage(found, target);
        result = UpgradeResult::TooNew;
        ok = false;
    }
    // Another program may have upgraded the database while this one waited for the lock: then
    // there is nothing to copy or to do.
    if (ok && found == target && hasVersionTable(db)) {
        QSqlQuery r(db);
        r.exec(QStringLiteral("rollback"));
        return UpgradeResult::UpToDate;
    }
    // Before any change, a consistent copy of the file as it was, so that an upgrade that goes
    // wrong in a way no transaction can catch still leaves the centre its data. It is taken under
    // the write lock, so programs opening the same old database at once make one copy. pg_dump
    // reads through its own connection; this transaction holds no table lock yet.
    if (ok && backupFirst && found < target) {
        QString copy;
        if (engine == Engine::Sqlite
                ? copyUnderLock(db, settings, &copy, &err)
                : dumpPostgresDatabase(settings, QStringLiteral("-before-upgrade"), &copy, &err)) {
            if (backupFile)
                *backupFile = copy;
        } else {
            err = QStringLiteral("升级数据库前不能备份: ") + err;
            result = UpgradeResult::Failed;
            ok = false;
        }
    }
    ok = ok && applyUpgradeSteps(db, steps, target, &err);
    if (ok) {
        QSqlQuery c(db);
        ok = sql::exec(c, QStringLiteral("commit"), {}, &err);
    }
    if (!ok) {
        QSqlQuery r(db);
        r.exec(QStringLiteral("rollback"));
        if (error)
            *error =
                result == UpgradeResult::Upgraded ? QStringLiteral("升级数据库失败: ") + err : err;
        return result == UpgradeResult::TooNew ? result : UpgradeResult::Failed;
    }
    return result;
}

} // namespace ovantis
