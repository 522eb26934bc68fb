/*
 * Times one request and writes its line at debug level, either from answered() or, when that was
 * never called, from the destructor. The constructor scans the document only while the category is
 * on at debug level, and otherwise leaves the operation empty.
 */
#include "client/request_log.h"

namespace ixo {

Q_LOGGING_CATEGORY(ixoClient, "ixo.client", QtWarningMsg)

RequestLog::RequestLog(const QString& document, qsizetype bodyBytes)
    : _operation(ixoClient().isDebugEnabled() ? operationOf(document) : QString()),
      _sentBytes(bodyBytes) {
    _timer.start();
}

RequestLog::~RequestLog() {
    if (!_answered) {
        qCDebug(ixoClient).noquote() << _operation << "sent" << _sentBytes
                                     << "bytes, no answer after" << _timer.elapsed() << "ms";
    }
}

void RequestLog::answered(int status) {
    _answered = true;
    qCDebug(ixoClient).noquote() << _operation << "sent" << _sentBytes << "bytes, status" << status
                                 << "after" << _timer.elapsed() << "ms";
}

// Takes the name after the first brace: "query { me { id } }" has it at 6, begin stops at 8, end
// at 10, giving "me".
QString RequestLog::operationOf(const QString& document) {
    const qsizetype open = document.indexOf(QLatin1Char('{'));
    if (open < 0) {
        return QStringLiteral("?");
    }
    qsizetype begin = open + 1;
    while (begin < document.size() && document[begin].isSpace()) {
        ++begin;
    }
    qsizetype end = begin;
    while (end < document.size() &&
           (document[end].isLetterOrNumber() || document[end] == QLatin1Char('_'))) {
        ++end;
    }
    return document.sliced(begin, end - begin);
}

}  // namespace ixo
