// Signing in behind a proxy that wants a user and password (a real tinyproxy
// with Basic authentication), through the auth gate of the application's
// window: the proxy's dialog, its red line after a refusal, Cancel, and the
// keychain item that spares the next start the question.

#include "widgets/proxy_sign_in_dialog.h"
#include "quorvane_ixo_app.h"

#include "answers.h"
#include "fake_backend.h"
#include "memory_secret_store.h"
#include "tinyproxy.h"

#include "collapsible_section.h"
#include "modal_host.h"
#include "navigator.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace ixo;
using ixo::test::FakeAnswer;
using ixo::test::FakeBackend;
using ixo::test::Tinyproxy;

namespace {

const Tinyproxy::Credentials right{QStringLiteral("alice"), QStringLiteral("s3cret.9-x")};

// One start of the program: its window on a data folder and keychain that
// outlive it.
struct Start {
    Start(WorkspaceStore store) : app(std::move(store)) { app.show(); }

    template <typename W = QWidget>
    W* find(const QString& name) const {
        for (W* widget : app.findChildren<W*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    void type(const QString& name, const QString& text) const {
        auto* field = find<ui::TextField>(name);
        QVERIFY2(field, qPrintable(name));
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
    }
    void click(const QString& name) const {
        auto* button = find<QAbstractButton>(name);
        QVERIFY2(button && button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QWidget* proxyDialog() const {
        ui::ModalHost* host = ui::ModalHost::find(&app);
        QWidget* top = host ? host->topDialog() : nullptr;
        return top && top->objectName() == QStringLiteral("proxySignInDialog") ? top : nullptr;
    }
    QString errorText() const {
        auto* label = find<QLabel>(QStringLiteral("errorText"));
        return label ? label->text() : QString();
    }

    QuorvaneIxoApp app;
};

}  // namespace

class ProxySignInDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void signsInAfterOnePrompt();
    void refusedThenRight();
    void cancelFailsTheSignIn();
    void typedCredentialsKeepEveryCharacter();

private:
    // Fills the auth gate and presses "Entrar".
    void signIn(Start& start) const;

    QString _hostName;
    QHostAddress _hostAddress;
    std::unique_ptr<QTemporaryDir> _folder;
    std::shared_ptr<MemorySecretStore> _secrets;
    std::unique_ptr<Tinyproxy> _proxy;
    std::unique_ptr<FakeBackend> _backend;
};

void ProxySignInDialogTest::initTestCase() {
    QuorvaneIxoApp::prepareApplication();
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
    for (const char* name : {"HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
        qunsetenv(name);
    }
}

void ProxySignInDialogTest::init() {
    _folder = std::make_unique<QTemporaryDir>();
    _secrets = std::make_shared<MemorySecretStore>();
    _proxy = std::make_unique<Tinyproxy>(right);
    QVERIFY2(_proxy->failure().isEmpty(), qPrintable(_proxy->failure()));
    _backend = std::make_unique<FakeBackend>(_hostAddress);
    _backend->on("login", FakeAnswer::data(ixo::test::answers::login()));
    qputenv("http_proxy", _proxy->url().toUtf8());
}

void ProxySignInDialogTest::signIn(Start& start) const {
    QTRY_VERIFY(start.find(QStringLiteral("signInButton")));
    auto* advanced = start.find<ui::CollapsibleSection>(QStringLiteral("advancedSection"));
    QVERIFY(advanced);
    if (!advanced->isExpanded()) {
        QTest::mouseClick(advanced->header(), Qt::LeftButton);
    }
    start.type(QStringLiteral("urlField"),
               QStringLiteral("http://%1:%2").arg(_hostName).arg(_backend->port()));
    start.type(QStringLiteral("keyField"), QStringLiteral("key-1"));
    start.type(QStringLiteral("emailField"), QStringLiteral("ana@example.com"));
    start.type(QStringLiteral("passwordField"), QStringLiteral("pw"));
    start.click(QStringLiteral("signInButton"));
}

// The first start asks once and keeps the answer in the keychain; the next
// start signs in with it without a question.
void ProxySignInDialogTest::signsInAfterOnePrompt() {
    const WorkspaceStore store(_secrets, _folder->path());
    {
        Start first(store);
        signIn(first);
        QTRY_VERIFY(first.proxyDialog());
        QCOMPARE(first.find<QLabel>(QStringLiteral("proxyText"))->text(),
                 QStringLiteral("O proxy 127.0.0.1:%1 pede usuário e senha.").arg(_proxy->port()));
        QVERIFY(!first.find(QStringLiteral("refusedText")));
        QCOMPARE(first.find<ui::TextField>(QStringLiteral("proxyUserField"))
                     ->lineEdit()
                     ->accessibleName(),
                 QStringLiteral("Usuário do proxy"));
        first.type(QStringLiteral("proxyUserField"), right.user);
        first.type(QStringLiteral("proxyPasswordField"), right.password);
        QTest::keyClick(first.find<QCheckBox>(QStringLiteral("rememberCheck")), Qt::Key_Space);
        QVERIFY(first.find<QCheckBox>(QStringLiteral("rememberCheck"))->isChecked());
        first.click(QStringLiteral("proxySignInButton"));
        QTRY_COMPARE(first.app.navigator()->current()->objectName(),
                     QStringLiteral("workspaceListScreen"));
        QCOMPARE(_backend->requests().size(), 1);
    }
    const QString item = ProxySignInDialog::secretKey(QStringLiteral("127.0.0.1"), _proxy->port());
    QVERIFY(_secrets->entries().contains(item));
    QVERIFY(_secrets->entries().value(item).contains(right.password));

    // The next start: the keychain answers, nobody is asked.
    Start second(WorkspaceStore(_secrets, _folder->path() + QStringLiteral("/next")));
    signIn(second);
    QTRY_COMPARE(second.app.navigator()->current()->objectName(),
                 QStringLiteral("workspaceListScreen"));
    QVERIFY(!second.proxyDialog());
    QCOMPARE(_backend->requests().size(), 2);
}

// Refused credentials ask again, with the red line; the right ones go through.
void ProxySignInDialogTest::refusedThenRight() {
    Start start(WorkspaceStore(_secrets, _folder->path()));
    signIn(start);
    QTRY_VERIFY(start.proxyDialog());
    start.type(QStringLiteral("proxyUserField"), right.user);
    start.type(QStringLiteral("proxyPasswordField"), QStringLiteral("wrong"));
    start.click(QStringLiteral("proxySignInButton"));
    QTRY_VERIFY(start.find(QStringLiteral("refusedText")));
    QCOMPARE(start.find<QLabel>(QStringLiteral("refusedText"))->text(),
             QStringLiteral("O proxy recusou o usuário e a senha dados."));
    start.type(QStringLiteral("proxyUserField"), right.user);
    start.type(QStringLiteral("proxyPasswordField"), right.password);
    start.click(QStringLiteral("proxySignInButton"));
    QTRY_COMPARE(start.app.navigator()->current()->objectName(),
                 QStringLiteral("workspaceListScreen"));
    // Nothing was remembered: the box was left unticked.
    for (const QString& key : _secrets->entries().keys()) {
        QVERIFY2(!key.startsWith(QStringLiteral("ixo_proxy_")), qPrintable(key));
    }
}

// Cancel fails the sign-in with a text that names the proxy.
void ProxySignInDialogTest::cancelFailsTheSignIn() {
    Start start(WorkspaceStore(_secrets, _folder->path()));
    signIn(start);
    QTRY_VERIFY(start.proxyDialog());
    start.click(QStringLiteral("proxyCancelButton"));
    QTRY_COMPARE(start.errorText(),
                 QStringLiteral("O proxy 127.0.0.1:%1 pede usuário e senha; o pedido não passou "
                                "por ele.")
                     .arg(_proxy->port()));
    QCOMPARE(_backend->requests().size(), 0);
}

// What the user types goes to the proxy and the keychain as typed, blanks,
// line ends and no-break spaces included, and comes back from the keychain
// the same at the next question.
void ProxySignInDialogTest::typedCredentialsKeepEveryCharacter() {
    Start start(WorkspaceStore(_secrets, _folder->path()));
    const QString user = QStringLiteral(" ana\u00a0silva\t");
    const QString password = QStringLiteral("a\r\nb\rc\u00a0d\u2028e\tf ");
    const ProxyChallenge challenge{QStringLiteral("proxy.example"), 3128, false};
    const ProxySignIn::Ask ask = ProxySignInDialog::asker(&start.app, _secrets);
    std::optional<std::optional<ProxyCredentials>> answer;
    // The closure outlives the coroutine it starts, which reads its captures.
    const auto askInto = [&]() -> QCoro::Task<> { answer = co_await ask(challenge); };
    auto asking = askInto();
    QTRY_VERIFY(start.proxyDialog());
    auto* userField = start.find<ui::TextField>(QStringLiteral("proxyUserField"));
    auto* passwordField = start.find<ui::TextField>(QStringLiteral("proxyPasswordField"));
    QCOMPARE(userField->lineEdit()->accessibleName(), QStringLiteral("Usuário do proxy"));
    QCOMPARE(passwordField->lineEdit()->accessibleName(), QStringLiteral("Senha do proxy"));
    userField->setText(user);
    passwordField->setText(password);
    QTest::keyClick(start.find<QCheckBox>(QStringLiteral("rememberCheck")), Qt::Key_Space);
    start.click(QStringLiteral("proxySignInButton"));
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->has_value());
    QCOMPARE((*answer)->user, user);
    QCOMPARE((*answer)->password, password);

    // Asked again (another connection): the keychain answers, unchanged.
    answer.reset();
    auto again = askInto();
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!start.proxyDialog());
    QVERIFY(answer->has_value());
    QCOMPARE((*answer)->user, user);
    QCOMPARE((*answer)->password, password);
}

QTEST_MAIN(ProxySignInDialogTest)
#include "proxy_sign_in_dialog_test.moc"
