#include "history/history_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRunnable>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <iterator>
#include <utility>
#include <vector>

namespace ixo {

Q_LOGGING_CATEGORY(lcHistory, "ixo.history", QtWarningMsg)

namespace {

// Texts from this size on are kept compressed when that makes them smaller.
constexpr qsizetype kCompressFrom = 64;

// How a text's body is kept (the `compressed` column): as it is, by zlib
// (qCompress; files of earlier versions), or as a zstd frame against the
// dictionary of its `dictionary` column (none when NULL).
enum Packing { kAsIs = 0, kZlib = 1, kZstd = 2 };

// A record's new texts from this many bytes make a dictionary, when they
// are at least twice the one in use: a first small record (a save) leaves
// the file without one, the first list read makes one.
constexpr qsizetype kDictionaryFrom = 4 * 1024;

// Records from this many bytes of texts are hashed and compressed on more
// than one thread.
constexpr qint64 kSharedFrom = 256 * 1024;

constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

// Each distinct text (a shape) once, found by its hash; `size` is the size
// of the text itself, `body` the text or its compressed form.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS texts ("
    " id INTEGER PRIMARY KEY,"
    " hash BLOB NOT NULL UNIQUE,"
    " size INTEGER NOT NULL,"
    " compressed INTEGER NOT NULL,"
    " body BLOB NOT NULL)",
    // One row for each version of a contract: its fields as received, when
    // and how it was seen.
    "CREATE TABLE IF NOT EXISTS versions ("
    " id INTEGER PRIMARY KEY,"
    " contract_id TEXT NOT NULL,"
    " seen_at INTEGER NOT NULL,"
    " how INTEGER NOT NULL,"
    " sync_target TEXT,"
    " corporation_id TEXT,"
    " project_id TEXT,"
    " repository_id TEXT,"
    " name TEXT NOT NULL,"
    " kind INTEGER NOT NULL,"
    " source INTEGER NOT NULL,"
    " path_or_operation TEXT,"
    " request_shape INTEGER REFERENCES texts(id),"
    " response_shape INTEGER REFERENCES texts(id),"
    " active INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS versions_of_contract ON versions(contract_id, id)",
    // When each project's list was last read.
    "CREATE TABLE IF NOT EXISTS project_loads ("
    " project_id TEXT PRIMARY KEY,"
    " loaded_at INTEGER NOT NULL)",
};

// What each version of the file adds to the one before it, run in order
// from the file's `user_version` on: a file of an earlier version keeps
// everything it holds and gains what is new. A file of a later version is
// read as it is.
constexpr const char* kMigrationTo2[] = {
    // The last project list read, in its order: the names offered when the
    // backend cannot be reached.
    "CREATE TABLE IF NOT EXISTS projects ("
    " position INTEGER PRIMARY KEY,"
    " project_id TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " seen_at INTEGER NOT NULL)",
};

// Texts compressed by zstd against a dictionary: the dictionaries, each kept
// once, and which one each text needs. Texts written before stay as they
// are (as they are, or by zlib).
constexpr const char* kMigrationTo3[] = {
    "CREATE TABLE IF NOT EXISTS dictionaries ("
    " id INTEGER PRIMARY KEY,"
    " body BLOB NOT NULL)",
    "ALTER TABLE texts ADD COLUMN dictionary INTEGER REFERENCES dictionaries(id)",
};

constexpr int kSchemaVersion = 3;

constexpr const char* kColumns =
    "v.id, v.contract_id, v.seen_at, v.how, v.sync_target, v.corporation_id, v.project_id,"
    " v.repository_id, v.name, v.kind, v.source, v.path_or_operation, v.request_shape,"
    " v.response_shape, v.active";

QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

// A text column: no value for NULL, else the text (an empty one included).
std::optional<QString> textAt(const QSqlQuery& query, int column) {
    if (query.isNull(column)) {
        return std::nullopt;
    }
    QString text = query.value(column).toString();
    return text.isNull() ? QStringLiteral("") : text;
}

