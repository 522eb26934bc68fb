// Requests through the proxy the desktop names, against a real tinyproxy. Qt
// never hands a loopback address to a proxy, so the backend is named by this
// machine's own name, which resolves to a loopback address.

#include "client/ixo_client.h"
#include "client/proxy_sign_in.h"

#include "answers.h"
#include "await.h"
#include "fake_backend.h"
#include "tinyproxy.h"

#include <QCoroSignal>
#include <QHostInfo>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace ixo;
using ixo::test::FakeAnswer;
using ixo::test::FakeBackend;
using ixo::test::Tinyproxy;

namespace {

// Sets environment variables for one test and puts back what was there.
class Environment {
public:
    ~Environment() {
        for (const auto& [name, value] : _saved) {
            if (value) {
                qputenv(name.constData(), *value);
            } else {
                qunsetenv(name.constData());
            }
        }
    }
    void set(const QByteArray& name, const QByteArray& value) {
        if (std::none_of(_saved.begin(), _saved.end(),
                         [&](const auto& saved) { return saved.first == name; })) {
            _saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                     ? std::optional(qgetenv(name.constData()))
                                     : std::nullopt});
        }
        qputenv(name.constData(), value);
    }

private:
    QList<std::pair<QByteArray, std::optional<QByteArray>>> _saved;
};

// The user at the proxy's question: answers from a script, in order (nothing:
// Cancel), and remembers what was asked. With `held`, each answer waits for
// open().
class User : public QObject {
    Q_OBJECT
public:
    QList<std::optional<ProxyCredentials>> answers;
    QList<ProxyChallenge> asked;
    bool held = false;

    std::shared_ptr<ProxySignIn> signIn() {
        return std::make_shared<ProxySignIn>(
            [this](ProxyChallenge challenge) { return answer(challenge); });
    }
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();

private:
    QCoro::Task<std::optional<ProxyCredentials>> answer(ProxyChallenge challenge) {
        asked.append(challenge);
        if (held) {
            co_await qCoro(this, &User::opened);
        }
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

const ProxyCredentials right{QStringLiteral("alice"), QStringLiteral("s3cret.9-x")};
const ProxyCredentials wrong{QStringLiteral("alice"), QStringLiteral("nope")};

}  // namespace

class ProxyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void followsTheEnvironmentsProxy_data();
    void followsTheEnvironmentsProxy();
    void pathOnTheWire_data();
    void pathOnTheWire();
    void proxyAsksWhoYouAre_data();
    void proxyAsksWhoYouAre();
    void waitingRequestsAskOnce();
    void writeRefusedByTheProxyIsSentOnce();

private:
    QString _hostName;
    QHostAddress _hostAddress;  // the loopback address the name resolves to
};

void ProxyTest::initTestCase() {
    _hostName = QHostInfo::localHostName();
    for (const QHostAddress& address : QHostInfo::fromName(_hostName).addresses()) {
        if (address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            _hostAddress = address;
            break;
        }
    }
    if (_hostAddress.isNull()) {
        QSKIP("this machine's name does not resolve to a loopback address");
    }
    // Whatever the machine running the tests has set must not interfere.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        qunsetenv(name);
    }
}

void ProxyTest::followsTheEnvironmentsProxy_data() {
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("host name") << true << QByteArray() << true;
    QTest::newRow("host name, another host in no_proxy")
        << true << QByteArray("example.com") << true;
    QTest::newRow("host name in no_proxy") << true << QByteArray("example.com,<name>") << false;
    QTest::newRow("loopback address") << false << QByteArray() << false;
}

