#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace ixo::test {

// A real HTTP proxy for the tests: tinyproxy, started on 127.0.0.1 on a free
// port with a configuration and a log in a folder of its own, stopped with the
// object. With credentials it answers 407 (Basic) to requests without them.
class Tinyproxy {
public:
    struct Credentials {
        QString user;
        QString password;
    };

    // tinyproxy takes letters, digits, "-", "." and "_" in a user or password.
    explicit Tinyproxy(std::optional<Credentials> basicAuth = std::nullopt);
    ~Tinyproxy();
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;

    // Empty when the proxy runs; else what went wrong.
    const QString& failure() const { return _failure; }
    quint16 port() const { return _port; }
    QString url() const;  // "http://127.0.0.1:<port>"

    // The request lines the proxy took in so far, in order, as logged
    // ("POST http://host:1234/graphql HTTP/1.1"); also those it answered
    // with 407.
    QStringList requestLines() const;

private:
    bool start(const std::optional<Credentials>& basicAuth);
    QString logText() const;

    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
    QString _failure;
};

}  // namespace ixo::test