void ownerOnly(const QString& path) {
    if (QFileInfo::exists(path)) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// Items shared out to the threads working on them in parts of a few, so
// that a thread that got large texts takes fewer; each part is marked once
// done, for whoever waits for it.
class Parts {
public:
    explicit Parts(std::size_t items)
        : _items(items), _count((items + kStep - 1) / kStep), _done(_count, false) {}

    std::size_t count() const { return _count; }
    std::size_t begin(std::size_t part) const { return part * kStep; }
    std::size_t end(std::size_t part) const { return qMin((part + 1) * kStep, _items); }

    // Takes the next part no one took yet; false when none is left.
    bool take(std::size_t& part) {
        part = _next.fetch_add(1, std::memory_order_relaxed);
        return part < _count;
    }
    // Leaves the parts not taken yet undone: no one takes them any more.
    void stop() { _next.store(_count, std::memory_order_relaxed); }

    void finished(std::size_t part) {
        const QMutexLocker locker(&_mutex);
        _done[part] = true;
        _changed.wakeAll();
    }
    bool done(std::size_t part) {
        const QMutexLocker locker(&_mutex);
        return _done[part];
    }
    void waitFor(std::size_t part) {
        QMutexLocker locker(&_mutex);
        while (!_done[part]) {
            _changed.wait(&_mutex);
        }
    }

private:
    static constexpr std::size_t kStep = 8;
    std::size_t _items;
    std::size_t _count;
    std::atomic<std::size_t> _next{0};
    QMutex _mutex;
    QWaitCondition _changed;
    std::vector<bool> _done;
};

// Threads of a pool working beside this one: each runs `share` with a
// compression context of its own. join() waits for those that started; one
// that had not started by then would find nothing left and is not waited for.
class Team {
public:
    Team(QThreadPool* pool, int helpers, std::function<void(TextCompression::Context&)> share)
        : _pool(pool), _share(std::move(share)) {
        for (int i = 0; i < helpers; ++i) {
            std::unique_ptr<QRunnable> helper(QRunnable::create([this] {
                TextCompression::Context context;
                _share(context);
                _finished.release();
            }));
            helper->setAutoDelete(false);
            _pool->start(helper.get());
            _helpers.push_back(std::move(helper));
        }
    }
    ~Team() { join(); }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    void join() {
        int working = 0;
        for (const std::unique_ptr<QRunnable>& helper : _helpers) {
            working += _pool->tryTake(helper.get()) ? 0 : 1;
        }
        _finished.acquire(working);
        _helpers.clear();
    }

private:
    QThreadPool* _pool;
    std::function<void(TextCompression::Context&)> _share;
    QSemaphore _finished;
    std::vector<std::unique_ptr<QRunnable>> _helpers;
};

}  // namespace

struct HistoryDatabase::Statements {
    QSqlQuery insertText;
    QSqlQuery insertVersion;
    QSqlQuery readText;
    QSqlQuery loaded;
    // A record's transaction: prepared once rather than at each record.
    QSqlQuery begin;
    QSqlQuery commit;

    explicit Statements(const QSqlDatabase& database)
        : insertText(database),
          insertVersion(database),
          readText(database),
          loaded(database),
          begin(database),
          commit(database) {
        // Named: Qt binds a value by its name for less than by its place.
        insertText.prepare(
            QStringLiteral("INSERT INTO texts (id, hash, size, compressed, body, dictionary) "
                           "VALUES (:id, :hash, :size, :compressed, :body, :dictionary)"));
        insertVersion.prepare(QStringLiteral(
            "INSERT INTO versions (contract_id, seen_at, how, sync_target, corporation_id, "
            "project_id, repository_id, name, kind, source, path_or_operation, request_shape, "
            "response_shape, active) VALUES (:contract_id, :seen_at, :how, :sync_target, "
            ":corporation_id, :project_id, :repository_id, :name, :kind, :source, "
            ":path_or_operation, :request_shape, :response_shape, :active)"));
        readText.prepare(
            QStringLiteral("SELECT compressed, body, size, dictionary FROM texts WHERE id = ?"));
        loaded.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO project_loads (project_id, loaded_at) VALUES (?, ?)"));
        begin.prepare(QStringLiteral("BEGIN"));
        commit.prepare(QStringLiteral("COMMIT"));
    }
};

// The texts a record adds: each new one once, with its hash and, once
// compressed, what is written of it; and for each version, where its texts
// are (a text the file holds by its id, a new one by its place here).
struct HistoryDatabase::NewTexts {
    struct Text {
        const QByteArray* text;
        QByteArray hash;
        QByteArray body;
        Packing packing = kAsIs;
        qint64 id = 0;  // once written
    };
    struct Reference {
        qint64 id = 0;         // a text the file holds
        qsizetype added = -1;  // or one of `added`
    };
    std::vector<Text> added;
    // Two for each version: its request's and its response's, none (no id,
    // nothing added) for no text.
    std::vector<Reference> references;
    qint64 bytes = 0;  // of the new texts
    // The dictionary the new texts are compressed with, and whether it is
    // new (then written with them).
    std::shared_ptr<TextCompression> compression;
    qint64 dictionary = 0;
    bool newDictionary = false;
};

HistoryDatabase::Statements& HistoryDatabase::statements() {
    if (!_statements) {
        _statements = std::make_unique<Statements>(QSqlDatabase::database(_connection, false));
    }
    return *_statements;
}

