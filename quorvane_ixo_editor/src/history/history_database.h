#pragma once

#include "history/contract_version.h"
#include "history/text_compression.h"
#include "models/contract.h"
#include "models/ixo_project.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;
class QThreadPool;

namespace ixo {

// One workspace's history of contracts in an SQLite file, used from one
// thread (HistoryStore's): every version of every contract seen, the texts
// exactly as received, each distinct text kept once (by its 160-bit BLAKE2b
// hash) and compressed when that makes it smaller (zstd, against a
// dictionary made of the texts of the file's first large record; files of
// earlier versions also hold texts compressed by zlib, read as they are).
// The texts of a large record are hashed on a few threads, then compressed
// by them while one transaction writes the versions and the texts. It holds
// the contracts' fields and nothing else: no key, token, password or header
// value ever reaches it.
//
// A file that cannot be read as the history is set aside (renamed, beside
// it) and a new one started; a full disk (or `maxBytes` reached) stops the
// recording. Each is reported once, through `report`; reading goes on.
class HistoryDatabase {
public:
    // maxBytes: 0 for no limit but the disk's.
    explicit HistoryDatabase(QString path, qint64 maxBytes = 0);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Called with a message for the user, at most once for each kind of trouble.
    std::function<void(const QString&)> report;

    // Opens the file now rather than at the first use.
    void openNow() { ensureOpen(); }

    // Each gives how many versions it added. A list read records only the
    // contracts that differ from their last version (or were deleted here
    // since); a save and a sync too add nothing for a contract unchanged.
    int recordLoaded(const QString& projectId, const QList<Contract>& contracts,
                     const QDateTime& at);
    int recordSaved(const Contract& contract, const QDateTime& at);
    int recordSynced(const QString& targetName, const QList<Contract>& contracts,
                     const QDateTime& at);
    int recordDeleted(const Contract& contract, const QDateTime& at);

    // The project list as last read, in its order, replacing the one before
    // (1 when it differed from it, else 0).
    int recordProjects(const QList<IxoProject>& projects, const QDateTime& at);
    QList<IxoProject> seenProjects();
    // Whether any contract version or project list is kept.
    bool holdsAnything();

    // The versions of a contract, newest first.
    QList<HistoryEntry> versions(const QString& contractId);
    std::optional<ContractVersion> version(qint64 versionId);
    // The last version of each contract of a picker's entry but those
    // deleted here, in the order first seen: as the backend lists them, a
    // project's own contracts, the common ones for IxoProject::commonId, and
    // every one for an empty id (no entry chosen).
    SeenContracts lastSeen(const QString& projectId);
    // Forgets every version.
    bool clear();

    bool recording() const { return !_stopped; }
    // Where a file that could not be read was moved, if one was.
    QString setAsidePath() const { return _setAside; }

    // The names a set-aside file takes: "<file>.unreadable-<when>".
    static constexpr const char* kSetAsideInfix = ".unreadable-";

private:
    struct Last {
        Contract contract;
        bool deleted = false;
    };

    enum class Opening { ok, unreadable, failed };

    bool open();
    Opening openFile();
    // Brings the file's tables to this program's version.
    bool migrate(QSqlQuery& query);
    void failedToStart(const QString& why);
    static bool unreadable(const QSqlError& error);
    void setAside();
    bool ensureOpen();
    bool loadLatest();
    int record(const QList<Contract>& contracts, HistorySource how, const QString& target,
               const QDateTime& at, const QString* loadedProject);
    struct NewTexts;
    // The texts of these versions that the file does not hold yet, hashed,
    // and the dictionary they are to be compressed with.
    NewTexts newTexts(const QList<const Contract*>& versions);
    // Writes the versions with the ids of their texts, and the new texts,
    // compressed meanwhile.
    bool write(const QList<const Contract*>& versions, NewTexts& texts, HistorySource how,
               const QString& target, qint64 at);
    // One version, with the ids of its texts (how and when it was seen are
    // bound by write()).
    bool insert(const Contract& contract, const QVariant& request, const QVariant& response);
    std::optional<ShapeText> textOf(const QVariant& id);
    // How the texts of a dictionary (0: none) are read and written; null
    // when it cannot be read.
    std::shared_ptr<TextCompression> compression(qint64 dictionary);
    // How many of the pool's threads help with texts of that many bytes
    // (none for a few), the pool made at the first need.
    int helpers(qint64 bytes);
    ContractVersion versionAt(const QSqlQuery& query);
    // Whether a failed statement means a file that is not the history (then
    // it is set aside) or a full disk (then recording stops).
    void failed(const QSqlError& error);

    QString _path;
    qint64 _maxBytes;
    QString _connection;
    bool _opened = false;
    bool _stopped = false;
    bool _reportedSetAside = false;
    bool _latestLoaded = false;
    QString _setAside;
    QHash<QString, Last> _latest;
    // The project list kept, once read or written.
    QList<IxoProject> _projects;
    bool _projectsLoaded = false;
    QHash<QByteArray, qint64> _textIds;
    // Texts read lately, by id: a text many contracts share is read once.
    QHash<qint64, ShapeText> _texts;
    // Dictionaries read or made, by id (0: texts compressed without one),
    // and the one new texts are compressed with.
    QHash<qint64, std::shared_ptr<TextCompression>> _compressions;
    qint64 _dictionary = 0;
    bool _dictionaryKnown = false;
    // This thread's; the pool's threads have their own.
    TextCompression::Context _context;
    // Helpers for hashing and compressing large records, made at the first.
    std::unique_ptr<QThreadPool> _pool;
    QSqlError _lastError;
    // The statements every record runs, prepared once for the open file.
    struct Statements;
    std::unique_ptr<Statements> _statements;
    Statements& statements();
};

}  // namespace ixo