// The sign-in, like every request, goes where the environment's proxy
// settings say; the proxy's own log shows which requests it carried.
void ProxyTest::followsTheEnvironmentsProxy() {
    QFETCH(bool, byName);
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, throughProxy);

    Tinyproxy proxy;
    QVERIFY2(proxy.failure().isEmpty(), qPrintable(proxy.failure()));
    FakeBackend backend(byName ? _hostAddress : QHostAddress(QHostAddress::LocalHost));
    backend.on("login", FakeAnswer::data(ixo::test::answers::login()));
    const QString host = byName ? _hostName : QStringLiteral("127.0.0.1");
    const QString url = QStringLiteral("http://%1:%2").arg(host).arg(backend.port());

    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());
    if (!noProxy.isEmpty()) {
        environment.set("no_proxy", noProxy.replace("<name>", _hostName.toUtf8()));
    }

    const IxoClient client(url, QStringLiteral("key"));
    const IxoSession session = ixo::test::await(client.login("ana@example.com", "pw"));
    QCOMPARE(session.token, QStringLiteral("tok-new"));
    QCOMPARE(backend.requests().size(), 1);
    QCOMPARE(backend.lastRequest().rootField, QStringLiteral("login"));

    // The proxy logs a request before it forwards it: by the time the
    // backend answered, a request that went through it is in the log.
    const QString line = QStringLiteral("POST %1/graphql HTTP/1.1").arg(url);
    QCOMPARE(proxy.requestLines(), throughProxy ? QStringList{line} : QStringList{});

    // Requests of the signed-in copy go the same way.
    backend.on("projects", FakeAnswer::data({{"projects", nlohmann::ordered_json::array()}}));
    QVERIFY(ixo::test::await(client.withSession(session).getProjects()).isEmpty());
    QCOMPARE(proxy.requestLines().size(), throughProxy ? 2 : 0);
}

void ProxyTest::pathOnTheWire_data() {
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("direct") << false;
    QTest::newRow("through the proxy") << true;
}

// A base URL that ends in "/" makes an endpoint with "//graphql"; Qt's HTTP
// layer merges the two slashes of every path it sends (it always formats the
// request target with QUrl::NormalizePathSegments), so the backend and the
// proxy see "/graphql".
void ProxyTest::pathOnTheWire() {
    QFETCH(bool, throughProxy);

    Tinyproxy proxy;
    QVERIFY2(proxy.failure().isEmpty(), qPrintable(proxy.failure()));
    FakeBackend backend(_hostAddress);
    backend.on("login", FakeAnswer::data(ixo::test::answers::login()));
    const QString origin = QStringLiteral("http://%1:%2").arg(_hostName).arg(backend.port());

    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());
    if (!throughProxy) {
        environment.set("no_proxy", _hostName.toUtf8());
    }

    const IxoClient client(origin + "/", QStringLiteral("key"));
    QCOMPARE(client.endpoint().path(), QStringLiteral("//graphql"));
    ixo::test::await(client.login("ana@example.com", "pw"));
    QCOMPARE(backend.lastRequest().target, QByteArray("/graphql"));
    QCOMPARE(proxy.requestLines(),
             throughProxy ? QStringList{QStringLiteral("POST %1/graphql HTTP/1.1").arg(origin)}
                          : QStringList{});
}

void ProxyTest::proxyAsksWhoYouAre_data() {
    QTest::addColumn<QList<std::optional<ProxyCredentials>>>("answers");
    QTest::addColumn<QList<bool>>("askedAfterRefusal");
    QTest::addColumn<bool>("signedIn");
    using Answers = QList<std::optional<ProxyCredentials>>;
    QTest::newRow("right") << Answers{right} << QList<bool>{false} << true;
    QTest::newRow("wrong, then right") << Answers{wrong, right} << QList<bool>{false, true} << true;
    QTest::newRow("wrong twice, then right")
        << Answers{wrong, wrong, right} << QList<bool>{false, true, true} << true;
    QTest::newRow("cancel") << Answers{std::nullopt} << QList<bool>{false} << false;
    QTest::newRow("wrong, then cancel")
        << Answers{wrong, std::nullopt} << QList<bool>{false, true} << false;
}