HistoryDatabase::HistoryDatabase(QString path, qint64 maxBytes)
    : _path(std::move(path)),
      _maxBytes(maxBytes),
      _connection(QStringLiteral("ixo-history-") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

HistoryDatabase::~HistoryDatabase() {
    _statements.reset();
    if (_opened) {
        QSqlDatabase::database(_connection, false).close();
    }
    QSqlDatabase::removeDatabase(_connection);
}

bool HistoryDatabase::ensureOpen() {
    if (_opened) {
        return true;
    }
    if (_stopped) {
        return false;
    }
    return open();
}

bool HistoryDatabase::open() {
    Opening opening = openFile();
    if (opening == Opening::unreadable) {
        // Not the history (or damaged): set aside, and a new one.
        setAside();
        opening = openFile();
    }
    if (opening == Opening::failed && !_stopped) {
        failed(_lastError);
    }
    return opening == Opening::ok;
}

HistoryDatabase::Opening HistoryDatabase::openFile() {
    const QFileInfo file(_path);
    QDir().mkpath(file.absolutePath());
    QFile::setPermissions(file.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!file.exists()) {
        // Made by us first, so that SQLite (and its WAL and shared-memory
        // files, which take its mode) never makes it readable by others.
        QFile created(_path);
        if (!created.open(QIODevice::WriteOnly)) {
            failedToStart(QStringLiteral("não foi possível criar o arquivo"));
            return Opening::failed;
        }
        created.close();
    }
    ownerOnly(_path);
    QSqlDatabase database = QSqlDatabase::contains(_connection)
                                ? QSqlDatabase::database(_connection, false)
                                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
    if (!database.isValid()) {
        failedToStart(QStringLiteral("o SQLite do Qt não está instalado"));
        return Opening::failed;
    }
    database.setDatabaseName(_path);
    if (!database.open()) {
        _lastError = database.lastError();
        return unreadable(_lastError) ? Opening::unreadable : Opening::failed;
    }
    _opened = true;
    QSqlQuery query(database);
    // Whether the file is a database, and a whole one.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next() ||
        query.value(0).toString() != QStringLiteral("ok")) {
        qCWarning(lcHistory) << "history unreadable:" << query.lastError().databaseText();
        _lastError = query.lastError();
        return query.lastError().type() == QSqlError::NoError || unreadable(_lastError)
                   ? Opening::unreadable
                   : Opening::failed;
    }
    query.finish();
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        _lastError = query.lastError();
        return unreadable(_lastError) ? Opening::unreadable : Opening::failed;
    }
    query.finish();
    // A crash of the program loses nothing committed in WAL mode; a power
    // cut may lose the last versions, never the file.
    query.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    if (!migrate(query)) {
        return unreadable(_lastError) ? Opening::unreadable : Opening::failed;
    }
    if (_maxBytes > 0 && query.exec(QStringLiteral("PRAGMA page_size")) && query.next()) {
        const qint64 pageSize = query.value(0).toLongLong();
        query.finish();
        query.exec(QStringLiteral("PRAGMA max_page_count = %1")
                       .arg(qMax<qint64>(1, _maxBytes / pageSize)));
    }
    query.finish();
    ownerOnly(_path + QStringLiteral("-wal"));
    ownerOnly(_path + QStringLiteral("-shm"));
    return Opening::ok;
}

bool HistoryDatabase::migrate(QSqlQuery& query) {
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        _lastError = query.lastError();
        return false;
    }
    const int version = query.value(0).toInt();
    query.finish();
    QSqlDatabase database = QSqlDatabase::database(_connection, false);
    if (!database.transaction()) {
        _lastError = database.lastError();
        return false;
    }
    bool done = true;
    const auto run = [&](const auto& statements) {
        for (const char* statement : statements) {
            done = done && query.exec(QString::fromLatin1(statement));
        }
    };
    // The first version's tables, made anew for a new file (and for one
    // that lost them).
    run(kSchema);
    if (version < 2) {
        run(kMigrationTo2);
    }
    if (version < 3) {
        run(kMigrationTo3);
    }
    if (version < kSchemaVersion) {
        done = done && query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    }
    if (done && database.commit()) {
        return true;
    }
    // The statement's error, for the caller to judge.
    _lastError =
        query.lastError().type() != QSqlError::NoError ? query.lastError() : database.lastError();
    database.rollback();
    return false;
}

