/*
 * Builds a modal form for creating or editing a contract and turns its input into a Contract
 * handed back to the awaiting caller. The constructor fills the inputs from a draft or an existing
 * contract. From then on the dropdown handlers write the choices to _kind and _scope, and
 * _render() carries those two fields back to the widgets. The text inputs hold their own text,
 * which _submit() reads when it assembles the result and closes the dialog with it.
 */
#include "widgets/contract_form_dialog.h"

#include "dropdown.h"
#include "modal_host.h"
#include "text_area.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <any>
#include <utility>

namespace ixo {

namespace {

const QString kRestValue = QStringLiteral("rest");
const QString kGraphqlValue = QStringLiteral("graphql");

}  // namespace

// The title reads `existing` before the move into _existing, since the base class is initialised
// ahead of the members. It therefore depends on `existing` alone: a draft for a contract not yet
// created still opens as "Novo Contrato".
ContractFormDialog::ContractFormDialog(QList<IxoProject> projects, std::optional<Contract> existing,
                                       std::optional<Contract> draft, QString notice,
                                       QWidget* parent)
    : FormDialog(existing ? QStringLiteral("Editar Contrato") : QStringLiteral("Novo Contrato"),
                 parent),
      _existing(std::move(existing)),
      _nameController(new ui::TextField(QStringLiteral("Nome do contrato"))),
      _kind(ContractKind::rest),
      _pathController(new ui::TextField),
      _requestShapeController(makeJsonInput(QStringLiteral("Request shape (JSON livre)"))),
      _responseShapeController(makeJsonInput(QStringLiteral("Response shape (JSON livre)"))),
      _scope(IxoProject::commonId),
      _kindSelector(new ui::Dropdown(QStringLiteral("Tipo"))),
      _scopeSelector(new ui::Dropdown(QStringLiteral("Escopo"))) {
    setObjectName(QStringLiteral("contractFormDialog"));

    _nameController->setObjectName(QStringLiteral("contractNameField"));
    _kindSelector->setObjectName(QStringLiteral("contractKindSelector"));
    _pathController->setObjectName(QStringLiteral("contractPathField"));
    _requestShapeController->setObjectName(QStringLiteral("requestShapeField"));
    _responseShapeController->setObjectName(QStringLiteral("responseShapeField"));
    _scopeSelector->setObjectName(QStringLiteral("contractScopeSelector"));

    setNotice(notice);
    // What the inputs start with: the form's own earlier result, or the
    // contract being edited.
    if (const std::optional<Contract>& typed = draft ? draft : _existing) {
        _nameController->setText(typed->name);
        _kind = typed->kind;
        _pathController->setText(typed->pathOrOperation.value_or(QString()));
        _requestShapeController->setText(typed->requestShape.value_or(QString()));
        _responseShapeController->setText(typed->responseShape.value_or(QString()));
        // A contract without a project becomes commonId here, and _submit() turns commonId back
        // into no project, so an untouched scope survives the round trip.
        _scope = typed->projectId.value_or(IxoProject::commonId);
    }

    _kindSelector->addEntry(QStringLiteral("REST"), kRestValue);
    _kindSelector->addEntry(QStringLiteral("GraphQL"), kGraphqlValue);

    // An existing contract's project that is not in `projects` (the list may
    // not be loaded yet) gets no entry: the selector shows nothing chosen and
    // _scope keeps the id until the user picks an entry.
    _scopeSelector->addEntry(QStringLiteral("🌐 Comum a todos os projetos"), IxoProject::commonId);
    for (const IxoProject& project : projects) {
        _scopeSelector->addEntry(project.name, project.id);
    }

    QVBoxLayout* content = contentLayout();
    content->addWidget(_nameController);
    content->addWidget(_kindSelector);
    content->addWidget(_pathController);
    addJsonInput(_requestShapeController);
    addJsonInput(_responseShapeController);
    content->addWidget(_scopeSelector);
    addCancelAndSave();

    connect(_kindSelector, &ui::Dropdown::valueChosen, this, [this](const QString& value) {
        // Any value other than "graphql" counts as REST.
        _kind = value == kGraphqlValue ? ContractKind::graphql : ContractKind::rest;
        _render();
    });
    connect(_scopeSelector, &ui::Dropdown::valueChosen, this, [this](const QString& value) {
        _scope = value.isEmpty() ? IxoProject::commonId : value;
        _render();
    });

    // Comes after the fields are filled and the entries added, because it selects by both; it also
    // gives the path input its first label, as that input is created without one.
    _render();
}

QCoro::Task<std::optional<Contract>> ContractFormDialog::show(QWidget* context,
                                                              QList<IxoProject> projects,
                                                              std::optional<Contract> existing,
                                                              std::optional<Contract> draft,
                                                              QString notice) {
    co_return co_await ui::ModalHost::show<Contract>(
        context, new ContractFormDialog(std::move(projects), std::move(existing), std::move(draft),
                                        std::move(notice)));
}

// A name of only spaces counts as empty: nothing is accepted and the form stays open with its
// input.
void ContractFormDialog::_submit() {
    const QString name = _nameController->text().trimmed();
    if (name.isEmpty()) {
        return;
    }
    Contract contract;
    // Identity and origin come from _existing even when a draft filled the inputs, so a second
    // attempt at saving still addresses the same contract.
    if (_existing) {
        contract.id = _existing->id;
        contract.repositoryId = _existing->repositoryId;
        contract.source = _existing->source;
        contract.active = _existing->active;
    } else {
        contract.id = QString();
        contract.source = ContractSource::manual;
        contract.active = true;
    }
    contract.corporationId = std::nullopt;
    // With _scope "p7" the contract gets projectId "p7"; with commonId it gets none.
    contract.projectId =
        _scope == IxoProject::commonId ? std::nullopt : std::optional<QString>(_scope);
    contract.name = name;
    contract.kind = _kind;
    contract.pathOrOperation = trimmedOrNone(_pathController->text());
    contract.requestShape = trimmedOrNone(_requestShapeController->text());
    contract.responseShape = trimmedOrNone(_responseShapeController->text());
    // The std::any must hold a plain Contract, the type show() asks ModalHost for.
    accept(std::any(std::move(contract)));
}

// Depends only on _kind and _scope, so any handler that changes one of them has to call it
// afterwards. Switching the kind rewords the path input's label but leaves the typed text alone.
void ContractFormDialog::_render() {
    const bool graphql = _kind == ContractKind::graphql;
    _kindSelector->setCurrentValue(graphql ? kGraphqlValue : kRestValue);
    _pathController->setLabel(graphql ? QStringLiteral("Operação GraphQL (ex: getDomains)")
                                      : QStringLiteral("Método + path (ex: GET /api/domains)"));
    _scopeSelector->setCurrentValue(_scope);
}

}  // namespace ixo
