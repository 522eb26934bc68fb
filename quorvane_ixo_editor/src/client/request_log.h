#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>

namespace ixo {

// "ixo.client": one line per request at debug level (off unless
// QT_LOGGING_RULES turns it on).
Q_DECLARE_LOGGING_CATEGORY(ixoClient)

// The log line of one request, written when it is answered or, failing
// that, when it goes. Says the operation (the document's first field), the
// size of the body, the status and the time; never a
// header, a variable or an answer's text.
class RequestLog {
public:
    // `bodyBytes`: the size of the request's body as sent.
    RequestLog(const QString& document, qsizetype bodyBytes);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    void answered(int status);

    // The first field of a GraphQL document: "login" of "mutation Login(...)
    // { login(...) {...} }".
    static QString operationOf(const QString& document);

private:
    QString _operation;
    qsizetype _sentBytes;
    QElapsedTimer _timer;
    bool _answered = false;
};

}  // namespace ixo