bool HistoryDatabase::unreadable(const QSqlError& error) {
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

void HistoryDatabase::failedToStart(const QString& why) {
    _stopped = true;
    if (report) {
        report(QStringLiteral("O histórico deste workspace não pode ser gravado (%1); a edição "
                              "continua normalmente.")
                   .arg(why));
    }
}

void HistoryDatabase::setAside() {
    _statements.reset();
    if (_opened) {
        QSqlDatabase::database(_connection, false).close();
        _opened = false;
    }
    const QString suffix =
        QString::fromLatin1(kSetAsideInfix) +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    _setAside = _path + suffix;
    QFile::rename(_path, _setAside);
    for (const char* companion : {"-wal", "-shm"}) {
        const QString name = _path + QLatin1String(companion);
        if (QFileInfo::exists(name)) {
            QFile::rename(name, _setAside + QLatin1String(companion));
        }
    }
    _latest.clear();
    _textIds.clear();
    // Ids of the file set aside: the new one numbers its texts anew.
    _texts.clear();
    _compressions.clear();
    _dictionaryKnown = false;
    _latestLoaded = false;
    _projects.clear();
    _projectsLoaded = false;
    if (!_reportedSetAside && report) {
        _reportedSetAside = true;
        report(QStringLiteral("O histórico deste workspace não pôde ser lido; ele foi guardado à "
                              "parte (%1) e um novo foi começado.")
                   .arg(QFileInfo(_setAside).fileName()));
    }
}

void HistoryDatabase::failed(const QSqlError& error) {
    const int code = error.nativeErrorCode().toInt() & 0xff;
    qCWarning(lcHistory) << "history statement failed:" << code << error.databaseText();
    if (unreadable(error)) {
        setAside();
        return;
    }
    if (_stopped) {
        return;
    }
    _stopped = true;
    if (report) {
        report(
            code == kSqliteFull
                ? QStringLiteral("O disco está cheio: o histórico deste workspace parou de ser "
                                 "gravado. A edição continua normalmente.")
                : QStringLiteral("O histórico deste workspace parou de ser gravado (%1). A edição "
                                 "continua normalmente.")
                      .arg(error.databaseText()));
    }
}

bool HistoryDatabase::loadLatest() {
    if (_latestLoaded) {
        return true;
    }
    QSqlDatabase database = QSqlDatabase::database(_connection, false);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT hash, id FROM texts"))) {
        failed(query.lastError());
        return false;
    }
    while (query.next()) {
        _textIds.insert(query.value(0).toByteArray(), query.value(1).toLongLong());
    }
    if (!_dictionaryKnown) {
        // New texts are compressed with the newest dictionary.
        if (!query.exec(QStringLiteral("SELECT MAX(id) FROM dictionaries")) || !query.next()) {
            failed(query.lastError());
            return false;
        }
        _dictionary = query.value(0).toLongLong();
        _dictionaryKnown = true;
    }
    const QString latest =
        QStringLiteral(
            "SELECT %1 FROM versions v JOIN (SELECT MAX(id) AS id FROM versions GROUP BY "
            "contract_id) l ON v.id = l.id")
            .arg(QLatin1String(kColumns));
    if (!query.exec(latest)) {
        failed(query.lastError());
        return false;
    }
    while (query.next()) {
        ContractVersion version = versionAt(query);
        _latest.insert(version.contract.id,
                       Last{version.contract, version.entry.how == HistorySource::deletedHere});
    }
    _latestLoaded = true;
    return true;
}

ContractVersion HistoryDatabase::versionAt(const QSqlQuery& query) {
    ContractVersion version;
    version.entry.versionId = query.value(0).toLongLong();
    version.entry.seenAt = QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong(), Qt::UTC);
    version.entry.how = static_cast<HistorySource>(query.value(3).toInt());
    version.entry.syncTarget = textAt(query, 4).value_or(QString());
    Contract& contract = version.contract;
    contract.id = textAt(query, 1).value_or(QString());
    contract.corporationId = textAt(query, 5);
    contract.projectId = textAt(query, 6);
    contract.repositoryId = textAt(query, 7);
    contract.name = textAt(query, 8).value_or(QString());
    contract.kind = query.value(9).toInt() == 1 ? ContractKind::graphql : ContractKind::rest;
    const int source = query.value(10).toInt();
    contract.source = source == 1   ? ContractSource::introspected
                      : source == 2 ? ContractSource::openapi
                                    : ContractSource::manual;
    contract.pathOrOperation = textAt(query, 11);
    contract.requestShape = textOf(query.value(12)).value_or(ShapeText());
    contract.responseShape = textOf(query.value(13)).value_or(ShapeText());
    contract.active = query.value(14).toInt() != 0;
    version.entry.active = contract.active;
    return version;
}

std::optional<ShapeText> HistoryDatabase::textOf(const QVariant& id) {
    if (id.isNull()) {
        return std::nullopt;
    }
    const qint64 key = id.toLongLong();
    if (const auto cached = _texts.constFind(key); cached != _texts.constEnd()) {
        return *cached;
    }
    QSqlQuery& query = statements().readText;
    query.bindValue(0, key);
    if (!query.exec() || !query.next()) {
        query.finish();
        return std::nullopt;
    }
    const int packing = query.value(0).toInt();
    QByteArray body = query.value(1).toByteArray();
    const qint64 size = query.value(2).toLongLong();
    const qint64 dictionary = query.value(3).toLongLong();  // 0 for NULL: none
    query.finish();
    if (packing == kZlib) {
        body = qUncompress(body);
    } else if (packing != kAsIs) {
        const std::shared_ptr<TextCompression> compression =
            packing == kZstd ? this->compression(dictionary) : nullptr;
        std::optional<QByteArray> unpacked =
            compression ? _context.decompress(*compression, body, size) : std::nullopt;
        if (!unpacked) {
            qCWarning(lcHistory) << "history text" << key << "cannot be read, packing" << packing;
            return std::nullopt;
        }
        body = std::move(*unpacked);
    }
    const ShapeText text = ShapeText::fromUtf8(std::move(body));
    // Texts shared by many contracts are read once for a whole list.
    if (_texts.size() > 4096) {
        _texts.clear();
    }
    _texts.insert(key, text);
    return text;
}

