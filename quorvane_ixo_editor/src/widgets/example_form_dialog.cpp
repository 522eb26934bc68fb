/*
 * Builds a form for one contract example, fills its inputs and turns what was typed back into a
 * ContractExample. The constructor picks the starting values from the draft, else from the
 * existing example, else from defaults. `_submit()` reads the inputs again, taking the contract's
 * id and the example's id from the members set at construction, and hands the result to
 * `accept()`. `show()` creates the dialog and awaits that result through the modal host.
 */
#include "widgets/example_form_dialog.h"

#include "modal_host.h"
#include "text_area.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <utility>

namespace ixo {

namespace {

// Serves twice: as the result for text that can't be read, and as the number the form starts with
// when there is no status code to show.
constexpr qint64 kDefaultStatusCode = 200;

bool isAsciiDigit(QChar ch) {
    return ch >= u'0' && ch <= u'9';
}

bool isAsciiHexDigit(QChar ch) {
    return isAsciiDigit(ch) || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

}  // namespace

// Checks the whole text first, then converts, so a partly numeric text is never cut to its number:
// " 0x1F " gives 31 and "-5" gives -5, while "12a", "0x" and "+0x10" all give 200.
qint64 statusCodeFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    // The form is checked before converting: QString's conversion is more
    // lenient than this reading (ASCII digits only, no sign on hexadecimal).
    if (trimmed.startsWith(QLatin1String("0x")) || trimmed.startsWith(QLatin1String("0X"))) {
        const QStringView digits = QStringView(trimmed).mid(2);
        if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isAsciiHexDigit)) {
            value = digits.toLongLong(&ok, 16);
        }
    } else {
        // The sign is skipped for the digit check only; the conversion below reads `trimmed`, sign
        // included, so "-5" keeps its minus.
        const QStringView digits = trimmed.startsWith(u'+') || trimmed.startsWith(u'-')
                                       ? QStringView(trimmed).mid(1)
                                       : QStringView(trimmed);
        if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
            value = trimmed.toLongLong(&ok, 10);
        }
    }
    // `ok` is still false when a check failed, and the conversion clears it on overflow, so both
    // cases end in the default.
    return ok ? value : kDefaultStatusCode;
}

// The title is chosen from `existing` before it is moved into `_existing`, as the base is
// initialised first; the body must read the member, not the moved-from parameter.
ExampleFormDialog::ExampleFormDialog(QString contractId, std::optional<ContractExample> existing,
                                     std::optional<ContractExample> draft, QString notice,
                                     QWidget* parent)
    : FormDialog(existing ? QStringLiteral("Editar Exemplo") : QStringLiteral("Novo Exemplo"),
                 parent),
      _contractId(std::move(contractId)),
      _existing(std::move(existing)),
      _nameController(new ui::TextField(QStringLiteral("Nome do exemplo"))),
      _statusController(new ui::TextField(QStringLiteral("Status code"))),
      _requestController(makeJsonInput(QStringLiteral("Request (JSON)"))),
      _responseController(makeJsonInput(QStringLiteral("Response (JSON)"))) {
    setObjectName(QStringLiteral("exampleFormDialog"));

    _nameController->setObjectName(QStringLiteral("exampleNameField"));
    _statusController->setObjectName(QStringLiteral("statusCodeField"));
    _requestController->setObjectName(QStringLiteral("requestExampleField"));
    _responseController->setObjectName(QStringLiteral("responseExampleField"));

    // A hint for the platform's keyboard only; any text can be typed.
    _statusController->setInputKind(ui::TextField::InputKind::Number);

    setNotice(notice);
    // What the inputs start with: the form's own earlier result, or the
    // example being edited.
    const std::optional<ContractExample>& typed = draft ? draft : _existing;
    _nameController->setText(typed ? typed->name : QString());
    // An example without a status code shows 200, and saving it untouched stores 200.
    const std::optional<qint64> status = typed ? typed->statusCode : std::nullopt;
    _statusController->setText(QString::number(status.value_or(kDefaultStatusCode)));
    if (typed) {
        _requestController->setText(typed->requestExample.value_or(QString()));
        _responseController->setText(typed->responseExample.value_or(QString()));
    }

    QVBoxLayout* content = contentLayout();
    content->addWidget(_nameController);
    content->addWidget(_statusController);
    addJsonInput(_requestController);
    addJsonInput(_responseController);
    addCancelAndSave();
}

QCoro::Task<std::optional<ContractExample>> ExampleFormDialog::show(
    QWidget* context, QString contractId, std::optional<ContractExample> existing,
    std::optional<ContractExample> draft, QString notice) {
    co_return co_await ui::ModalHost::show<ContractExample>(
        context, new ExampleFormDialog(std::move(contractId), std::move(existing), std::move(draft),
                                       std::move(notice)));
}

void ExampleFormDialog::_submit() {
    const QString name = _nameController->text().trimmed();
    if (name.isEmpty()) {
        return;
    }
    ContractExample example;
    // The id comes from the example being edited even when a draft filled the inputs; for a new
    // example it stays empty.
    example.id = _existing ? _existing->id : QString();
    example.contractId = _contractId;
    example.name = name;
    example.requestExample = trimmedOrNone(_requestController->text());
    example.responseExample = trimmedOrNone(_responseController->text());
    example.statusCode = statusCodeFromText(_statusController->text());
    accept(std::any(std::move(example)));
}

}  // namespace ixo