// A proxy that wants a user and password (407, Basic): the user is asked,
// asked again when the proxy refuses, and a cancelled question fails the
// request with a text that names the proxy. Once known, the credentials serve
// every later connection without asking.
void ProxyTest::proxyAsksWhoYouAre() {
    QFETCH(QList<std::optional<ProxyCredentials>>, answers);
    QFETCH(QList<bool>, askedAfterRefusal);
    QFETCH(bool, signedIn);

    Tinyproxy proxy(Tinyproxy::Credentials{right.user, right.password});
    QVERIFY2(proxy.failure().isEmpty(), qPrintable(proxy.failure()));
    FakeBackend backend(_hostAddress);
    backend.on("login", FakeAnswer::data(ixo::test::answers::login()));
    const QString url = QStringLiteral("http://%1:%2").arg(_hostName).arg(backend.port());
    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());

    User user;
    user.answers = answers;
    const auto signIn = user.signIn();
    const IxoClient client(url, QStringLiteral("key"), {.proxySignIn = signIn});
    const std::optional<QString> failure =
        ixo::test::failureOf(client.login("ana@example.com", "pw"));

    QList<bool> refusals;
    for (const ProxyChallenge& challenge : user.asked) {
        QCOMPARE(challenge.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(challenge.port, proxy.port());
        refusals.append(challenge.refused);
    }
    QCOMPARE(refusals, askedAfterRefusal);
    if (!signedIn) {
        QCOMPARE(failure, QStringLiteral("O proxy 127.0.0.1:%1 pede usuário e senha; o pedido "
                                         "não passou por ele.")
                              .arg(proxy.port()));
        QCOMPARE(backend.requests().size(), 0);
        return;
    }
    QCOMPARE(failure, std::nullopt);
    QCOMPARE(backend.requests().size(), 1);

    // A new connection (the next sign-in) uses what is known, without asking.
    const IxoClient next(url, QStringLiteral("key"), {.proxySignIn = signIn});
    QCOMPARE(ixo::test::failureOf(next.login("ana@example.com", "pw")), std::nullopt);
    QCOMPARE(user.asked.size(), askedAfterRefusal.size());
    QCOMPARE(backend.requests().size(), 2);
}

// Requests that meet the proxy's 407 together wait on one question.
void ProxyTest::waitingRequestsAskOnce() {
    Tinyproxy proxy(Tinyproxy::Credentials{right.user, right.password});
    QVERIFY2(proxy.failure().isEmpty(), qPrintable(proxy.failure()));
    FakeBackend backend(_hostAddress);
    backend.on("projects", FakeAnswer::data({{"projects", nlohmann::ordered_json::array()}}));
    const QString url = QStringLiteral("http://%1:%2").arg(_hostName).arg(backend.port());
    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());

    User user;
    user.answers = {right};
    user.held = true;
    const IxoClient client(url, QStringLiteral("key"), {.proxySignIn = user.signIn()});
    auto outcomes = std::make_shared<QList<std::optional<QString>>>();
    const auto run = [](QCoro::Task<QList<IxoProject>> task,
                        std::shared_ptr<QList<std::optional<QString>>> into) -> QCoro::Task<> {
        try {
            co_await std::move(task);
            into->append(std::nullopt);
        } catch (const std::exception& e) {
            into->append(QString::fromUtf8(e.what()));
        }
    };
    for (int i = 0; i < 3; ++i) {
        run(client.getProjects(), outcomes);
    }
    // All three were refused by the proxy before the user answers.
    QTRY_COMPARE(proxy.requestLines().size(), 3);
    QTRY_COMPARE(user.asked.size(), 1);
    user.open();
    QTRY_COMPARE(outcomes->size(), 3);
    QCOMPARE(*outcomes, (QList<std::optional<QString>>(3, std::nullopt)));
    QCOMPARE(user.asked.size(), 1);
    QCOMPARE(backend.requests().size(), 3);
}

// A write the proxy refused never reached the backend; sent again with the
// credentials, it arrives exactly once.
void ProxyTest::writeRefusedByTheProxyIsSentOnce() {
    Tinyproxy proxy(Tinyproxy::Credentials{right.user, right.password});
    QVERIFY2(proxy.failure().isEmpty(), qPrintable(proxy.failure()));
    FakeBackend backend(_hostAddress);
    backend.on("deleteContract", FakeAnswer::data({{"deleteContract", true}}));
    const QString url = QStringLiteral("http://%1:%2").arg(_hostName).arg(backend.port());
    Environment environment;
    environment.set("http_proxy", proxy.url().toUtf8());

    User user;
    user.answers = {right};
    const IxoClient client(url, QStringLiteral("key"), {.proxySignIn = user.signIn()});
    QCOMPARE(ixo::test::failureOf(client.deleteContract("c-1")), std::nullopt);
    QCOMPARE(backend.requests().size(), 1);
    QCOMPARE(backend.lastRequest().rootField, QStringLiteral("deleteContract"));
}

QTEST_GUILESS_MAIN(ProxyTest)
#include "proxy_test.moc"