std::shared_ptr<TextCompression> HistoryDatabase::compression(qint64 dictionary) {
    if (const auto known = _compressions.constFind(dictionary); known != _compressions.constEnd()) {
        return *known;
    }
    QByteArray content;
    if (dictionary != 0) {
        QSqlQuery query(QSqlDatabase::database(_connection, false));
        query.prepare(QStringLiteral("SELECT body FROM dictionaries WHERE id = ?"));
        query.addBindValue(dictionary);
        if (!query.exec() || !query.next()) {
            return nullptr;
        }
        content = query.value(0).toByteArray();
        if (content.isEmpty()) {
            return nullptr;
        }
    }
    auto made = std::make_shared<TextCompression>(std::move(content));
    if (!made->usable()) {
        qCWarning(lcHistory) << "history dictionary" << dictionary << "cannot be read";
        return nullptr;
    }
    _compressions.insert(dictionary, made);
    return made;
}

int HistoryDatabase::helpers(qint64 bytes) {
    if (bytes < kSharedFrom || QThread::idealThreadCount() < 2) {
        return 0;
    }
    if (!_pool) {
        // This thread works too: one helper less than the cores, and a few at
        // most (the writing is this thread's alone).
        _pool = std::make_unique<QThreadPool>();
        _pool->setMaxThreadCount(qMin(QThread::idealThreadCount() - 1, 3));
        _pool->setThreadPriority(QThread::LowPriority);
    }
    return _pool->maxThreadCount();
}

HistoryDatabase::NewTexts HistoryDatabase::newTexts(const QList<const Contract*>& versions) {
    NewTexts texts;
    // Each version's request and response text, null where it has none.
    std::vector<const QByteArray*> shapes;
    shapes.reserve(std::size_t(versions.size()) * 2);
    qint64 bytes = 0;
    for (const Contract* contract : versions) {
        for (const ShapeText* shape : {&contract->requestShape, &contract->responseShape}) {
            shapes.push_back(shape->has_value() ? &shape->utf8Array() : nullptr);
            bytes += shape->utf8().size();
        }
    }
    std::vector<QByteArray> hashes(shapes.size());
    {
        Parts parts(shapes.size());
        const auto hash = [&](TextCompression::Context&) {
            std::size_t part = 0;
            while (parts.take(part)) {
                for (std::size_t i = parts.begin(part); i < parts.end(part); ++i) {
                    if (shapes[i]) {
                        hashes[i] =
                            QCryptographicHash::hash(*shapes[i], QCryptographicHash::Blake2b_160);
                    }
                }
            }
        };
        const int helping = helpers(bytes);
        Team team(_pool.get(), helping, hash);
        hash(_context);
    }

    // Each text the file does not hold yet, once.
    texts.references.resize(shapes.size());
    QHash<QByteArray, qsizetype> added;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (!shapes[i]) {
            continue;
        }
        if (const auto known = _textIds.constFind(hashes[i]); known != _textIds.constEnd()) {
            texts.references[i].id = *known;
        } else if (const auto again = added.constFind(hashes[i]); again != added.constEnd()) {
            texts.references[i].added = *again;
        } else {
            const auto at = qsizetype(texts.added.size());
            added.insert(hashes[i], at);
            texts.references[i].added = at;
            texts.added.push_back(NewTexts::Text{shapes[i], std::move(hashes[i]), {}, kAsIs, 0});
            texts.bytes += shapes[i]->size();
        }
    }
    if (texts.added.empty()) {
        return texts;
    }

    // A new dictionary when these texts make one at least twice the one in
    // use (none, or one of a small first record).
    texts.dictionary = _dictionary;
    texts.compression = compression(_dictionary);
    const qsizetype inUse = texts.compression ? texts.compression->dictionary().size() : 0;
    if (texts.bytes >= kDictionaryFrom && inUse < TextCompression::kDictionaryBytes) {
        std::vector<QByteArrayView> candidates;
        for (const NewTexts::Text& text : texts.added) {
            if (text.text->size() >= kCompressFrom) {
                candidates.push_back(*text.text);
            }
        }
        QByteArray sample = TextCompression::sampleOf(candidates);
        if (sample.size() >= kDictionaryFrom && sample.size() >= 2 * inUse) {
            auto made = std::make_shared<TextCompression>(std::move(sample));
            if (made->usable()) {
                texts.compression = std::move(made);
                texts.newDictionary = true;
                texts.dictionary = 0;  // its id once written
            }
        }
    }
    if (!texts.compression) {
        // The dictionary in use cannot be read: new texts go without one.
        texts.dictionary = 0;
        texts.compression = compression(0);
    }

    return texts;
}

bool HistoryDatabase::write(const QList<const Contract*>& versions, NewTexts& texts,
                            HistorySource how, const QString& target, qint64 at) {
    const QVariant none(QMetaType::fromType<qint64>());
    if (!texts.added.empty()) {
        QSqlQuery query(QSqlDatabase::database(_connection, false));
        if (texts.newDictionary) {
            query.prepare(QStringLiteral("INSERT INTO dictionaries (body) VALUES (?)"));
            query.addBindValue(texts.compression->dictionary());
            if (!query.exec()) {
                _lastError = query.lastError();
                return false;
            }
            texts.dictionary = query.lastInsertId().toLongLong();
        }
        // The new texts' ids, after the file's last, known before they are
        // written: the versions go first, while the texts are compressed.
        if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM texts")) ||
            !query.next()) {
            _lastError = query.lastError();
            return false;
        }
        const qint64 last = query.value(0).toLongLong();
        for (std::size_t i = 0; i < texts.added.size(); ++i) {
            texts.added[i].id = last + 1 + qint64(i);
        }
    }

    // Compressed by the pool's threads meanwhile, and by this one once the
    // versions are written.
    Parts parts(texts.added.size());
    const auto compress = [&texts, &parts](TextCompression::Context& context, std::size_t part) {
        for (std::size_t i = parts.begin(part); i < parts.end(part); ++i) {
            NewTexts::Text& text = texts.added[i];
            if (text.text->size() >= kCompressFrom && texts.compression) {
                text.body = context.compress(*texts.compression, *text.text);
            }
            text.packing = text.body.isNull() ? kAsIs : kZstd;
        }
        parts.finished(part);
    };
    const int helping = helpers(texts.bytes);
    Team team(_pool.get(), helping, [&](TextCompression::Context& context) {
        std::size_t part = 0;
        while (parts.take(part)) {
            compress(context, part);
        }
    });

    const auto idOf = [&](const NewTexts::Reference& reference) {
        return reference.added >= 0 ? QVariant(texts.added[std::size_t(reference.added)].id)
               : reference.id != 0  ? QVariant(reference.id)
                                    : none;
    };
    // What every version of the record shares, bound once.
    QSqlQuery& insertVersion = statements().insertVersion;
    insertVersion.bindValue(QStringLiteral(":seen_at"), at);
    insertVersion.bindValue(QStringLiteral(":how"), static_cast<int>(how));
    insertVersion.bindValue(
        QStringLiteral(":sync_target"),
        how == HistorySource::synced ? QVariant(target) : QVariant(QMetaType::fromType<QString>()));
    bool written = true;
    for (qsizetype i = 0; written && i < versions.size(); ++i) {
        written = insert(*versions[i], idOf(texts.references[std::size_t(2 * i)]),
                         idOf(texts.references[std::size_t(2 * i + 1)]));
    }

    const QVariant dictionary = texts.dictionary != 0 ? QVariant(texts.dictionary) : none;
    QSqlQuery& insertText = statements().insertText;
    static const QString id = QStringLiteral(":id");
    static const QString hash = QStringLiteral(":hash");
    static const QString size = QStringLiteral(":size");
    static const QString packing = QStringLiteral(":compressed");
    static const QString body = QStringLiteral(":body");
    static const QString dictionaryId = QStringLiteral(":dictionary");
    for (std::size_t part = 0; written && part < parts.count(); ++part) {
        // Its turn: compressed by now, or compressed here (or a later part
        // while a helper finishes this one).
        std::size_t next = 0;
        while (!parts.done(part) && parts.take(next)) {
            compress(_context, next);
        }
        parts.waitFor(part);
        for (std::size_t i = parts.begin(part); written && i < parts.end(part); ++i) {
            const NewTexts::Text& text = texts.added[i];
            // The text itself (shared, not copied) when it is kept as it is.
            QByteArray kept = text.packing == kZstd ? text.body : *text.text;
            if (kept.isNull()) {
                kept = QByteArray("", 0);  // a blob, not NULL
            }
            insertText.bindValue(id, text.id);
            insertText.bindValue(hash, text.hash);
            insertText.bindValue(size, text.text->size());
            insertText.bindValue(packing, int(text.packing));
            insertText.bindValue(body, kept);
            insertText.bindValue(dictionaryId, text.packing == kZstd ? dictionary : none);
            written = insertText.exec();
            if (!written) {
                _lastError = insertText.lastError();
            }
        }
    }
    if (!written) {
        parts.stop();
    }
    team.join();
    return written;
}

bool HistoryDatabase::insert(const Contract& contract, const QVariant& request,
                             const QVariant& response) {
    static const QString id = QStringLiteral(":contract_id");
    static const QString corporation = QStringLiteral(":corporation_id");
    static const QString project = QStringLiteral(":project_id");
    static const QString repository = QStringLiteral(":repository_id");
    static const QString name = QStringLiteral(":name");
    static const QString kind = QStringLiteral(":kind");
    static const QString source = QStringLiteral(":source");
    static const QString path = QStringLiteral(":path_or_operation");
    static const QString requestShape = QStringLiteral(":request_shape");
    static const QString responseShape = QStringLiteral(":response_shape");
    static const QString active = QStringLiteral(":active");
    QSqlQuery& query = statements().insertVersion;
    query.bindValue(id, contract.id);
    query.bindValue(corporation, optionalText(contract.corporationId));
    query.bindValue(project, optionalText(contract.projectId));
    query.bindValue(repository, optionalText(contract.repositoryId));
    query.bindValue(name, contract.name.isNull() ? QStringLiteral("") : contract.name);
    query.bindValue(kind, contract.kind == ContractKind::graphql ? 1 : 0);
    query.bindValue(source, contract.source == ContractSource::introspected ? 1
                            : contract.source == ContractSource::openapi    ? 2
                                                                            : 0);
    query.bindValue(path, optionalText(contract.pathOrOperation));
    query.bindValue(requestShape, request);
    query.bindValue(responseShape, response);
    query.bindValue(active, contract.active ? 1 : 0);
    if (!query.exec()) {
        _lastError = query.lastError();
        return false;
    }
    return true;
}

int HistoryDatabase::record(const QList<Contract>& contracts, HistorySource how,
                            const QString& target, const QDateTime& at,
                            const QString* loadedProject) {
    if (_stopped) {
        return 0;  // for the rest of the session: the report was made once
    }
    // A file found unreadable is set aside: the record goes once more, to
    // the new one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString setAsideBefore = _setAside;
        const auto again = [&] { return attempt == 0 && !_stopped && _setAside != setAsideBefore; };
        if (!ensureOpen() || !loadLatest()) {
            if (again()) {
                continue;
            }
            return 0;
        }
        QSqlDatabase database = QSqlDatabase::database(_connection, false);
        const qint64 when = at.toMSecsSinceEpoch();
        // What this record adds to the last versions, applied once it is in.
        QHash<QString, Last> added;
        QList<const Contract*> versions;
        for (const Contract& contract : contracts) {
            const bool deletion = how == HistorySource::deletedHere;
            auto last = _latest.find(contract.id);
            if (last != _latest.end() && last->deleted == deletion && last->contract == contract) {
                // Unchanged: keep the newest record, so that the texts kept
                // in memory are the ones the editor holds.
                last->contract = contract;
                continue;
            }
            if (const auto already = added.constFind(contract.id); already != added.constEnd() &&
                                                                   already->deleted == deletion &&
                                                                   already->contract == contract) {
                continue;
            }
            versions.append(&contract);
            added.insert(contract.id, Last{contract, deletion});
        }
        // Hashed before the transaction (on more threads than this one for
        // a large list), compressed while it writes.
        NewTexts texts = newTexts(versions);
        Statements& statements = this->statements();
        bool written = statements.begin.exec();
        if (!written) {
            _lastError = statements.begin.lastError();
        }
        written = written && write(versions, texts, how, target, when);
        if (written && loadedProject) {
            QSqlQuery& query = statements.loaded;
            // No entry is the empty text, never NULL, so that it is found again.
            query.bindValue(0, loadedProject->isNull() ? QStringLiteral("") : *loadedProject);
            query.bindValue(1, when);
            written = query.exec();
            if (!written) {
                _lastError = query.lastError();
            }
        }
        if (written && !statements.commit.exec()) {
            _lastError = statements.commit.lastError();
            written = false;
        }
        if (written) {
            const auto count = static_cast<int>(added.size());
            if (_latest.isEmpty()) {
                _latest = std::move(added);  // a first list: all of it
            } else {
                for (auto it = added.cbegin(); it != added.cend(); ++it) {
                    _latest.insert(it.key(), it.value());
                }
            }
            if (!texts.added.empty()) {
                _textIds.reserve(_textIds.size() + qsizetype(texts.added.size()));
            }
            for (const NewTexts::Text& text : texts.added) {
                _textIds.insert(text.hash, text.id);
            }
            if (texts.newDictionary) {
                _compressions.insert(texts.dictionary, texts.compression);
                _dictionary = texts.dictionary;
            }
            return count;
        }
        database.rollback();
        // Ids of texts of the undone transaction are gone with it.
        _textIds.clear();
        _texts.clear();
        _latestLoaded = false;
        _latest.clear();
        const QSqlError error = _lastError;
        failed(error);
        if (!again()) {
            return 0;
        }
    }
    return 0;
}

int HistoryDatabase::recordLoaded(const QString& projectId, const QList<Contract>& contracts,
                                  const QDateTime& at) {
    return record(contracts, HistorySource::loaded, QString(), at, &projectId);
}

int HistoryDatabase::recordSaved(const Contract& contract, const QDateTime& at) {
    return record({contract}, HistorySource::editedHere, QString(), at, nullptr);
}

int HistoryDatabase::recordSynced(const QString& targetName, const QList<Contract>& contracts,
                                  const QDateTime& at) {
    return record(contracts, HistorySource::synced, targetName, at, nullptr);
}

int HistoryDatabase::recordDeleted(const Contract& contract, const QDateTime& at) {
    return record({contract}, HistorySource::deletedHere, QString(), at, nullptr);
}

QList<HistoryEntry> HistoryDatabase::versions(const QString& contractId) {
    QList<HistoryEntry> entries;
    if (!ensureOpen()) {
        return entries;
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT id, seen_at, how, sync_target, active FROM versions "
                       "WHERE contract_id = ? ORDER BY id DESC"));
    query.addBindValue(contractId);
    if (!query.exec()) {
        failed(query.lastError());
        return entries;
    }
    while (query.next()) {
        HistoryEntry entry;
        entry.versionId = query.value(0).toLongLong();
        entry.seenAt = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
        entry.how = static_cast<HistorySource>(query.value(2).toInt());
        entry.syncTarget = textAt(query, 3).value_or(QString());
        entry.active = query.value(4).toInt() != 0;
        entries.append(entry);
    }
    return entries;
}

std::optional<ContractVersion> HistoryDatabase::version(qint64 versionId) {
    if (!ensureOpen()) {
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.prepare(
        QStringLiteral("SELECT %1 FROM versions v WHERE v.id = ?").arg(QLatin1String(kColumns)));
    query.addBindValue(versionId);
    if (!query.exec()) {
        failed(query.lastError());
        return std::nullopt;
    }
    if (!query.next()) {
        return std::nullopt;
    }
    return versionAt(query);
}

int HistoryDatabase::recordProjects(const QList<IxoProject>& projects, const QDateTime& at) {
    if (_stopped || !ensureOpen()) {
        return 0;
    }
    if (_projectsLoaded && _projects == projects) {
        return 0;
    }
    QSqlDatabase database = QSqlDatabase::database(_connection, false);
    QSqlQuery query(database);
    bool written = database.transaction() && query.exec(QStringLiteral("DELETE FROM projects"));
    if (written) {
        query.prepare(QStringLiteral(
            "INSERT INTO projects (position, project_id, name, seen_at) VALUES (?, ?, ?, ?)"));
    }
    for (qsizetype position = 0; written && position < projects.size(); ++position) {
        const IxoProject& project = projects[position];
        query.bindValue(0, position);
        query.bindValue(1, project.id.isNull() ? QStringLiteral("") : project.id);
        query.bindValue(2, project.name.isNull() ? QStringLiteral("") : project.name);
        query.bindValue(3, at.toMSecsSinceEpoch());
        written = query.exec();
    }
    if (written && database.commit()) {
        _projects = projects;
        _projectsLoaded = true;
        return 1;
    }
    const QSqlError error =
        query.lastError().type() != QSqlError::NoError ? query.lastError() : database.lastError();
    database.rollback();
    failed(error);
    return 0;
}

QList<IxoProject> HistoryDatabase::seenProjects() {
    QList<IxoProject> projects;
    if (!ensureOpen()) {
        return projects;
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT project_id, name FROM projects ORDER BY position"))) {
        failed(query.lastError());
        return projects;
    }
    while (query.next()) {
        projects.append(IxoProject{query.value(0).toString(), query.value(1).toString()});
    }
    _projects = projects;
    _projectsLoaded = true;
    return projects;
}

bool HistoryDatabase::holdsAnything() {
    if (!ensureOpen()) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM versions) OR EXISTS (SELECT 1 "
                                   "FROM projects)")) ||
        !query.next()) {
        failed(query.lastError());
        return false;
    }
    return query.value(0).toInt() != 0;
}

SeenContracts HistoryDatabase::lastSeen(const QString& projectId) {
    SeenContracts seen;
    if (!ensureOpen()) {
        return seen;
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT loaded_at FROM project_loads WHERE project_id = ?"));
    query.addBindValue(projectId.isNull() ? QStringLiteral("") : projectId);
    if (query.exec() && query.next()) {
        seen.listLoadedAt = QDateTime::fromMSecsSinceEpoch(query.value(0).toLongLong(), Qt::UTC);
    }
    query.finish();
    // As the backend reads the entry's list: a project's own contracts, the
    // common ones for the common entry, every one for no entry.
    QString which;
    if (projectId == IxoProject::commonId) {
        which = QStringLiteral("AND v.project_id IS NULL");
    } else if (!projectId.isEmpty()) {
        which = QStringLiteral("AND v.project_id = ?");
    }
    query.prepare(QStringLiteral("SELECT %1 FROM versions v JOIN (SELECT MAX(id) AS id, MIN(id) AS "
                                 "first FROM versions GROUP BY contract_id) l ON v.id = l.id "
                                 "WHERE v.how != ? %2 ORDER BY l.first")
                      .arg(QLatin1String(kColumns), which));
    query.addBindValue(static_cast<int>(HistorySource::deletedHere));
    if (!projectId.isEmpty() && projectId != IxoProject::commonId) {
        query.addBindValue(projectId);
    }
    if (!query.exec()) {
        failed(query.lastError());
        return seen;
    }
    while (query.next()) {
        seen.contracts.append(versionAt(query).contract);
    }
    return seen;
}

bool HistoryDatabase::clear() {
    if (!ensureOpen()) {
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(_connection, false));
    for (const char* statement :
         {"DELETE FROM versions", "DELETE FROM texts", "DELETE FROM dictionaries",
          "DELETE FROM project_loads", "DELETE FROM projects", "VACUUM"}) {
        if (!query.exec(QString::fromLatin1(statement))) {
            failed(query.lastError());
            return false;
        }
    }
    _latest.clear();
    _textIds.clear();
    _texts.clear();
    _compressions.clear();
    _dictionary = 0;
    _latestLoaded = false;
    _projects.clear();
    _projectsLoaded = false;
    return true;
}

}  // namespace ixo
